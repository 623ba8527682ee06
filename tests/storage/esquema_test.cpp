/*
 * Checks TabelaDoComando, which gives the table that a create table or create index statement
 * works on, lowercased and without brackets, and gives an empty text for any other statement or a
 * bare "create".
 */
#include "storage/esquema.h"

#include <gtest/gtest.h>

namespace tarvo::storage {
namespace {

TEST(EsquemaTest, TabelaDoComando) {
  struct Caso {
    std::string sql, tabela;
  };
  const Caso casos[] = {
      {"create table if not exists nfe_sat_cfg (\n\tNumero_Caixa int null)", "nfe_sat_cfg"},
      {"CREATE TABLE Cad_TEF(COD_VND_NOTA int)", "cad_tef"},
      {"create index if not exists ix_a on vnd_nota (nf_serie)", "vnd_nota"},
      {"create unique index ix_b on [Loja](cnpj)", "loja"},
      {"insert into loja values (1)", ""},
      {"create view v as select 1", ""},
      {"create", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(TabelaDoComando(c.sql), c.tabela);
  }
}

}  // namespace
}  // namespace tarvo::storage
