/*
 * Drives CompletaVenda end to end. A sample sale XML built by VendaAmostra goes in with fixed
 * emission data, and the returned CF-e is parsed with pugixml to check the access key, computed
 * values, taxes, apportionment, change and signature. Other cases check that bad input yields a
 * Rejeicao with the expected code, cccc and message prefix, and that the application link check in
 * Configuracao works. Money is compared as two-decimal text, or as integer cents in
 * DocumentoEmitido.vcfe.
 */
#include "emulator/venda.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "emulator/amostras.h"
#include "emulator/texto.h"

namespace tarvo::emulator {
namespace {

using teste::ItemAmostra;
using teste::VendaAmostra;

// Serial 900004019, CF-e number 42 and 12 December 2026 at 14:05:09. These appear in the key and
// in ide, as checked below.
const DadosEmissao kEmissao{"900004019", 42, Momento{2026, 12, 12, 14, 5, 9}};

// A rejection becomes a test failure and an empty document is returned. Callers that then check
// xml fail cleanly instead of reading a variant alternative they do not hold.
DocumentoEmitido Emite(const std::string& xml, const Configuracao& config = {}) {
  auto r = CompletaVenda(xml, config, kEmissao);
  if (const auto* rej = std::get_if<Rejeicao>(&r)) {
    ADD_FAILURE() << rej->codigo << " " << rej->cccc << " " << rej->mensagem;
    return {};
  }
  return std::get<DocumentoEmitido>(r);
}

// Returns the text of the first node matching the XPath, or an empty string when nothing matches.
// This lets a test assert that a field is absent.
std::string Valor(const pugi::xml_document& doc, const char* caminho) {
  return doc.select_node(caminho).node().text().as_string();
}

TEST(VendaTest, CompletaComChaveValoresRateioETroco) {
  VendaAmostra v;
  ItemAmostra normal;  // 2.5 x 1.99 = 4.975, rounded
  normal.qCom = "2.5000";
  normal.vUnCom = "1.99";
  normal.pis = "<PIS><PISAliq><CST>01</CST><vBC>4.48</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>";
  ItemAmostra combustivel = normal;  // the same, truncated
  // indRegra T makes this item truncate instead of round, so 4.975 becomes 4.97 here and 4.98 in
  // the first item.
  combustivel.indRegra = "T";
  combustivel.icms = "<ICMS><ICMS40><Orig>0</Orig><CST>40</CST></ICMS40></ICMS>";
  combustivel.pis = "<PIS><PISNT><CST>04</CST></PISNT></PIS>";
  v.itens = {normal, combustivel};
  v.dest = "<CPF>52998224725</CPF><xNome>CLIENTE</xNome>";
  // The 1.00 subtotal discount is split 0.50 per item, giving vItem values of 4.48 and 4.47. vCFe
  // is 9.95 - 1.00 = 8.95.
  v.total = "<DescAcrEntr><vDescSubtot>1.00</vDescSubtot></DescAcrEntr><vCFeLei12741>1.50</vCFeLei12741>";
  // The payments total 20.00, so the change is 20.00 - 8.95 = 11.05.
  v.pagamentos = {"<MP><cMP>01</cMP><vMP>5.00</vMP></MP>", "<MP><cMP>03</cMP><vMP>15.00</vMP><cAdmC>001</cAdmC></MP>"};

  const DocumentoEmitido d = Emite(v.Xml());
  ASSERT_FALSE(d.xml.empty());
  // The output must start with the UTF-8 declaration immediately followed by the CFe root, with no
  // whitespace between them. rfind at position 0 tests for a prefix.
  EXPECT_EQ(d.xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe ", 0), 0u);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(d.xml.c_str())) << d.xml;

  // Key: cUF, YYMM, issuer CNPJ, model, serial, number, cNF, check digit.
  ASSERT_EQ(d.chave.size(), 44u);
  // The field widths 2 + 4 + 14 + 2 + 9 + 6 + 6 + 1 add up to the 44 characters asserted above.
  // The last digit is recomputed from the first 43 and must also equal cDV.
  EXPECT_EQ(d.chave.substr(0, 2), "35");
  EXPECT_EQ(d.chave.substr(2, 4), "2612");
  EXPECT_EQ(d.chave.substr(6, 14), teste::kCnpjEmitente);
  EXPECT_EQ(d.chave.substr(20, 2), "59");
  EXPECT_EQ(d.chave.substr(22, 9), "900004019");
  EXPECT_EQ(d.chave.substr(31, 6), "000042");
  EXPECT_EQ(d.chave.substr(37, 6), Valor(doc, "/CFe/infCFe/ide/cNF"));
  EXPECT_EQ(d.chave.substr(43), std::to_string(DigitoChave(d.chave.substr(0, 43))));
  EXPECT_EQ(d.chave.substr(43), Valor(doc, "/CFe/infCFe/ide/cDV"));
  EXPECT_EQ(doc.select_node("/CFe/infCFe").node().attribute("Id").as_string(), "CFe" + d.chave);
  EXPECT_EQ(doc.select_node("/CFe/infCFe").node().attribute("versaoDadosEnt").as_string(),
            std::string("0.08"));
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/ide/nCFe"), "000042");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/ide/dEmi"), "20261212");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/ide/hEmi"), "140509");
  // 344 characters is the Base64 length of 256 bytes.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/ide/assinaturaQRCODE").size(), 344u);
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/emit/xNome"), "EMPRESA TESTE LTDA");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/emit/enderEmit/CEP"), "01001000");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/dest/CPF"), "52998224725");
  // The product name containing an ampersand must survive the round trip through the emitted XML.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[1]/prod/xProd"), "PRODUTO 1 & CIA");

  struct Esperado { const char* item; const char* vProd; const char* vRatDesc; const char* vItem; };
  // Both items keep qCom at 2.5000 unchanged; only vProd differs, because of the rounding rule.
  const Esperado itens[] = {{"1", "4.98", "0.50", "4.48"}, {"2", "4.97", "0.50", "4.47"}};
  for (const Esperado& e : itens) {
    SCOPED_TRACE(e.item);
    const pugi::xml_node prod =
        doc.select_node(("/CFe/infCFe/det[@nItem='" + std::string(e.item) + "']/prod").c_str()).node();
    EXPECT_STREQ(prod.child("vProd").text().as_string(), e.vProd);
    EXPECT_STREQ(prod.child("vRatDesc").text().as_string(), e.vRatDesc);
    EXPECT_STREQ(prod.child("vItem").text().as_string(), e.vItem);
    EXPECT_STREQ(prod.child("qCom").text().as_string(), "2.5000");
  }
  // ICMS 18% of 4.48 and PIS 1.65% of 4.48, rounded to cents.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[1]/imposto/ICMS/ICMS00/vICMS"), "0.81");
  // Only item 1 has ICMS00, while item 2 uses ICMS40 and PISNT. So the ICMS and PIS totals equal
  // item 1's values.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[1]/imposto/PIS/PISAliq/vPIS"), "0.07");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/ICMSTot/vICMS"), "0.81");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/ICMSTot/vProd"), "9.95");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/ICMSTot/vPIS"), "0.07");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/vCFe"), "8.95");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/DescAcrEntr/vDescSubtot"), "1.00");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/vCFeLei12741"), "1.50");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/pgto/MP[2]/cAdmC"), "001");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/pgto/vTroco"), "11.05");
  // vcfe holds cents, so 8.95 is 895, and dest is the CPF taken from the buyer group.
  EXPECT_EQ(d.vcfe, 895);
  EXPECT_EQ(d.dest, "52998224725");
  // The signature reference points at the infCFe Id, which is CFe followed by the key.
  EXPECT_EQ(doc.select_node("/CFe/Signature/SignedInfo/Reference").node().attribute("URI").as_string(),
            "#CFe" + d.chave);
  EXPECT_FALSE(Valor(doc, "/CFe/Signature/SignatureValue").empty());
  EXPECT_FALSE(Valor(doc, "/CFe/Signature/KeyInfo/X509Data/X509Certificate").empty());
}

TEST(VendaTest, AcrescimoRateadoFechaExatoEIssqn) {
  VendaAmostra v;
  // Default items are 10.00 each, as the 40.10 payment for 40.00 of items plus the 0.10 surcharge
  // shows.
  ItemAmostra a, b, c;  // three equal items: 0.10 does not split evenly
  ItemAmostra servico;
  servico.icms = "<ISSQN><vDeducISSQN>1.00</vDeducISSQN><vAliq>5.00</vAliq><cNatOp>01</cNatOp>"
                 "<indIncFisc>2</indIncFisc></ISSQN>";
  v.itens = {a, b, c, servico};
  // 0.10 over three equal shares is 0.033 each, so two items get 0.03 and the last takes the
  // remaining 0.04. This keeps the sum exact.
  v.total = "<DescAcrEntr><vAcresSubtot>0.10</vAcresSubtot></DescAcrEntr>";
  v.pagamentos = {"<MP><cMP>01</cMP><vMP>40.10</vMP></MP>"};
  const DocumentoEmitido d = Emite(v.Xml());
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(d.xml.c_str()));
  // indRatISSQN N: the service item takes no share.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[1]/prod/vRatAcr"), "0.03");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[2]/prod/vRatAcr"), "0.03");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[3]/prod/vRatAcr"), "0.04");
  // The missing element reads as an empty string.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[4]/prod/vRatAcr"), "");
  // The ISSQN base is the 10.00 item less the 1.00 deduction, and 5% of 9.00 is 0.45.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[4]/imposto/ISSQN/vBC"), "9.00");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/det[4]/imposto/ISSQN/vISSQN"), "0.45");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/ISSQNtot/vISS"), "0.45");
  // vCFe is 40.00 + 0.10, exactly the payment, so the change is zero.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/vCFe"), "40.10");
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/pgto/vTroco"), "0.00");
}

TEST(VendaTest, RateioNaoPassaDoValorDoItem) {
  // Six items of 10.00 and one of 0.01 with 59.00 off: giving the rounding
  // remainder to the last item would take 0.02 off its 0.01.
  VendaAmostra v;
  v.itens.assign(6, ItemAmostra{});
  ItemAmostra pequeno;
  pequeno.vUnCom = "0.01";
  v.itens.push_back(pequeno);
  v.total = "<DescAcrEntr><vDescSubtot>59.00</vDescSubtot></DescAcrEntr>";
  v.pagamentos = {"<MP><cMP>01</cMP><vMP>1.01</vMP></MP>"};
  const DocumentoEmitido d = Emite(v.Xml());
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(d.xml.c_str()));
  // No vItem may go negative, and the shares must add up to the whole 59.00. A missing vRatDesc
  // counts as 0, and an unreadable one counts as -1 so that it breaks the sum.
  int64_t soma_rateio = 0;
  for (pugi::xpath_node det : doc.select_nodes("/CFe/infCFe/det")) {
    const pugi::xml_node prod = det.node().child("prod");
    SCOPED_TRACE(det.node().attribute("nItem").as_string());
    const std::optional<int64_t> vItem = LeDecimal(prod.child("vItem").text().as_string(), 2);
    ASSERT_TRUE(vItem.has_value());
    EXPECT_GE(*vItem, 0);
    soma_rateio += LeDecimal(prod.child("vRatDesc").text().as_string("0"), 2).value_or(-1);
  }
  EXPECT_EQ(soma_rateio, 5900);
  // 60.01 - 59.00 = 1.01.
  EXPECT_EQ(Valor(doc, "/CFe/infCFe/total/vCFe"), "1.01");
}

TEST(VendaTest, RejeitaDadosInvalidos) {
  struct Caso {
    const char* nome;
    std::string xml;
    const char* codigo;
    const char* cccc;
    const char* mensagem;
  };
  // Builds the default sample, applies one change, and returns its XML. Each case therefore
  // differs from a valid sale in a single field.
  auto com = [](auto ajuste) {
    VendaAmostra v;
    ajuste(v);
    return v.Xml();
  };
  // Every case expects code 06010, and the cccc value tells the causes apart. mensagem is checked
  // only as a prefix, so the text after it may vary.
  const Caso casos[] = {
      {"xml mal formado", "<CFe><infCFe>", "06010", "1999", "Rejeição: XML mal formado: "},
      {"fora do UTF-8", com([](VendaAmostra& v) { v.dest = "<xNome>JO\xC3O</xNome>"; }), "06010",
       "1999", "Rejeição: XML mal formado: o texto não está em UTF-8"},
      {"raiz errada", "<CFeCanc><infCFe/></CFeCanc>", "06010", "1999", "Rejeição: XML mal formado: falta"},
      {"versão", com([](VendaAmostra& v) { v.versao = "0.05"; }), "06010", "1210",
       "Rejeição: versão do leiaute"},
      {"CNPJ do emitente", com([](VendaAmostra& v) { v.cnpj_emitente = "11222333000262"; }),
       "06010", "1225", "Rejeição: CNPJ do emitente difere do cadastrado no SAT"},
      {"IE do emitente", com([](VendaAmostra& v) { v.ie = "222222222222"; }), "06010", "1226",
       "Rejeição: IE do emitente difere da cadastrada no SAT"},
      {"CPF do destinatário", com([](VendaAmostra& v) { v.dest = "<CPF>52998224724</CPF>"; }),
       "06010", "1230", "Rejeição: CPF/CNPJ do destinatário inválido"},
      {"sem itens", com([](VendaAmostra& v) { v.itens.clear(); }), "06010", "1400",
       "Rejeição: CF-e sem itens"},
      {"qCom", com([](VendaAmostra& v) { v.itens[0].qCom = "1,5"; }), "06010", "1401",
       "Rejeição: Item 1: qCom inválido"},
      {"desconto do item", com([](VendaAmostra& v) { v.itens[0].extra_prod = "<vDesc>10.01</vDesc>"; }),
       "06010", "1402", "Rejeição: Item 1: desconto maior que o valor do item"},
      {"grupo ICMS", com([](VendaAmostra& v) { v.itens[0].icms = "<ICMS><ICMS99/></ICMS>"; }),
       "06010", "1404", "Rejeição: Item 1: grupo ICMS inválido"},
      {"desconto e acréscimo",
       com([](VendaAmostra& v) {
         v.total = "<DescAcrEntr><vDescSubtot>1.00</vDescSubtot><vAcresSubtot>1.00</vAcresSubtot></DescAcrEntr>";
       }),
       "06010", "1700", "Rejeição: desconto e acréscimo sobre subtotal informados juntos"},
      {"desconto maior que os itens de ICMS",
       com([](VendaAmostra& v) {
         // The service item is taxed by ISSQN. The 15.00 discount exceeds the 10.00 ICMS item but
         // not the 20.00 sale, so the limit counts only ICMS items.
         ItemAmostra servico;
         servico.icms = "<ISSQN><vDeducISSQN>0.00</vDeducISSQN><vAliq>5.00</vAliq><cNatOp>01</cNatOp>"
                        "<indIncFisc>2</indIncFisc></ISSQN>";
         v.itens.push_back(servico);
         v.total = "<DescAcrEntr><vDescSubtot>15.00</vDescSubtot></DescAcrEntr>";
       }),
       "06010", "1701", "Rejeição: desconto sobre subtotal maior que o total dos itens"},
      {"sem pagamento", com([](VendaAmostra& v) { v.pagamentos.clear(); }), "06010", "1710",
       "Rejeição: nenhum meio de pagamento informado"},
      {"pagamento menor que o total",
       com([](VendaAmostra& v) { v.pagamentos = {"<MP><cMP>01</cMP><vMP>9.99</vMP></MP>"}; }),
       "06010", "1712", "Rejeição: valor dos meios de pagamento menor que o valor total do CF-e"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto r = CompletaVenda(c.xml, Configuracao{}, kEmissao);
    const auto* rej = std::get_if<Rejeicao>(&r);
    ASSERT_NE(rej, nullptr);
    EXPECT_EQ(rej->codigo, c.codigo);
    EXPECT_EQ(rej->cccc, c.cccc);
    EXPECT_EQ(rej->mensagem.rfind(c.mensagem, 0), 0u) << rej->mensagem;
  }
}

// With verificar_sign_ac set, a sign_ac that differs from the sample's yields 06004, while the
// sample's value is accepted. Changing only cnpj_software_house then brings 06004 back, so the
// check depends on both settings.
TEST(VendaTest, VinculacaoDoAplicativo) {
  Configuracao config;
  config.verificar_sign_ac = true;
  config.sign_ac = "OUTRA-ASSINATURA";
  auto r = CompletaVenda(VendaAmostra{}.Xml(), config, kEmissao);
  ASSERT_TRUE(std::holds_alternative<Rejeicao>(r));
  EXPECT_EQ(std::get<Rejeicao>(r).codigo, "06004");
  config.sign_ac = "ASSINATURA-AC";
  EXPECT_TRUE(std::holds_alternative<DocumentoEmitido>(CompletaVenda(VendaAmostra{}.Xml(), config, kEmissao)));
  config.cnpj_software_house = "11222333000181";
  r = CompletaVenda(VendaAmostra{}.Xml(), config, kEmissao);
  ASSERT_TRUE(std::holds_alternative<Rejeicao>(r));
  EXPECT_EQ(std::get<Rejeicao>(r).codigo, "06004");
}

}  // namespace
}  // namespace tarvo::emulator
