// The payment side of a sale's movement: buyer row, payment rows with the
// store's payment codes, card rows from the sale record or from the queue
// row, and the card row identifier from the clock.
#include "storage/pagamentos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/banco_fake.h"
#include "fakes/log_fake.h"

namespace tarvo::storage {
namespace {

using cfe::TfiscCodigoMP;
using testing::ElementsAre;
using testing::IsEmpty;

// The fixed start of every card-row insert; each expected statement appends the thirteen values in
// this column order and then ");".
constexpr char kCabecaTef[] =
    "INSERT INTO Cad_TEF (COD_VND_NOTA, TIPO_CARTAO, VLR_VALOR, REDE_CARTAO, COD_REDE, FLG_DC, "
    "NSU, AUTORIZACAO, REDE_ADQUIRENTE, CNPJ, NUM_CARTAO, PARCELAS, ID) VALUES (";

// sql_ is built from banco_ and log_. Members are initialized in declaration order, so those two
// must stay declared above it.
class PagamentosTest : public testing::Test {
 protected:
  BancoFake banco_;
  LogFake log_;
  ExecutorSql sql_{banco_, log_.fn};
  // GeraIdTef gives 1240005 here.
  RelogioManual relogio_{EncodeDateTime(2027, 1, 2, 0, 0, 5)};
};

// Each case builds its own RelogioManual at the given instant, so the fixture clock plays no part
// here. The trace prints that instant, which names the failing case.
TEST_F(PagamentosTest, GeraIdTef) {
  struct Caso {
    TDateTime agora;
    int id;
  };
  // The cases cover the start of a period (2022-01-01 gives 0), the boundary day described below,
  // times later in a day inside later periods, and a date beyond the last period, where 0 is
  // expected.
  const Caso casos[] = {
      {EncodeDateTime(2027, 1, 2, 0, 0, 5), 1240005},
      // Midnight of 1 January 2027 still belongs to the period of 2022.
      {EncodeDateTime(2027, 1, 1, 0, 0, 0), 1826000000},
      {EncodeDateTime(2022, 1, 1, 0, 0, 0), 0},
      {TDateTime(EncodeDate(2022, 1, 1).valor + 1000 + EncodeTime(13, 45, 10).valor), 1000134510},
      {TDateTime(EncodeDate(2027, 1, 1).valor + 1000 + EncodeTime(13, 45, 10).valor), 1000374510},
      {EncodeDateTime(2032, 1, 1, 23, 59, 59), 715959},
      {EncodeDateTime(2037, 6, 1, 8, 0, 0), 151800000},
      {EncodeDateTime(2042, 1, 2, 1, 2, 3), 1010203},
      // Past 2147 days of the last period the text no longer fits.
      {EncodeDateTime(2048, 1, 1, 0, 0, 0), 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(FormatDateTime("dd/mm/yyyy hh:nn:ss", c.agora));
    EXPECT_EQ(GeraIdTef(RelogioManual(c.agora)), c.id);
  }
}

// Several card-like codes (3, 10 and 11) expect primary form 4, and code 17 expects primary form
// 2. Every other code expects itself as its own primary form.
TEST_F(PagamentosTest, FormasDePagamento) {
  struct Caso {
    TfiscCodigoMP cMP;
    int forma, primaria;
  };
  const Caso casos[] = {
      {TfiscCodigoMP::mpDinheiro, 1, 1},           {TfiscCodigoMP::mpCheque, 2, 2},
      {TfiscCodigoMP::mpCartaodeCredito, 3, 4},    {TfiscCodigoMP::mpCartaodeDebito, 4, 4},
      {TfiscCodigoMP::mpCreditoLoja, 5, 5},        {TfiscCodigoMP::mpValeAlimentacao, 10, 4},
      {TfiscCodigoMP::mpValeRefeicao, 11, 4},      {TfiscCodigoMP::mpValePresente, 12, 12},
      {TfiscCodigoMP::mpValeCombustivel, 13, 13},  {TfiscCodigoMP::mpBoletoBancario, 15, 15},
      {TfiscCodigoMP::mpDepositoBancario, 16, 16}, {TfiscCodigoMP::mpPagamentoInstantaneo, 17, 2},
      {TfiscCodigoMP::mpTransfBancario, 18, 18},   {TfiscCodigoMP::mpProgramaFidelidade, 19, 19},
      {TfiscCodigoMP::mpSemPagamento, 90, 90},     {TfiscCodigoMP::mpOutros, 99, 99},
  };
  cfe::TCFe cfe;
  for (const Caso& c : casos) {
    cfe::TMPCollectionItem& mp = cfe.Pagto.New();
    mp.cMP = c.cMP;
    mp.vMP = cfe::Currency::FromUnidades(c.forma * 10000 + 5000);  // forma + 0.5
  }
  GravaFormaPag(sql_, cfe, 77);
  // Asserted, not expected, so the loop below never indexes past the recorded commands.
  ASSERT_EQ(banco_.comandos().size(), std::size(casos));
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[i];
    SCOPED_TRACE(c.forma);
    EXPECT_EQ(TSatPagToPag(c.cMP), c.forma);
    EXPECT_EQ(banco_.comandos()[i],
              "insert into vnd_nota_forma_pag ( cod_vnd_nota, cod_forma_nfe, forma_primaria, "
              "vlr_total) values ( 77, " +
                  std::to_string(c.forma) + ", " + std::to_string(c.primaria) + ", " +
                  std::to_string(c.forma) + ".5 )");
  }
  // A value cast straight from the integer 99 also maps to 99.
  EXPECT_EQ(TSatPagToPag(static_cast<TfiscCodigoMP>(99)), 99);
}

// A document with no buyer data writes nothing. An empty name is still written, as the blank "' '"
// that StrSQL gives for empty text.
TEST_F(PagamentosTest, Comprador) {
  cfe::TCFe cfe;
  GravaIdCupom(sql_, cfe, 77);
  EXPECT_THAT(banco_.comandos(), IsEmpty());

  cfe.Dest.CNPJCPF = "12345678909";
  // The name is cut at 45 characters before its apostrophes and commas go.
  cfe.Dest.xNome = "José D'Ávila, Comércio de Alimentos e Bebidas Ltda - Filial 0002";
  GravaIdCupom(sql_, cfe, 77);
  cfe.Dest.xNome = "";
  GravaIdCupom(sql_, cfe, 78);
  EXPECT_THAT(banco_.comandos(),
              ElementsAre("insert into id_cupom ( cupom, documento, nome ) values ( 77, "
                          "'12345678909', 'José DÁvila Comércio de Alimentos e Bebidas' )",
                          "insert into id_cupom ( cupom, documento, nome ) values ( 78, "
                          "'12345678909', ' ' )"));
}

// Only "03", "04" and "17" produce rows, whatever their tef flag. "01" and the unpadded "3"
// produce none. FLG_DC is 'C' for 03 and 'D' for the other two. A band is trimmed and its
// apostrophe doubled. Parcelas "0" or "" become '1', and the non-numeric tipocartao "x" becomes 0.
// For these rows REDE_ADQUIRENTE repeats codrede. Every row takes the same ID, 1240005, from
// relogio_.
TEST_F(PagamentosTest, CartoesDoRegistro) {
  TCupom cupom = LeCupom(R"({"pagto":[
      {"forma":"03","valor":60.5,"tef":1,"band":"  VISA\t","nsu":"123","autoriza":"456",
       "parcelas":"3","numcartao":"****1234","tipocartao":"2","codrede":"005","cnpj":"01425787000104"},
      {"forma":"01","valor":40,"tef":0},
      {"forma":"04","valor":10,"tef":0,"band":"D'Or","parcelas":"0"},
      {"forma":"17","valor":5.25,"tef":1,"tipocartao":"x","parcelas":""},
      {"forma":"3","valor":1,"tef":1}]})");
  // The record carries payments, so the queue id "abc" is never looked up and no select appears
  // among the commands.
  GravaTefPos(sql_, relogio_, 77, &cupom, "abc", 999);
  EXPECT_THAT(
      banco_.comandos(),
      ElementsAre(std::string(kCabecaTef) +
                      "77, 2, 60.5, 'VISA', '005', 'C', '123', '456', '005', '01425787000104', "
                      "'****1234', '3', '1240005');",
                  std::string(kCabecaTef) +
                      "77, -77, 10, 'D''Or', '', 'D', '', '', '', '', '', '1', '1240005');",
                  std::string(kCabecaTef) +
                      "77, 0, 5.25, '', '', 'D', '', '', '', '', '', '1', '1240005');"));
  EXPECT_THAT(log_.linhas,
              ElementsAre("Gravando TEF JSON ...", "TEF gravado!", "Gravando TEF JSON ...",
                          "TEF gravado!", "Gravando TEF JSON ...", "TEF gravado!"));

  // Payments without a card write nothing, and the queue row is not read.
  banco_.LimpaComandos();
  cupom = LeCupom(R"({"pagto":[{"forma":"01","valor":40}]})");
  GravaTefPos(sql_, relogio_, 77, &cupom, "abc", 40);
  EXPECT_THAT(banco_.comandos(), IsEmpty());
}

// With no record, or a record without "pagto", the card row comes from the queue row. VLR_VALOR is
// the amount argument. The null tipo_cartao gives 0, the null cnpj_adquirente gives '', and
// bandeira is trimmed.
TEST_F(PagamentosTest, CartaoDaLinhaDaFila) {
  // The queue id "and'1" is quoted with its apostrophe doubled.
  const std::string busca = "select * from nfe_sat_documento where id = 'and''1'";
  banco_.Responde(busca,
                  {"id", "tipo_cartao", "bandeira", "cod_rede", "flg_dc", "nsu", "rede_adquirente",
                   "autorizacao", "parcelas", "cnpj_adquirente", "num_cartao"},
                  {{std::string("and'1"), std::monostate{}, std::string(" MASTER "),
                    std::string("7"), std::string("C"), std::string("99"), std::string("CIELO"),
                    std::string("A1"), std::string("2"), std::monostate{}, std::string("5555")}});
  const TCupom sem_pagamentos = LeCupom(R"({"nota":{"cod_cli":3}})");
  // A null record and a record without payments take the same path. Their commands differ only in
  // sale code and value.
  GravaTefPos(sql_, relogio_, 77, nullptr, "and'1", 95.69);
  GravaTefPos(sql_, relogio_, 78, &sem_pagamentos, "and'1", 10);
  EXPECT_THAT(banco_.comandos(),
              ElementsAre(busca,
                          std::string(kCabecaTef) + "77, 0, 95.69, 'MASTER', '7', 'C', "
                                                    "'99', 'A1', 'CIELO', '', '5555', '2', "
                                                    "'1240005');",
                          busca,
                          std::string(kCabecaTef) + "78, 0, 10, 'MASTER', '7', 'C', '99', "
                                                    "'A1', 'CIELO', '', '5555', '2', "
                                                    "'1240005');"));
  EXPECT_THAT(log_.linhas, ElementsAre("Gravando TEF Fields...", "TEF gravado!",
                                       "Gravando TEF Fields...", "TEF gravado!"));

  // No queue row with that id, or no id at all: no card row.
  banco_.LimpaComandos();
  // The unknown id still runs the select but finds no row. The empty id skips even the select.
  GravaTefPos(sql_, relogio_, 79, nullptr, "outro", 10);
  GravaTefPos(sql_, relogio_, 79, nullptr, "", 10);
  EXPECT_THAT(banco_.comandos(), ElementsAre("select * from nfe_sat_documento where id = 'outro'"));
}

// A refused insert is logged between the two progress lines, counted in recusados, and the next
// payment is still written. A refused read of the queue table instead escapes as ErroBanco.
TEST_F(PagamentosTest, CartaoRecusadoFicaNoLogEContado) {
  banco_.Recusa("Cad_TEF", "String or binary data would be truncated.");
  // Payments with only a form and a value still produce one card row each.
  const TCupom cupom = LeCupom(R"({"pagto":[{"forma":"03","valor":1},{"forma":"04","valor":2}]})");
  GravaTefPos(sql_, relogio_, 77, &cupom, "abc", 3);
  EXPECT_EQ(banco_.comandos().size(), 2u);
  EXPECT_EQ(sql_.recusados(), 2);
  EXPECT_THAT(log_.linhas,
              ElementsAre("Gravando TEF JSON ...", "String or binary data would be truncated.",
                          "TEF gravado!", "Gravando TEF JSON ...",
                          "String or binary data would be truncated.", "TEF gravado!"));

  banco_.Recusa("nfe_sat_documento", "Invalid column name 'tipo_cartao'.");
  EXPECT_THROW(GravaTefPos(sql_, relogio_, 77, nullptr, "abc", 3), ErroBanco);
}

}  // namespace
}  // namespace tarvo::storage
