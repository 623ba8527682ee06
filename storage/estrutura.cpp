/*
 * Adds the service's missing columns to the store: VerificaEstrutura passes each entry of
 * kCamposServico to AdicionaCampo, which asks TamanhoCampo first and runs an ALTER only when the
 * length comes back 0.
 */
#include "storage/estrutura.h"

#include <exception>

#include "storage/dialeto.h"

namespace tarvo::storage {

int TamanhoCampo(Banco& banco, std::string_view tabela, std::string_view coluna) {
  try {
    const auto consulta = banco.Consultar(SqlTamanhoCampo(banco.motor(), tabela, coluna));
    if (consulta->Eof()) return 0;
    return TamanhoDaLinha(banco.motor(), *consulta);
  } catch (const std::exception&) {
    return 0;
  }
}

bool AdicionaCampo(Banco& banco, std::string_view tabela, std::string_view coluna,
                   std::string_view tipo) {
  // A failed lookup also gives 0, so the ALTER is then tried and its refusal decides the result.
  if (TamanhoCampo(banco, tabela, coluna) > 0) return true;
  try {
    banco.Executar("ALTER TABLE " + std::string(tabela) + " ADD " + std::string(coluna) + " " +
                   std::string(tipo));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void VerificaEstrutura(Banco& banco) {
  for (const CampoServico& campo : kCamposServico) {
    AdicionaCampo(banco, "nfe_sat_documento", campo.nome, campo.tipo);
  }
}

}  // namespace tarvo::storage
