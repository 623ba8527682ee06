// A mobile sale's movement and its cancellation written into a real store
// database (SQLite through ODBC, the tables of schema/sqlite.sql) and read
// back column by column.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/log_fake.h"
#include "loja_sqlite.h"
#include "storage/movimento.h"

namespace tarvo::storage {
namespace {

using testing::ElementsAre;

// Relabels only the first "UTF-8", the fixture's declaration, as UTF-16; the text itself stays
// UTF-8.
std::string XmlAutorizado() {
  std::string xml = LeArquivo(TARVO_TEST_DATA "/cfe/autorizado.xml");
  xml.replace(xml.find("UTF-8"), 5, "UTF-16");
  return xml;
}

// Each test starts from the store tables plus product 321 costing 3.5, and a queue row for sale 78
// under id 'and-2' whose card columns carry a padded ' ELO ' and an apostrophe.
class MovimentoSqliteTest : public LojaSqlite {
 protected:
  void SetUp() override {
    LojaSqlite::SetUp();
    CriaLoja();
    banco_->Executar(
        "insert into produto (cod_prod, descricao, vlr_ultimo_custo) values "
        "(321, 'Arroz', 3.5)");
    banco_->Executar(
        "insert into nfe_sat_documento (cod_vnd_nota, FLG_TIPO, flg_enviada, id, tipo_cartao, "
        "bandeira, cod_rede, flg_dc, nsu, rede_adquirente, autorizacao, parcelas, "
        "cnpj_adquirente, num_cartao) values (78, 'V', 'C', 'and-2', 4, ' ELO ', '9', 'D', "
        "'77', 'Rede d''Ouro', 'X1', '1', '01425787000104', '6504')");
  }

  // Returns the cursor on its first row. An empty result fails the test with the SQL in the
  // message, but the cursor is still returned.
  std::unique_ptr<Consulta> Le(const std::string& sql) {
    auto c = banco_->Consultar(sql);
    EXPECT_FALSE(c->Eof()) << sql;
    return c;
  }

  LogFake log_;
  // The movement's dates come from the coupon, 10 May 2024; this clock only stamps the
  // cancellation.
  RelogioManual relogio_{EncodeDateTime(2027, 1, 2, 0, 0, 5)};
};

// The card brand "D'Or" carries an apostrophe through quoting into the real database and back.
TEST_F(MovimentoSqliteTest, VendaComCartaoEmTresVezesEDinheiroEDepoisCancelada) {
  GeraMovimentoCFe(
      *banco_, relogio_, log_.fn, "and-1", 77, 3, 99, XmlAutorizado(),
      R"({"nota":{"cod_cli":12},"pagto":[{"forma":"03","valor":50,"tef":1,"band":"D'Or",)"
      R"("nsu":"123","autoriza":"456","parcelas":"3","numcartao":"****1234","tipocartao":"2",)"
      R"("codrede":"005","cnpj":"01425787000104"},{"forma":"01","valor":50}]})");
  EXPECT_THAT(log_.linhas, ElementsAre("Gerando movimento:: 77", "Classe cupom válida",
                                       "Gravando o movimento: 77", "Gravando formas",
                                       "Gravando Tef", "Gravando TEF JSON ...", "TEF gravado!"));

  // The header values come from the authorised coupon, except cod_cli 12, taken from the sale
  // record, and cod_func 3, passed by the caller.
  auto nota = Le("select * from vnd_nota where cod_vnd_nota = 77");
  EXPECT_EQ(nota->ComoInteiro("cod_loja"), 1);
  EXPECT_EQ(nota->ComoDataHora("data_emissao"), EncodeDate(2024, 5, 10));
  EXPECT_EQ(nota->ComoDataHora("data_movimento"), EncodeDate(2024, 5, 10));
  EXPECT_EQ(nota->ComoTexto("hora_emissao"), "15:30:45");
  EXPECT_EQ(nota->ComoInteiro("cod_func"), 3);
  EXPECT_EQ(nota->ComoInteiro("cod_cli"), 12);
  EXPECT_EQ(nota->ComoTexto("flg_forma_pag"), "V");
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_total"), 95.57);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_dinheiro"), 50);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_cheque"), 0);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_cartao"), 50);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_prazo"), 0);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_desconto"), 0.78);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_acrescimo"), 1);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_troco"), -4.31);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("cod_versao_app"), 2.1);
  EXPECT_EQ(nota->ComoInteiro("nf_modelo"), 59);
  EXPECT_EQ(nota->ComoInteiro("nf_serie"), 1);
  EXPECT_EQ(nota->ComoInteiro("nf_numero"), 42);
  EXPECT_EQ(nota->ComoTexto("nf_chave"), "35240512345678000195590001234560000421234567");
  EXPECT_EQ(nota->ComoInteiro("nf_cnf"), 123456);
  EXPECT_EQ(nota->ComoInteiro("sat_serie"), 123456);
  EXPECT_EQ(nota->ComoTexto("cnpj"), "12345678000195");
  EXPECT_EQ(nota->ComoTexto("chk_cupom_excluido"), "F");

  // Item 2's code "000321" finds product 321 and its cost of 3.5. Item 1's discount of 0.78 ends,
  // after the apportionment, as vlr_desconto 0 and vlr_rateio -0.78.
  auto itens = Le("select * from vnd_item where cod_vnd_nota = 77 order by item");
  struct Item {
    int item;
    const char* cod_prod;
    double custo, desconto, rateio;
    const char* cst;
    const char* letra;
  };
  const Item esperados[] = {
      {1, "7891000100103", 0, 0, -0.78, "000", "T"},
      {2, "000321", 3.5, 0, 0, "060", "F"},
      {3, "GAS01", 0, 0, 0, "060", "F"},
  };
  for (const Item& e : esperados) {
    SCOPED_TRACE(e.item);
    ASSERT_FALSE(itens->Eof());
    EXPECT_EQ(itens->ComoInteiro("item"), e.item);
    EXPECT_EQ(itens->ComoInteiro("nf_item"), e.item);
    EXPECT_EQ(itens->ComoInteiro("cod_vend"), 0);
    EXPECT_EQ(itens->ComoTexto("cod_prod"), e.cod_prod);
    EXPECT_DOUBLE_EQ(itens->ComoDouble("vlr_preco_custo"), e.custo);
    EXPECT_DOUBLE_EQ(itens->ComoDouble("vlr_desconto"), e.desconto);
    EXPECT_DOUBLE_EQ(itens->ComoDouble("vlr_rateio"), e.rateio);
    EXPECT_EQ(itens->ComoTexto("nf_cst_icms"), e.cst);
    EXPECT_EQ(itens->ComoTexto("nf_csosn"), "F");
    EXPECT_EQ(itens->ComoTexto("flg_situacao_trib"), e.letra);
    EXPECT_EQ(itens->ComoDataHora("data_saida"), EncodeDate(2024, 5, 10));
    EXPECT_EQ(itens->ComoTexto("hora_saida"), "15:30:45");
    itens->Proximo();
  }
  EXPECT_TRUE(itens->Eof());

  // The buyer's document and name come from the coupon, since the sale record has neither.
  auto comprador = Le("select * from id_cupom");
  EXPECT_EQ(comprador->ComoInteiro("cupom"), 77);
  EXPECT_EQ(comprador->ComoTexto("documento"), "12345678909");
  EXPECT_EQ(comprador->ComoTexto("nome"), "Maria da Silva");

  // rowid gives insertion order: the cash group (code 1) is written before the card group (code
  // 3).
  auto formas = Le("select * from vnd_nota_forma_pag where cod_vnd_nota = 77 order by rowid");
  for (const auto& [forma, primaria] : {std::pair{1, 1}, std::pair{3, 4}}) {
    SCOPED_TRACE(forma);
    ASSERT_FALSE(formas->Eof());
    EXPECT_EQ(formas->ComoInteiro("cod_forma_nfe"), forma);
    EXPECT_EQ(formas->ComoInteiro("forma_primaria"), primaria);
    EXPECT_DOUBLE_EQ(formas->ComoDouble("vlr_total"), 50);
    formas->Proximo();
  }
  EXPECT_TRUE(formas->Eof());

  // The card row comes from the sale record: TIPO_CARTAO is tipocartao 2, and REDE_ADQUIRENTE
  // repeats codrede "005".
  auto tef = Le("select * from Cad_TEF");
  EXPECT_EQ(tef->ComoInteiro("COD_VND_NOTA"), 77);
  EXPECT_EQ(tef->ComoInteiro("TIPO_CARTAO"), 2);
  EXPECT_DOUBLE_EQ(tef->ComoDouble("VLR_VALOR"), 50);
  EXPECT_EQ(tef->ComoTexto("REDE_CARTAO"), "D'Or");
  EXPECT_EQ(tef->ComoTexto("COD_REDE"), "005");
  EXPECT_EQ(tef->ComoTexto("FLG_DC"), "C");
  EXPECT_EQ(tef->ComoTexto("NSU"), "123");
  EXPECT_EQ(tef->ComoTexto("AUTORIZACAO"), "456");
  EXPECT_EQ(tef->ComoTexto("REDE_ADQUIRENTE"), "005");
  EXPECT_EQ(tef->ComoTexto("CNPJ"), "01425787000104");
  EXPECT_EQ(tef->ComoTexto("NUM_CARTAO"), "****1234");
  EXPECT_EQ(tef->ComoTexto("PARCELAS"), "3");
  EXPECT_EQ(tef->ComoTexto("ID"), "1240005");
  // Exactly one card row is written for the two payments.
  tef->Proximo();
  EXPECT_TRUE(tef->Eof());

  // Moving the clock shows that data_cancel is read from it at the moment of this call.
  relogio_.Definir(EncodeDateTime(2027, 1, 3, 9, 15, 0));
  GravaCancelaVendaBanco(*banco_, relogio_, log_.fn, 77, 4);
  nota = Le("select * from vnd_nota where cod_vnd_nota = 77");
  EXPECT_EQ(nota->ComoTexto("chk_cupom_excluido"), "T");
  EXPECT_EQ(nota->ComoTexto("chk_cancelado_ecf"), "T");
  EXPECT_EQ(nota->ComoTexto("chk_exportado"), "F");
  EXPECT_EQ(nota->ComoDataHora("data_cancel"), EncodeDateTime(2027, 1, 3, 9, 15, 0));
  EXPECT_EQ(nota->ComoInteiro("cod_func_cancel"), 4);
  // All three items of sale 77 carry the three cancellation flags.
  EXPECT_EQ(Le("select count(*) as n from vnd_item where chk_excluido = 'T' and chk_exportado = "
               "'F' and chk_cancelado_ecf = 'T' and cod_vnd_nota = 77")
                ->ComoInteiro("n"),
            3);
  // The cancellation logs one line naming the sale.
  EXPECT_EQ(log_.linhas.back(), "Cancelando item bco: 77");
}

// An empty sale record cannot be read, so cod_cli stays 0 and the card row is built from the queue
// row found by id 'and-2'. The brand is trimmed to "ELO", the acquirer keeps its apostrophe, and
// the log takes the "TEF Fields" path instead of the JSON one.
TEST_F(MovimentoSqliteTest, RegistroIlegivelTomaOCartaoDaLinhaDaFila) {
  GeraMovimentoCFe(*banco_, relogio_, log_.fn, "and-2", 78, 3, 99, XmlAutorizado(), "");
  EXPECT_EQ(Le("select cod_cli from vnd_nota where cod_vnd_nota = 78")->ComoInteiro("cod_cli"), 0);
  auto tef = Le("select * from Cad_TEF");
  EXPECT_EQ(tef->ComoInteiro("COD_VND_NOTA"), 78);
  EXPECT_EQ(tef->ComoInteiro("TIPO_CARTAO"), 4);
  EXPECT_DOUBLE_EQ(tef->ComoDouble("VLR_VALOR"), 95.69);
  EXPECT_EQ(tef->ComoTexto("REDE_CARTAO"), "ELO");
  EXPECT_EQ(tef->ComoTexto("REDE_ADQUIRENTE"), "Rede d'Ouro");
  EXPECT_EQ(tef->ComoTexto("FLG_DC"), "D");
  EXPECT_EQ(tef->ComoTexto("PARCELAS"), "1");
  EXPECT_EQ(tef->ComoTexto("NUM_CARTAO"), "6504");
  EXPECT_THAT(log_.linhas,
              ElementsAre("Gerando movimento:: 78", "The input value is not a valid Object",
                          "Gravando o movimento: 78", "Gravando formas", "Gravando Tef",
                          "Gravando TEF Fields...", "TEF gravado!"));
}

}  // namespace
}  // namespace tarvo::storage
