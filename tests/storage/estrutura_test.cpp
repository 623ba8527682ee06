/*
 * Checks the start-up check of nfe_sat_documento on the recording fake. VerificaEstrutura asks the
 * catalog about six columns in a fixed order and sends an ALTER TABLE right after each query that
 * finds no row. TamanhoCampo turns the catalog answer into a size, and AdicionaCampo reports
 * whether the ALTER was accepted.
 */
#include "storage/estrutura.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/banco_fake.h"
#include "storage/dialeto.h"

namespace tarvo::storage {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The fake is answered as SQL Server, so the expected catalog queries are in that dialect.
std::string Catalogo(std::string_view coluna) {
  return SqlTamanhoCampo(Motor::SqlServer, "nfe_sat_documento", coluna);
}

TEST(EstruturaTest, TabelaCompletaSoConsultaOCatalogo) {
  BancoFake banco;
  banco.Responde("SYSCOLUMNS", {"COLUNA", "TAMANHO"}, {{std::string("x"), int64_t{4}}});
  VerificaEstrutura(banco);
  EXPECT_THAT(banco.comandos(),
              ElementsAre(Catalogo("COD_SESSAO"), Catalogo("COD_SESSAO_CONSULTA"),
                          Catalogo("COD_VERSAO_SAT"), Catalogo("CFE_SAT_BEF"),
                          Catalogo("CFE_SAT_AFT"), Catalogo("ID_ORIGEM")));
}

// The key keeps its apostrophes so that it does not also match the COD_SESSAO_CONSULTA query.
// Every other column then gets no row and is added, ID_ORIGEM as varchar(32) and the rest as int.
TEST(EstruturaTest, AcrescentaAsColunasQueFaltam) {
  BancoFake banco;
  banco.Responde("'COD_SESSAO'", {"COLUNA", "TAMANHO"}, {{std::string("x"), int64_t{4}}});
  VerificaEstrutura(banco);
  EXPECT_THAT(banco.comandos(),
              ElementsAre(Catalogo("COD_SESSAO"), Catalogo("COD_SESSAO_CONSULTA"),
                          "ALTER TABLE nfe_sat_documento ADD COD_SESSAO_CONSULTA int",
                          Catalogo("COD_VERSAO_SAT"),
                          "ALTER TABLE nfe_sat_documento ADD COD_VERSAO_SAT int",
                          Catalogo("CFE_SAT_BEF"), "ALTER TABLE nfe_sat_documento ADD CFE_SAT_BEF int",
                          Catalogo("CFE_SAT_AFT"), "ALTER TABLE nfe_sat_documento ADD CFE_SAT_AFT int",
                          Catalogo("ID_ORIGEM"),
                          "ALTER TABLE nfe_sat_documento ADD ID_ORIGEM varchar(32)"));
}

// A length of -1 becomes 1, as in TamanhoDaLinha. No row, a refused query and a null TAMANHO all
// give 0.
TEST(EstruturaTest, TamanhoCampo) {
  struct Caso {
    const char* nome;
    std::vector<std::vector<Valor>> linhas;
    bool recusa;
    int tamanho;
  };
  const Caso casos[] = {
      {"varchar(32)", {{std::string("c"), int64_t{32}}}, false, 32},
      {"int", {{std::string("c"), int64_t{4}}}, false, 4},
      {"xml", {{std::string("c"), int64_t{-1}}}, false, 1},
      {"sem coluna", {}, false, 0},
      {"consulta recusada", {{std::string("c"), int64_t{4}}}, true, 0},
      {"TAMANHO nulo", {{std::string("c"), std::monostate{}}}, false, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    BancoFake banco;
    banco.Responde("SYSCOLUMNS", {"COLUNA", "TAMANHO"}, c.linhas);
    if (c.recusa) banco.RecusaProximo("Invalid object name 'SYSOBJECTS'.");
    EXPECT_EQ(TamanhoCampo(banco, "t", "c"), c.tamanho);
  }
}

TEST(EstruturaTest, AdicionaCampoRecusadoDevolveFalso) {
  BancoFake banco;
  banco.Recusa("ALTER TABLE", "ALTER TABLE permission denied");
  EXPECT_FALSE(AdicionaCampo(banco, "nfe_sat_documento", "COD_SESSAO", "int"));
  // The refused statement was still sent.
  EXPECT_THAT(banco.comandos().back(), StartsWith("ALTER TABLE nfe_sat_documento ADD COD_SESSAO"));

  BancoFake ok;
  EXPECT_TRUE(AdicionaCampo(ok, "nfe_sat_documento", "COD_SESSAO", "int"));
  // Start-up goes on past every refusal.
  EXPECT_NO_THROW(VerificaEstrutura(banco));
}

}  // namespace
}  // namespace tarvo::storage
