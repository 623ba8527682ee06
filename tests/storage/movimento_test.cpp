// The sale movement of a mobile sale as exact statements on the recording
// fake: header and items from the authorised CF-e, payment groups, tax
// columns of both regimes, product costs, the sale record's customer and
// card rows, refusals, discount apportionment and the cancellation flags.
#include "storage/movimento.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cfe/cfe.h"
#include "fakes/banco_fake.h"
#include "fakes/log_fake.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::storage {
namespace {

using cfe::Currency;
using cfe::TfiscCodigoMP;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The header and item statements open their values with cod_loja 1; the tests append the remaining
// values after these prefixes.
constexpr char kCabecaNota[] =
    "insert into vnd_nota (cod_loja, cod_vnd_nota, data_emissao, data_movimento, hora_emissao, "
    "cod_func, cod_cli, flg_forma_pag, vlr_total, vlr_dinheiro, vlr_cheque, vlr_cartao, vlr_prazo, "
    "vlr_desconto, vlr_acrescimo, vlr_troco, cod_versao_app, nf_modelo, nf_serie, nf_numero, "
    "nf_chave, nf_cnf, sat_serie, cnpj ) values ( 1,";
constexpr char kCabecaItem[] =
    "insert into vnd_item (cod_loja, cod_vnd_nota, cod_vend, vlr_preco_custo, cod_pis, "
    "cod_cofins, nf_cst_icms, nf_csosn, flg_situacao_trib, item, nf_item, cod_prod, "
    "codigo_barras, flg_unidade_venda, descprod, qtde_saida, vlr_desconto, vlr_acrescimo, "
    "vlr_preco_unit, vlr_preco_total, data_saida, hora_saida, nf_cfop, nf_cest, nf_ncm ) "
    "values ( 1,";
constexpr char kCabecaTef[] =
    "INSERT INTO Cad_TEF (COD_VND_NOTA, TIPO_CARTAO, VLR_VALOR, REDE_CARTAO, COD_REDE, FLG_DC, "
    "NSU, AUTORIZACAO, REDE_ADQUIRENTE, CNPJ, NUM_CARTAO, PARCELAS, ID) VALUES (";

// A credit card in three instalments through the terminal, and cash.
constexpr char kJsonCartaoEDinheiro[] =
    R"({"nota":{"cod_cli":12,"modo_emissao":0},"itens":[{"item":1,"cod_vend":7,"autonum":1}],)"
    R"("pagto":[{"forma":"03","valor":50,"tef":1,"band":"VISA","nsu":"123","autoriza":"456",)"
    R"("dc":"C","parcelas":"3","numcartao":"****1234","tipocartao":"2","codrede":"005",)"
    R"("cnpj":"01425787000104","troco":0},{"forma":"01","valor":50,"tef":0}]})";

// Replaces every occurrence and resumes after the inserted text, so a replacement that contains
// the searched text is not scanned again. For "UTF-8" to "UTF-16", the search moves 6 characters
// past each hit.
std::string Trocado(std::string texto, std::string_view de, std::string_view para) {
  for (size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size())) {
    texto.replace(p, de.size(), para);
  }
  return texto;
}

// The authorised coupon of the fixture as the dispatcher hands it over: its
// declaration relabelled for the store's xml columns.
std::string XmlAutorizado() {
  return Trocado(LeArquivo(TARVO_TEST_DATA "/cfe/autorizado.xml"), "UTF-8", "UTF-16");
}

// Parses the fixture so that tests can edit fields and regenerate the XML with GerarXML.
// RetirarAcentos is set false, and TextoAcentuadoDoCupom expects accented descriptions to survive
// the regeneration.
cfe::TCFe CfeAutorizado() {
  cfe::TCFe cfe;
  cfe.SetXMLString(LeArquivo(TARVO_TEST_DATA "/cfe/autorizado.xml"));
  cfe.RetirarAcentos = false;
  return cfe;
}

class MovimentoTest : public testing::Test {
 protected:
  // Every call writes sale 77 for cod_func 3 under queue id "and-1"; only the XML and the sale
  // record change between tests.
  void Gera(const std::string& xml, const std::string& json = kJsonCartaoEDinheiro) {
    GeraMovimentoCFe(banco_, relogio_, log_.fn, "and-1", 77, 3, 99, xml, json);
  }
  // The statements of one kind, in order.
  std::vector<std::string> Comandos(std::string_view inicio) const {
    std::vector<std::string> saida;
    for (const std::string& c : banco_.comandos()) {
      if (c.starts_with(inicio)) saida.push_back(c);
    }
    return saida;
  }

  BancoFake banco_;
  LogFake log_;
  // The fixed clock shows up only in the cancellation time; the movement's dates come from the
  // coupon.
  RelogioManual relogio_{EncodeDateTime(2027, 1, 2, 0, 0, 5)};
};

TEST_F(MovimentoTest, VendaCompletaComandoAComando) {
  // The look-up for product 321 is answered with a cost of 3.5, which item 2 then carries.
  banco_.Responde("from produto where cod_prod =321", {"vlr_ultimo_custo"}, {{3.5}});
  Gera(XmlAutorizado());
  // Dates are written day first, as '10/05/2024', and times as '15:30:45', both quoted.
  const std::string data = "'10/05/2024', ";
  const std::string hora = "'15:30:45'";
  // The order pins the flow: the header first, then for each item its cost look-up, if any, and
  // its insert. Then come the buyer row, the payment groups, the card row and, last, the two
  // apportionment updates. Item 2's code "000321" is looked up as 321, item 3's "GAS01" is not
  // looked up, and an empty CEST is written as ' '.
  EXPECT_THAT(
      banco_.comandos(),
      ElementsAre(
          std::string(kCabecaNota) + "77, " + data + data + hora +
              ", 3, 12, 'V', 95.57, 50, 0, 50, 0, 0.78, 1, -4.31, 2.1, 59, 1, 42, "
              "'35240512345678000195590001234560000421234567', 123456, 123456, "
              "'12345678000195')",
          // A product code past the integer range has no cost look-up.
          std::string(kCabecaItem) +
              "77, 0, 0, 0, 0, '000', 'F', 'T', '1', '1', '7891000100103', '7891000100103', "
              "'UN', 'Leite Integral 1L', 2, 0.78, 0, 4.89, 9.78, " +
              data + hora + ", '5102', '1700700', '04012010')",
          "select vlr_ultimo_custo from produto where cod_prod =321",
          std::string(kCabecaItem) +
              "77, 0, 3.5, 0, 0, '060', 'F', 'F', '2', '2', '000321', '7896004000015', 'PC', "
              "'Arroz Tipo 1 5kg', 1, 0, 1, 24.9, 24.9, " +
              data + hora + ", '5405', ' ', '10063021')",
          std::string(kCabecaItem) +
              "77, 0, 0, 0, 0, '060', 'F', 'F', '3', '3', 'GAS01', 'SEM GTIN', 'LT', "
              "'Gasolina Comum', 10.5, 0, 0, 5.799, 60.89, " +
              data + hora + ", '5656', ' ', '27101259')",
          "insert into id_cupom ( cupom, documento, nome ) values ( 77, '12345678909', 'Maria "
          "da Silva' )",
          "insert into vnd_nota_forma_pag ( cod_vnd_nota, cod_forma_nfe, forma_primaria, "
          "vlr_total) values ( 77, 1, 1, 50 )",
          "insert into vnd_nota_forma_pag ( cod_vnd_nota, cod_forma_nfe, forma_primaria, "
          "vlr_total) values ( 77, 3, 4, 50 )",
          std::string(kCabecaTef) +
              "77, 2, 50, 'VISA', '005', 'C', '123', '456', '005', '01425787000104', "
              "'****1234', '3', '1240005');",
          "update vnd_item set vlr_rateio = vlr_desconto * -1 where cod_vnd_nota =77 and "
          "vlr_desconto > 0",
          "update vnd_item set vlr_desconto = 0 where cod_vnd_nota =77 and vlr_rateio < 0"));
  // With a readable sale record, the card row takes the "TEF JSON" path.
  EXPECT_THAT(log_.linhas, ElementsAre("Gerando movimento:: 77", "Classe cupom válida",
                                       "Gravando o movimento: 77", "Gravando formas",
                                       "Gravando Tef", "Gravando TEF JSON ...", "TEF gravado!"));
}

// Each case replaces the coupon's payment groups and change and sends an empty record, so cod_cli
// is 0 in the header.
TEST_F(MovimentoTest, GruposDePagamento) {
  struct Pagamento {
    TfiscCodigoMP cMP;
    int64_t centavos;
  };
  struct Caso {
    const char* nome;
    std::vector<Pagamento> pagamentos;
    int64_t troco_centavos;
    // flg_forma_pag and the five amounts of the header, as written.
    const char* valores;
  };
  // A change of 500 cents is written as -5 in vlr_troco. Store credit sets flg_forma_pag 'P' and
  // fills vlr_prazo. Meal vouchers, PIX and food vouchers count as cash, while debit, credit and
  // others count as card, with cheque kept apart. So the fourth case has 30 + 10.10 = 40.1 in
  // cash, and 10.10 + 20.20 is written as exactly 30.3.
  const Caso casos[] = {
      {"dinheiro e débito com troco",
       {{TfiscCodigoMP::mpDinheiro, 2000}, {TfiscCodigoMP::mpCartaodeDebito, 1000}},
       500,
       "'V', 95.57, 20, 0, 10, 0, 0.78, 1, -5,"},
      {"crédito da loja",
       {{TfiscCodigoMP::mpCreditoLoja, 9569}},
       0,
       "'P', 95.57, 0, 0, 0, 95.69, 0.78, 1, 0,"},
      {"vale-refeição conta como dinheiro, outros como cartão",
       {{TfiscCodigoMP::mpValeRefeicao, 5000}, {TfiscCodigoMP::mpOutros, 4569}},
       0,
       "'V', 95.57, 50, 0, 45.69, 0, 0.78, 1, 0,"},
      {"PIX, vale-alimentação e cheque",
       {{TfiscCodigoMP::mpPagamentoInstantaneo, 3000},
        {TfiscCodigoMP::mpValeAlimentacao, 1010},
        {TfiscCodigoMP::mpCheque, 2020},
        {TfiscCodigoMP::mpCartaodeCredito, 3539}},
       0,
       "'V', 95.57, 40.1, 20.2, 35.39, 0, 0.78, 1, 0,"},
      {"somas sem o erro binário",
       {{TfiscCodigoMP::mpDinheiro, 1010}, {TfiscCodigoMP::mpDinheiro, 2020}},
       0,
       "'V', 95.57, 30.3, 0, 0, 0, 0.78, 1, 0,"},
      {"sem pagamento", {}, 0, "'V', 95.57, 0, 0, 0, 0, 0.78, 1, 0,"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    cfe::TCFe cfe = CfeAutorizado();
    cfe.Pagto.Clear();
    for (const Pagamento& p : c.pagamentos) {
      cfe::TMPCollectionItem& mp = cfe.Pagto.New();
      mp.cMP = p.cMP;
      // FromUnidades takes ten-thousandths: 2000 cents becomes 200000 units, written as 20.
      mp.vMP = Currency::FromUnidades(p.centavos * 100);
    }
    cfe.Pagto.vTroco = Currency::FromUnidades(c.troco_centavos * 100);
    banco_.LimpaComandos();
    Gera(cfe.GerarXML(false), "{}");
    ASSERT_FALSE(banco_.comandos().empty());
    EXPECT_THAT(banco_.comandos()[0], HasSubstr(std::string("77, '10/05/2024', '10/05/2024', "
                                                            "'15:30:45', 3, 0, ") +
                                                c.valores + " 2.1, 59,"));
    // There is one vnd_nota_forma_pag row per payment group, and none when the coupon has no
    // payment.
    EXPECT_EQ(Comandos("insert into vnd_nota_forma_pag").size(), c.pagamentos.size());
  }
}

// In Simples Nacional, nf_cst_icms holds the CSOSN and nf_csosn is 'T'. In the normal regime it
// holds the CST padded to three digits, such as "000" or "060", and nf_csosn is 'F'.
// flg_situacao_trib comes from the matching letter table.
TEST_F(MovimentoTest, ColunasDeImpostoNosDoisRegimes) {
  struct Caso {
    const char* nome;
    cfe::TfiscRegTrib regime;
    cfe::TfiscCSOSNIcms csosn;
    cfe::TfiscCSTIcms cst;
    const char* colunas;  // nf_cst_icms, nf_csosn, flg_situacao_trib
  };
  using cfe::TfiscCSOSNIcms;
  using cfe::TfiscCSTIcms;
  using cfe::TfiscRegTrib;
  const Caso casos[] = {
      {"Simples 102", TfiscRegTrib::RTSimplesNacional, TfiscCSOSNIcms::csosn102,
       TfiscCSTIcms::cst00, "'102', 'T', 'T'"},
      {"Simples 500", TfiscRegTrib::RTSimplesNacional, TfiscCSOSNIcms::csosn500,
       TfiscCSTIcms::cst00, "'500', 'T', 'F'"},
      {"Simples 300", TfiscRegTrib::RTSimplesNacional, TfiscCSOSNIcms::csosn300,
       TfiscCSTIcms::cst00, "'300', 'T', 'I'"},
      {"Simples 900", TfiscRegTrib::RTSimplesNacional, TfiscCSOSNIcms::csosn900,
       TfiscCSTIcms::cst00, "'900', 'T', 'N'"},
      {"normal 00", TfiscRegTrib::RTRegimeNormal, TfiscCSOSNIcms::csosnVazio, TfiscCSTIcms::cst00,
       "'000', 'F', 'T'"},
      {"normal 60", TfiscRegTrib::RTRegimeNormal, TfiscCSOSNIcms::csosnVazio, TfiscCSTIcms::cst60,
       "'060', 'F', 'F'"},
      {"normal 40", TfiscRegTrib::RTRegimeNormal, TfiscCSOSNIcms::csosnVazio, TfiscCSTIcms::cst40,
       "'040', 'F', 'I'"},
      {"normal 90", TfiscRegTrib::RTRegimeNormal, TfiscCSOSNIcms::csosnVazio, TfiscCSTIcms::cst90,
       "'090', 'F', 'N'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    cfe::TCFe cfe = CfeAutorizado();
    cfe.Emit.cRegTrib = c.regime;
    for (cfe::TDetCollectionItem& det : cfe.Det) {
      det.Imposto.ICMS.CSOSN = c.csosn;
      det.Imposto.ICMS.CST = c.cst;
    }
    banco_.LimpaComandos();
    Gera(cfe.GerarXML(false));
    const std::vector<std::string> itens = Comandos("insert into vnd_item");
    ASSERT_EQ(itens.size(), 3u);
    for (const std::string& item : itens) {
      // The two zeros before the columns are cod_pis and cod_cofins, which anchors the match at
      // the tax columns of each of the three items.
      EXPECT_THAT(item, HasSubstr(std::string(", 0, 0, ") + c.colunas + ", '"));
    }
  }
}

TEST(SituacaoTribTest, LetrasDasTabelas) {
  using cfe::TfiscCSOSNIcms;
  using cfe::TfiscCSTIcms;
  EXPECT_EQ(SituacaoTribCST(TfiscCSTIcms::cst20), "T");
  EXPECT_EQ(SituacaoTribCST(TfiscCSTIcms::cstRep60), "F");
  EXPECT_EQ(SituacaoTribCST(TfiscCSTIcms::cst30), "I");
  EXPECT_EQ(SituacaoTribCST(TfiscCSTIcms::cstICMSSN), "N");
  EXPECT_EQ(SituacaoTribCST(TfiscCSTIcms::cstVazio), "");
  EXPECT_EQ(SituacaoTribCST(TfiscCSTIcms::cst61), "");
  EXPECT_EQ(SituacaoTribCSOSN(TfiscCSOSNIcms::csosn101), "T");
  EXPECT_EQ(SituacaoTribCSOSN(TfiscCSOSNIcms::csosn103), "I");
  EXPECT_EQ(SituacaoTribCSOSN(TfiscCSOSNIcms::csosn203), "F");
  EXPECT_EQ(SituacaoTribCSOSN(TfiscCSOSNIcms::csosn400), "N");
  EXPECT_EQ(SituacaoTribCSOSN(TfiscCSOSNIcms::csosnVazio), "");
}

// Only the second item's code changes. Leading zeros are allowed, as in "000321". A negative or
// null cost, a missing product and a refused query each give 0. Codes with letters or a point also
// give 0, even though the fake would answer 2.75.
TEST_F(MovimentoTest, CustoDoProduto) {
  struct Caso {
    const char* nome;
    const char* cProd;
    std::vector<std::vector<Valor>> linhas;
    bool recusa;
    const char* custo;
  };
  const Caso casos[] = {
      {"custo conhecido", "000321", {{2.75}}, false, "2.75"},
      {"custo negativo", "321", {{-3.5}}, false, "0"},
      {"custo nulo", "321", {{std::monostate{}}}, false, "0"},
      {"produto desconhecido", "321", {}, false, "0"},
      {"consulta recusada", "321", {{2.75}}, true, "0"},
      {"código com letras", "GAS01", {{2.75}}, false, "0"},
      {"código com ponto", "3.21", {{2.75}}, false, "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    cfe::TCFe cfe = CfeAutorizado();
    cfe.Det.Items(1).Prod.cProd = c.cProd;
    BancoFake banco;
    banco.Responde("from produto", {"vlr_ultimo_custo"}, c.linhas);
    if (c.recusa) banco.Recusa("from produto", "Invalid object name 'produto'.");
    LogFake log;
    GeraMovimentoCFe(banco, relogio_, log.fn, "and-1", 77, 3, 0, cfe.GerarXML(false),
                     kJsonCartaoEDinheiro);
    EXPECT_THAT(banco.comandos(),
                Contains(std::string(kCabecaItem) + "77, 0, " + c.custo +
                         ", 0, 0, '060', 'F', "
                         "'F', '2', '2', '" +
                         c.cProd +
                         "', '7896004000015', 'PC', 'Arroz Tipo 1 "
                         "5kg', 1, 0, 1, 24.9, 24.9, '10/05/2024', '15:30:45', '5405', ' ', "
                         "'10063021')"));
    // A failed look-up is no refused statement of the movement.
    EXPECT_EQ(log.linhas.back(), "TEF gravado!");
  }
  // Called directly, AchaCusto lets the refusal out as ErroBanco, so the 0 cost above means the
  // movement catches it.
  EXPECT_THAT(
      [&] {
        BancoFake banco;
        banco.Recusa("from produto", "Invalid object name 'produto'.");
        AchaCusto(banco, 5);
      },
      testing::ThrowsMessage<ErroBanco>("Invalid object name 'produto'."));
}

// An empty barcode is written as ' ', and the description loses its apostrophe and comma:
// "Biscoito Maria's, 200g" becomes "Biscoito Marias 200g".
TEST_F(MovimentoTest, SemCodigoDeBarrasEDescricaoComApostrofo) {
  cfe::TCFe cfe = CfeAutorizado();
  cfe.Det.Items(0).Prod.cEAN = "";
  cfe.Det.Items(0).Prod.xProd = "Biscoito Maria's, 200g";
  Gera(cfe.GerarXML(false));
  EXPECT_THAT(Comandos("insert into vnd_item")[0],
              HasSubstr("'7891000100103', ' ', 'UN', 'Biscoito Marias 200g', 2,"));
}

// An unreadable record is logged in place of "Classe cupom válida", cod_cli falls to 0, and the
// card row is sought in the queue. The fake has no queue row, so the log ends at "Gravando Tef".
TEST_F(MovimentoTest, RegistroIlegivel) {
  struct Caso {
    const char* json;
    const char* erro;
  };
  const Caso casos[] = {
      {"", "The input value is not a valid Object"},
      {R"({"nota":{"cod_cli":"doze"}})", "Invalid value for field cod_cli in JSON \"doze\""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.json);
    banco_.LimpaComandos();
    log_.linhas.clear();
    Gera(XmlAutorizado(), c.json);
    EXPECT_THAT(banco_.comandos()[0], HasSubstr("'15:30:45', 3, 0, 'V', 95.57,"));
    // The card row comes from the queue row, found by the sale's id.
    EXPECT_THAT(banco_.comandos(), Contains("select * from nfe_sat_documento where id = 'and-1'"));
    EXPECT_THAT(log_.linhas,
                ElementsAre("Gerando movimento:: 77", c.erro, "Gravando o movimento: 77",
                            "Gravando formas", "Gravando Tef"));
  }
}

TEST_F(MovimentoTest, ComandosRecusadosContadosNumaLinha) {
  // The item key refusal hits all three inserts, and the queue refusal hits only the queue
  // look-up.
  banco_.Recusa("insert into vnd_item", "Violation of PRIMARY KEY constraint 'pk_vnd_item'.");
  banco_.Recusa("nfe_sat_documento", "Invalid column name 'tipo_cartao'.");
  Gera(XmlAutorizado(), "{}");
  // Every statement was still sent, the apportionment included.
  EXPECT_EQ(Comandos("insert into vnd_item").size(), 3u);
  EXPECT_EQ(Comandos("update vnd_item").size(), 2u);
  // Each refusal is logged on its own line and does not stop the movement; the summary counts
  // three item inserts and the queue look-up, 4 in all.
  EXPECT_THAT(
      log_.linhas,
      ElementsAre("Gerando movimento:: 77", "Classe cupom válida", "Gravando o movimento: 77",
                  "Violation of PRIMARY KEY constraint 'pk_vnd_item'.",
                  "Violation of PRIMARY KEY constraint 'pk_vnd_item'.",
                  "Violation of PRIMARY KEY constraint 'pk_vnd_item'.", "Gravando formas",
                  "Gravando Tef", "Invalid column name 'tipo_cartao'.",
                  "Movimento 77 gravado com 4 comando(s) recusado(s)"));
}

// A malformed CF-e throws Erro before any statement is sent, so no part of the movement is
// written.
TEST_F(MovimentoTest, XmlQueNaoECFeNaoGravaNada) {
  EXPECT_THROW(Gera("<CFe><infCFe><ide><nCFe>x</nCFe></ide><det nItem=\"a\"></det></infCFe></CFe>"),
               Erro);
  EXPECT_THAT(banco_.comandos(), IsEmpty());
}

// The coupon's text reaches the reader whole whether the dispatcher decoded
// the device's bytes as UTF-8 or read them through the code page, and with
// or without a declaration.
TEST_F(MovimentoTest, TextoAcentuadoDoCupom) {
  cfe::TCFe cfe = CfeAutorizado();
  cfe.Det.Items(0).Prod.xProd = "Pão de Açúcar € 1kg";
  const std::string utf8 = cfe.GerarXML(false);
  ASSERT_THAT(utf8, HasSubstr("encoding=\"UTF-8\""));
  const std::string sem_declaracao = utf8.substr(utf8.find("?>") + 2);
  struct Caso {
    const char* nome;
    std::string xml;
  };
  // AnsiParaUtf8 reads the UTF-8 bytes as code-page text, so each accented letter and the € arrive
  // as several characters; the reader is still expected to recover the original description.
  const Caso casos[] = {
      {"UTF-8 relabelled", Trocado(utf8, "UTF-8", "UTF-16")},
      {"UTF-8 lido como ANSI", Trocado(AnsiParaUtf8(utf8), "UTF-8", "UTF-16")},
      {"sem declaração", sem_declaracao},
      {"sem declaração lido como ANSI", AnsiParaUtf8(sem_declaracao)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    banco_.LimpaComandos();
    Gera(c.xml);
    EXPECT_THAT(Comandos("insert into vnd_item")[0], HasSubstr("'Pão de Açúcar € 1kg'"));
  }
}

// The apportionment turns positive discounts into negative vlr_rateio values and then zeroes the
// discount on those rows. The cancellation stamps the clock's time, so EncodeDateTime(2027, 1, 2,
// 0, 0, 5) is written as '02/01/2027 00:00:05', and it flags the header and every item of the
// sale.
TEST_F(MovimentoTest, RateioECancelamento) {
  ConverteDescontoEmRateio(banco_, log_.fn, 15);
  GravaCancelaVendaBanco(banco_, relogio_, log_.fn, 15, 4);
  EXPECT_THAT(
      banco_.comandos(),
      ElementsAre("update vnd_item set vlr_rateio = vlr_desconto * -1 where cod_vnd_nota =15 and "
                  "vlr_desconto > 0",
                  "update vnd_item set vlr_desconto = 0 where cod_vnd_nota =15 and vlr_rateio < 0",
                  "update vnd_nota set chk_cupom_excluido = 'T', chk_cancelado_ecf = 'T', "
                  "chk_exportado = 'F', data_cancel = '02/01/2027 00:00:05', cod_func_cancel = 4 "
                  "where cod_vnd_nota = 15",
                  "update vnd_item set chk_excluido = 'T', chk_exportado = 'F', chk_cancelado_ecf "
                  "= 'T'  where cod_vnd_nota = 15"));
  // Only the cancellation logs; the apportionment writes nothing to the log when its updates are
  // accepted.
  EXPECT_THAT(log_.linhas, ElementsAre("Cancelando item bco: 15"));

  // With every update refused, each cancellation logs its own line and one refusal message, and it
  // returns without throwing.
  banco_.Recusa("update", "Cannot open database requested by the login.");
  GravaCancelaVendaBanco(banco_, relogio_, log_.fn, 15, 4);
  EXPECT_THAT(
      log_.linhas,
      ElementsAre("Cancelando item bco: 15", "Cannot open database requested by the login.",
                  "Cancelando item bco: 15", "Cannot open database requested by the login."));
}

}  // namespace
}  // namespace tarvo::storage
