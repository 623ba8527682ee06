// Upkeep of the store schema: the service's own columns of the work-queue
// table, and the two column helpers that add a missing column. All take the
// open store connection, which must outlive the call.
#ifndef TARVO_STORAGE_ESTRUTURA_H_
#define TARVO_STORAGE_ESTRUTURA_H_

#include <string>
#include <string_view>

#include "storage/banco.h"

namespace tarvo::storage {

// A column the service adds to nfe_sat_documento when it is missing.
struct CampoServico {
  std::string_view nome;
  std::string_view tipo;
};

// In the order in which they are checked.
inline constexpr CampoServico kCamposServico[] = {
    {"COD_SESSAO", "int"},   {"COD_SESSAO_CONSULTA", "int"}, {"COD_VERSAO_SAT", "int"},
    {"CFE_SAT_BEF", "int"},  {"CFE_SAT_AFT", "int"},         {"ID_ORIGEM", "varchar(32)"},
};

// The stored length of the column: its catalogue length, 1 for columns of
// unlimited length, 0 when the table or the column does not exist or the
// lookup fails. Never throws.
int TamanhoCampo(Banco& banco, std::string_view tabela, std::string_view coluna);

// Adds the column with "ALTER TABLE <tabela> ADD <coluna> <tipo>" unless
// TamanhoCampo finds it. True when the column existed or the ALTER ran; false
// when the ALTER was refused. Never throws and logs nothing.
bool AdicionaCampo(Banco& banco, std::string_view tabela, std::string_view coluna,
                   std::string_view tipo);

// Makes sure nfe_sat_documento has every column of kCamposServico, in order.
// The results are not looked at: a column that cannot be added shows later,
// in the statements that use it. Never throws.
void VerificaEstrutura(Banco& banco);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_ESTRUTURA_H_
