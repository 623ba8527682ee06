/*
 * Checks the coupon writer TCFeW and TCFe's own XML methods by building coupons in memory,
 * generating text and comparing it with exact strings or substrings. VendaSimples feeds the
 * sale-data form (GerarXml(true)) and CupomCompleto the full authorised form (GerarXml(false)).
 * RegrasDosElementos applies one small change per case to a fresh VendaSimples and lists what the
 * text must and must not hold. Later tests cover alerts, signature options, indentation, round
 * trips through SetXMLString, regenerating a stored device coupon and saving to file. Most
 * generated texts are also parsed with pugixml to confirm they are well formed.
 */
#include "cfe/cfe_w.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "cfe/cfe.h"
#include "platform/arquivos.h"

namespace tarvo::cfe {
namespace {

using testing::HasSubstr;
using testing::Not;

// Lets fixtures read as plain decimals; every Currency value in these tests is built through
// FromDouble.
Currency M(double v) { return Currency::FromDouble(v); }

// What the SAT component sets before a sale, plus one cash item and one
// cash payment of 10.00.
TCFe VendaSimples() {
  TCFe c;
  // At 0.07 the version-gated elements (cEAN, NCM, CEST, cANP, the top-level obsFisco) stay out of
  // the text unless a case raises this.
  c.infCFe.versaoDadosEnt = M(0.07);
  c.ide.CNPJ = "11222333000181";
  c.ide.signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
  c.ide.numeroCaixa = 1;
  c.ide.modelo = 59;
  c.Emit.CNPJ = "61099008000141";
  // The expected text shows this value with its dots removed, as 111111111111.
  c.Emit.IE = "111.111.111.111";
  c.Emit.indRatISSQN = TfiscindRatISSQN::irNao;
  TDetCollectionItem& det = c.Det.New();
  det.nItem = 1;
  det.Prod.cProd = "001";
  det.Prod.xProd = "Pao de queijo";
  det.Prod.CFOP = "5102";
  det.Prod.uCom = "UN";
  det.Prod.qCom = M(1);
  // A plain double rather than Currency; with EhCombustivel false it is written with two decimals
  // and indRegra A.
  det.Prod.vUnCom = 10;
  det.Imposto.ICMS.CSOSN = TfiscCSOSNIcms::csosn102;
  det.Imposto.PIS.CST = TfiscCstPis::pis49;
  det.Imposto.COFINS.CST = TfiscCstCofins::cof49;
  TMPCollectionItem& mp = c.Pagto.New();
  mp.cMP = TfiscCodigoMP::mpDinheiro;
  // Equals the single item's value, and no change is set, so the full form writes vTroco as 0.00.
  mp.vMP = M(10);
  return c;
}

// An authorised coupon as the device returns it: regime normal, one ICMS
// item and one ISSQN item, a buyer, delivery, discounts and observations.
TCFe CupomCompleto() {
  TCFe c;
  c.infCFe.versao = M(0.07);
  c.infCFe.versaoDadosEnt = M(0.07);
  // Expected as 010000: the writer pads versaoSB to six digits.
  c.infCFe.versaoSB = 10000;
  c.infCFe.ID = "35240561099008000141590000123450001234567890";
  c.ide.cUF = 35;
  c.ide.cNF = 456789;
  c.ide.modelo = 59;
  c.ide.nserieSAT = 900001234;
  c.ide.nCFe = 123;
  c.ide.SetdEmi(EncodeDate(2024, 5, 10));
  c.ide.SethEmi(EncodeTime(9, 30, 5));
  c.ide.cDV = 0;
  c.ide.tpAmb = TfiscTipoAmbiente::taProducao;
  c.ide.CNPJ = "11222333000181";
  c.ide.signAC = "ASSINATURA";
  c.ide.assinaturaQRCODE = "QRCODE";
  c.ide.numeroCaixa = 7;
  c.Emit.CNPJ = "61099008000141";
  // The doubled spaces collapse in xNome (Padaria Sao Joao), while infCpl below keeps its own.
  c.Emit.xNome = "Padaria  Sao  Joao";
  c.Emit.xFant = "Padaria";
  // Expected text has nro 005, padded to three digits; OpcoesDeAssinaturaENumero shows it stays 5
  // with AjustarTagNro off.
  c.Emit.EnderEmit = {"Rua A", "5", "Loja 1", "Centro", "Sao Paulo", 1310100};
  c.Emit.IE = "111111111111";
  c.Emit.IM = "123";
  c.Emit.cRegTrib = TfiscRegTrib::RTRegimeNormal;
  c.Emit.cRegTribISSQN = TfiscRegTribISSQN::RTISSMEEPP;
  c.Emit.indRatISSQN = TfiscindRatISSQN::irNao;
  c.Dest.CNPJCPF = "52998224725";
  c.Dest.xNome = "Maria";
  // The empty complement is left out of <entrega> rather than written as an empty element.
  c.Entrega = {"Rua B", "12", "", "Vila", "Santos", "SP"};

  TDetCollectionItem& a = c.Det.New();
  a.nItem = 1;
  a.Prod.cProd = "A1";
  a.Prod.cEAN = "7891234567895";
  a.Prod.xProd = "Gasolina";
  a.Prod.NCM = "27101259";
  // The dot is stripped on output, giving CFOP 5656.
  a.Prod.CFOP = "5.656";
  a.Prod.uCom = "L";
  a.Prod.qCom = M(2.5);
  // As a fuel item, the unit price is written with three decimals (4.877) and indRegra T;
  // generating also stores irTruncamento back into this item, checked after GerarXml.
  a.Prod.vUnCom = 4.8766;
  a.Prod.EhCombustivel = true;
  a.Prod.vProd = M(12.19);
  a.Prod.vDesc = M(0.19);
  a.Prod.vItem = M(12);
  a.Prod.vRatDesc = M(0.5);
  a.Prod.obsFiscoDet.New() = {"xCampoDet1", "Texto 1"};
  // Expected inside <imposto> before the ICMS group.
  a.Imposto.vItem12741 = M(1.5);
  a.Imposto.ICMS.orig = TfiscOrigemMercadoria::oeNacional;
  // CST 00 under regime normal selects the ICMS00 group with pICMS and vICMS.
  a.Imposto.ICMS.CST = TfiscCSTIcms::cst00;
  a.Imposto.ICMS.pICMS = M(18);
  a.Imposto.ICMS.vICMS = M(2.16);
  a.Imposto.PIS.CST = TfiscCstPis::pis01;
  a.Imposto.PIS.vBC = M(12);
  a.Imposto.PIS.pPIS = M(0.0165);
  a.Imposto.PIS.vPIS = M(0.2);
  // No vPIS is set here, so PISST is expected with vPIS 0.00.
  a.Imposto.PISST.vBc = M(12);
  a.Imposto.PISST.pPis = M(0.0165);
  a.Imposto.COFINS.CST = TfiscCstCofins::cof03;
  a.Imposto.COFINS.qBCProd = M(2.5);
  a.Imposto.COFINS.vAliqProd = M(0.1);
  a.Imposto.COFINS.vCOFINS = M(0.25);
  // Only quantity fields; the expected COFINSST carries no vCOFINS at all.
  a.Imposto.COFINSST.qBCProd = M(2.5);
  a.Imposto.COFINSST.vAliqProd = M(0.1);
  a.infAdProd = "Bico 3";

  TDetCollectionItem& b = c.Det.New();
  b.nItem = 2;
  b.Prod.cProd = "S1";
  b.Prod.xProd = "Lavagem";
  b.Prod.CFOP = "5933";
  b.Prod.uCom = "UN";
  b.Prod.qCom = M(1);
  b.Prod.vUnCom = 20;
  b.Prod.vProd = M(20);
  b.Prod.vItem = M(20);
  // Item 2 carries ISSQN values; its expected imposto holds an ISSQN group and no ICMS group, with
  // vDeducISSQN written as 0.00 and vAliq padded to 005.00.
  b.Imposto.ISSQN.cNatOp = 1;
  b.Imposto.ISSQN.vBC = M(20);
  b.Imposto.ISSQN.vAliq = M(5);
  b.Imposto.ISSQN.vISSQN = M(1);
  b.Imposto.ISSQN.cMunFG = 3550308;
  b.Imposto.ISSQN.cListServ = "14.01";
  b.Imposto.ISSQN.indIncFisc = TfiscindIncentivo::iiNao;
  // PIS CST 04 selects PISNT, which holds only the CST.
  b.Imposto.PIS.CST = TfiscCstPis::pis04;
  // COFINS CST 99 selects COFINSOutr with vBC, pCOFINS and vCOFINS.
  b.Imposto.COFINS.CST = TfiscCstCofins::cof99;
  b.Imposto.COFINS.vBC = M(20);
  b.Imposto.COFINS.pCOFINS = M(0.076);
  b.Imposto.COFINS.vCOFINS = M(1.52);

  // These totals appear in the expected text as given; unset ones such as vPISST and vOutro are
  // written as 0.00.
  c.Total.ICMSTot.vICMS = M(2.16);
  c.Total.ICMSTot.vProd = M(12.19);
  c.Total.ICMSTot.vDesc = M(0.19);
  c.Total.ICMSTot.vPIS = M(0.2);
  c.Total.ICMSTot.vCOFINS = M(0.25);
  c.Total.vCFe = M(31.5);
  c.Total.ISSQNtot.vBC = M(20);
  c.Total.ISSQNtot.vISS = M(1);
  c.Total.ISSQNtot.vCOFINS = M(1.52);
  c.Total.DescAcrEntr.vDescSubtot = M(0.5);
  c.Total.vCFeLei12741 = M(1.5);
  TMPCollectionItem& mp = c.Pagto.New();
  mp.cMP = TfiscCodigoMP::mpCartaodeCredito;
  mp.vMP = M(40);
  mp.cAdmC = 5;
  // 40.00 paid against the 31.50 total leaves 8.50 change.
  c.Pagto.vTroco = M(8.5);
  c.InfAdic.infCpl = "Volte  sempre";
  c.InfAdic.obsFisco.New() = {"xCampo1", "Texto fisco"};
  // With all three signature values filled, the default options write the Signature block after
  // infCFe.
  c.signature.DigestValue = "DIGEST";
  c.signature.SignatureValue = "VALOR";
  c.signature.X509Certificate = "CERT";
  return c;
}

// Adds a failure carrying the parser's description, offset and the whole text when parsing fails;
// it does not stop the test, so later checks still run.
void EsperaBemFormado(const std::string& xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
  EXPECT_TRUE(r) << r.description() << " at " << r.offset << ": " << xml;
}

TEST(CFeWTest, FormaDeDadosDaVendaDeUmItem) {
  TCFe c = VendaSimples();
  TCFeW w(c);
  // A true return means no alerts were raised; on failure the alert list is printed.
  EXPECT_TRUE(w.GerarXml(true)) << testing::PrintToString(w.Gerador().ListaDeAlertas());
  // The sale-data form has no versao, Id or Signature, writes an empty <dest>, and writes
  // vCFeLei12741 as 0.00 even though it was never set.
  EXPECT_EQ(w.Gerador().ArquivoFormatoXML(),
            "<CFe><infCFe versaoDadosEnt=\"0.07\">"
            "<ide><CNPJ>11222333000181</CNPJ>"
            "<signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT</signAC>"
            "<numeroCaixa>001</numeroCaixa></ide>"
            "<emit><CNPJ>61099008000141</CNPJ><IE>111111111111</IE><indRatISSQN>N</indRatISSQN></emit>"
            "<dest></dest>"
            "<det nItem=\"1\"><prod><cProd>001</cProd><xProd>Pao de queijo</xProd><CFOP>5102</CFOP>"
            "<uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>10.00</vUnCom><indRegra>A</indRegra></prod>"
            "<imposto><ICMS><ICMSSN102><Orig>0</Orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
            "<PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>"
            "</imposto></det>"
            "<total><vCFeLei12741>0.00</vCFeLei12741></total>"
            "<pgto><MP><cMP>01</cMP><vMP>10.00</vMP></MP></pgto>"
            "</infCFe></CFe>");
  // With infCFe.ID empty, the file name is only the suffix.
  EXPECT_EQ(w.ObterNomeArquivo(), "-cfe.xml");
}

TEST(CFeWTest, FormaCompletaDeUmCupomAutorizado) {
  TCFe c = CupomCompleto();
  TCFeW w(c);
  // The return value is ignored; only the text, names and side effects are checked.
  w.GerarXml(false);
  EXPECT_EQ(
      w.Gerador().ArquivoFormatoXML(),
      "<CFe><infCFe versao=\"0.07\" versaoDadosEnt=\"0.07\" versaoSB=\"010000\" "
      "Id=\"35240561099008000141590000123450001234567890\">"
      "<ide><cUF>35</cUF><cNF>456789</cNF><mod>59</mod><nserieSAT>900001234</nserieSAT>"
      "<nCFe>000123</nCFe><dEmi>20240510</dEmi><hEmi>093005</hEmi><tpAmb>1</tpAmb>"
      "<CNPJ>11222333000181</CNPJ><signAC>ASSINATURA</signAC>"
      "<assinaturaQRCODE>QRCODE</assinaturaQRCODE><numeroCaixa>007</numeroCaixa></ide>"
      "<emit><CNPJ>61099008000141</CNPJ><xNome>Padaria Sao Joao</xNome><xFant>Padaria</xFant>"
      "<enderEmit><xLgr>Rua A</xLgr><nro>005</nro><xCpl>Loja 1</xCpl><xBairro>Centro</xBairro>"
      "<xMun>Sao Paulo</xMun><CEP>01310100</CEP></enderEmit><IE>111111111111</IE><IM>123</IM>"
      "<cRegTrib>3</cRegTrib><cRegTribISSQN>6</cRegTribISSQN><indRatISSQN>N</indRatISSQN></emit>"
      "<dest><CPF>52998224725</CPF><xNome>Maria</xNome></dest>"
      "<entrega><xLgr>Rua B</xLgr><nro>012</nro><xBairro>Vila</xBairro><xMun>Santos</xMun>"
      "<UF>SP</UF></entrega>"
      "<det nItem=\"1\"><prod><cProd>A1</cProd><cEAN>7891234567895</cEAN><xProd>Gasolina</xProd>"
      "<NCM>27101259</NCM><CFOP>5656</CFOP><uCom>L</uCom><qCom>2.5000</qCom><vUnCom>4.877</vUnCom>"
      "<vProd>12.19</vProd><indRegra>T</indRegra><vDesc>0.19</vDesc><vItem>12.00</vItem>"
      "<vRatDesc>0.50</vRatDesc>"
      "<obsFiscoDet xCampoDet=\"xCampoDet1\"><xTextoDet>Texto 1</xTextoDet></obsFiscoDet></prod>"
      "<imposto><vItem12741>1.50</vItem12741>"
      "<ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS><vICMS>2.16</vICMS></ICMS00></ICMS>"
      "<PIS><PISAliq><CST>01</CST><vBC>12.00</vBC><pPIS>0.0165</pPIS><vPIS>0.20</vPIS></PISAliq></PIS>"
      "<PISST><vBC>12.00</vBC><pPIS>0.0165</pPIS><vPIS>0.00</vPIS></PISST>"
      "<COFINS><COFINSQtde><CST>03</CST><qBCProd>2.5000</qBCProd><vAliqProd>0.1000</vAliqProd>"
      "<vCOFINS>0.25</vCOFINS></COFINSQtde></COFINS>"
      "<COFINSST><qBCProd>2.5000</qBCProd><vAliqProd>0.1000</vAliqProd></COFINSST>"
      "</imposto><infAdProd>Bico 3</infAdProd></det>"
      "<det nItem=\"2\"><prod><cProd>S1</cProd><xProd>Lavagem</xProd><CFOP>5933</CFOP><uCom>UN</uCom>"
      "<qCom>1.0000</qCom><vUnCom>20.00</vUnCom><vProd>20.00</vProd><indRegra>A</indRegra>"
      "<vItem>20.00</vItem></prod>"
      "<imposto><ISSQN><vDeducISSQN>0.00</vDeducISSQN><vBC>20.00</vBC><vAliq>005.00</vAliq>"
      "<vISSQN>1.00</vISSQN><cMunFG>3550308</cMunFG><cListServ>14.01</cListServ>"
      "<cNatOp>01</cNatOp><indIncFisc>2</indIncFisc></ISSQN>"
      "<PIS><PISNT><CST>04</CST></PISNT></PIS>"
      "<COFINS><COFINSOutr><CST>99</CST><vBC>20.00</vBC><pCOFINS>0.0760</pCOFINS>"
      "<vCOFINS>1.52</vCOFINS></COFINSOutr></COFINS></imposto></det>"
      "<total><ICMSTot><vICMS>2.16</vICMS><vProd>12.19</vProd><vDesc>0.19</vDesc><vPIS>0.20</vPIS>"
      "<vCOFINS>0.25</vCOFINS><vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST><vOutro>0.00</vOutro>"
      "</ICMSTot><vCFe>31.50</vCFe>"
      "<ISSQNtot><vBC>20.00</vBC><vISS>1.00</vISS><vPIS>0.00</vPIS><vCOFINS>1.52</vCOFINS>"
      "<vPISST>0.00</vPISST><vCOFINSST>0.00</vCOFINSST></ISSQNtot>"
      "<DescAcrEntr><vDescSubtot>0.50</vDescSubtot></DescAcrEntr>"
      "<vCFeLei12741>1.50</vCFeLei12741></total>"
      "<pgto><MP><cMP>03</cMP><vMP>40.00</vMP><cAdmC>005</cAdmC></MP><vTroco>8.50</vTroco></pgto>"
      "<infAdic><infCpl>Volte  sempre</infCpl>"
      "<obsFisco xCampo=\"xCampo1\"><xTexto>Texto fisco</xTexto></obsFisco></infAdic>"
      "</infCFe>"
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
      "<Reference URI=\"35240561099008000141590000123450001234567890\"><Transforms>"
      "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
      "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
      "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
      "<DigestValue>DIGEST</DigestValue></Reference></SignedInfo>"
      "<SignatureValue>VALOR</SignatureValue>"
      "<KeyInfo><X509Data><X509Certificate>CERT</X509Certificate></X509Data></KeyInfo></Signature>"
      "</CFe>");
  // Generating the full form copies the Id into signature.URI of the TCFe passed to TCFeW, so the
  // writer changes its input.
  EXPECT_EQ(c.signature.URI, "35240561099008000141590000123450001234567890");
  EXPECT_EQ(c.Det[0].Prod.indRegra, TfiscindRegra::irTruncamento);
  // File name is the Id followed by -cfe.xml.
  EXPECT_EQ(w.ObterNomeArquivo(), "35240561099008000141590000123450001234567890-cfe.xml");
}

// One change to a document and what its generated text must (not) hold.
struct CasoEscritor {
  const char* nome;
  // Applied to a fresh VendaSimples before writing.
  std::function<void(TCFe&)> muda;
  // true selects GerarXml(true), the sale-data form; false selects the full form.
  bool apenas_aplicacao;
  // Substrings that must appear in the generated text.
  std::vector<std::string> contem;
  // Substrings that must not appear anywhere in the text.
  std::vector<std::string> nao_contem;
};

TEST(CFeWTest, RegrasDosElementos) {
  const CasoEscritor casos[] = {
      {"qCom inteiro e vUnCom comum", [](TCFe&) {}, true,
       {"<qCom>1.0000</qCom>", "<vUnCom>10.00</vUnCom>"}, {"<vProd>", "<vItem>"}},
      {"vUnCom de combustivel",
       [](TCFe& c) {
         // Fuel items get three decimals and indRegra T, so 4.8766 appears as 4.877.
         c.Det[0].Prod.vUnCom = 4.8766;
         c.Det[0].Prod.EhCombustivel = true;
       },
       true, {"<vUnCom>4.877</vUnCom><indRegra>T</indRegra>"}, {}},
      {"vUnCom comum arredonda", [](TCFe& c) { c.Det[0].Prod.vUnCom = 4.8766; }, true,
       {"<vUnCom>4.88</vUnCom><indRegra>A</indRegra>"}, {}},
      {"desconto zero fica de fora, troco zero escrito", [](TCFe&) {}, false,
       {"<vTroco>0.00</vTroco>"}, {"<vDesc>"}},
      {"cEAN SEM GTIN a partir de 0.10",
       [](TCFe& c) { c.infCFe.versaoDadosEnt = M(0.10); }, true,
       {"<cEAN>SEM GTIN</cEAN>", "<NCM/>"}, {}},
      {"sem cEAN em 0.09", [](TCFe& c) { c.infCFe.versaoDadosEnt = M(0.09); }, true, {},
       {"<cEAN", "<NCM"}},
      {"CEST e cAut a partir de 0.08/0.09",
       [](TCFe& c) {
         // One version, 0.09, is high enough for both CEST and cAut in this case.
         c.infCFe.versaoDadosEnt = M(0.09);
         c.Det[0].Prod.CEST = "0300100";
         c.Pagto[0].cAut = "123";
       },
       true, {"<CEST>0300100</CEST>", "<cAut>123</cAut>"}, {}},
      {"cANP a partir de 0.10",
       [](TCFe& c) {
         // cANP is expected as the last element of <prod>.
         c.infCFe.versaoDadosEnt = M(0.10);
         c.Det[0].Prod.cANP = 320102001;
       },
       true, {"<cANP>320102001</cANP></prod>"}, {}},
      {"cANP ignorado antes de 0.10", [](TCFe& c) { c.Det[0].Prod.cANP = 320102001; }, true, {},
       {"<cANP>"}},
      {"infCpl guarda os espacos, xProd nao",
       [](TCFe& c) {
         // xProd loses doubled spaces while infCpl keeps them, both in the same text.
         c.InfAdic.infCpl = "a  b";
         c.Det[0].Prod.xProd = "Pao  de  queijo";
       },
       true, {"<infCpl>a  b</infCpl>", "<xProd>Pao de queijo</xProd>"}, {}},
      {"acentos e e-comercial", [](TCFe& c) { c.Det[0].Prod.xProd = "Pão & Café"; }, true,
       {"<xProd>Pao &amp; Cafe</xProd>"}, {}},
      {"CPF com pontos e traco", [](TCFe& c) { c.Dest.CNPJCPF = "529.982.247-25"; }, true,
       {"<dest><CPF>52998224725</CPF></dest>"}, {}},
      {"CNPJ de 13 digitos", [](TCFe& c) { c.Dest.CNPJCPF = "0000000000191"; }, true,
       {"<dest><CNPJ>00000000000191</CNPJ></dest>"}, {}},
      {"IE com pontos", [](TCFe& c) { c.Emit.IE = "123.456.789"; }, true, {"<IE>123456789</IE>"},
       {}},
      {"IE vazia", [](TCFe& c) { c.Emit.IE = ""; }, true, {"<IE></IE>"}, {"<IE/>"}},
      {"IM liga cRegTribISSQN",
       [](TCFe& c) {
         // With IM set and a regime other than none, cRegTribISSQN is written right after IM.
         c.Emit.IM = "98765";
         c.Emit.cRegTribISSQN = TfiscRegTribISSQN::RTISSMicroempresaMunicipal;
       },
       true, {"<IE>111111111111</IE><IM>98765</IM><cRegTribISSQN>1</cRegTribISSQN>"}, {}},
      {"cRegTribISSQN nenhum fica de fora", [](TCFe& c) { c.Emit.IM = "98765"; }, true,
       {"<IM>98765</IM><indRatISSQN>"}, {"cRegTribISSQN"}},
      {"caixa de tres digitos", [](TCFe& c) { c.ide.numeroCaixa = 7; }, true,
       {"<numeroCaixa>007</numeroCaixa>"}, {}},
      {"assinatura pela metade nao e escrita",
       [](TCFe& c) { c.signature.DigestValue = "D"; c.signature.SignatureValue = "S"; }, false,
       {}, {"<Signature"}},
      {"hEmi zero fica de fora", [](TCFe& c) { c.ide.SetdEmi(EncodeDate(2024, 1, 2)); }, false,
       {"<dEmi>20240102</dEmi><tpAmb>"}, {"<hEmi>"}},
      {"ICMS de CST sem codigo",
       [](TCFe& c) {
         // cst01 writes an empty code, yet the writer still opens ICMS00 with an empty <CST/> and
         // pICMS 0.00.
         c.Emit.cRegTrib = TfiscRegTrib::RTRegimeNormal;
         c.Det[0].Imposto.ICMS.CST = TfiscCSTIcms::cst01;
       },
       true, {"<ICMS><ICMS00><Orig>0</Orig><CST/><pICMS>0.00</pICMS></ICMS00></ICMS>"}, {}},
      {"ICMS40 e CST sem grupo",
       [](TCFe& c) {
         // cst60 goes into the ICMS40 group.
         c.Emit.cRegTrib = TfiscRegTrib::RTRegimeNormal;
         c.Det[0].Imposto.ICMS.CST = TfiscCSTIcms::cst60;
         // A bare second item with cst10 gets no ICMS subgroup, leaving an empty <ICMS></ICMS>.
         c.Det.New().Imposto.ICMS.CST = TfiscCSTIcms::cst10;
       },
       false, {"<ICMS40><Orig>0</Orig><CST>60</CST></ICMS40>", "<ICMS></ICMS>"}, {}},
      {"ICMSSN900",
       [](TCFe& c) {
         c.Det[0].Imposto.ICMS.CSOSN = TfiscCSOSNIcms::csosn900;
         // CSOSN 900 is the Simples Nacional group that also writes pICMS.
         c.Det[0].Imposto.ICMS.pICMS = M(1.25);
       },
       true, {"<ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>1.25</pICMS></ICMSSN900>"}, {}},
      {"PISOutr por quantidade",
       [](TCFe& c) {
         // PIS 99 with only quantity fields set writes the quantity variant of PISOutr, with vPIS
         // as 0.00 in the full form.
         c.Det[0].Imposto.PIS.CST = TfiscCstPis::pis99;
         c.Det[0].Imposto.PIS.qBCProd = M(2);
         c.Det[0].Imposto.PIS.vAliqProd = M(0.5);
       },
       false,
       {"<PISOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
        "<vPIS>0.00</vPIS></PISOutr>"},
       {}},
      {"PISQtde no formato de dados",
       [](TCFe& c) {
         // In the sale-data form PISQtde leaves out vPIS and writes the unset vAliqProd as 0.0000.
         c.Det[0].Imposto.PIS.CST = TfiscCstPis::pis03;
         c.Det[0].Imposto.PIS.qBCProd = M(2);
       },
       true, {"<PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.0000</vAliqProd></PISQtde>"},
       {"<vPIS>"}},
      {"COFINSST com vCOFINS zero fica sem ele",
       [](TCFe& c) {
         // Unlike PISST in the full coupon, COFINSST with vCOFINS zero omits it.
         c.Det[0].Imposto.COFINSST.vBC = M(10);
         c.Det[0].Imposto.COFINSST.pCOFINS = M(0.03);
       },
       false, {"<COFINSST><vBC>10.00</vBC><pCOFINS>0.0300</pCOFINS></COFINSST>"}, {}},
      {"entrega no formato de dados",
       [](TCFe& c) { c.Entrega.UF = "SP"; }, true,
       {"<entrega><xLgr/><nro/><xBairro/><xMun/><UF>SP</UF></entrega>"}, {}},
      {"obsFisco de 0.08 depois de infAdic",
       [](TCFe& c) {
         // At 0.08 the top-level obsFisco is written after infAdic with xCampo trimmed, and the
         // list under InfAdic is not written.
         c.infCFe.versaoDadosEnt = M(0.08);
         c.obsFisco.New() = {" xC ", "T"};
         c.InfAdic.obsFisco.New() = {"antigo", "T"};
       },
       false, {"<infAdic></infAdic><obsFisco xCampo=\"xC\"><xTexto>T</xTexto></obsFisco></infCFe>"},
       {"antigo"}},
      {"obsFisco so na forma completa",
       [](TCFe& c) { c.InfAdic.obsFisco.New() = {"xC", "T"}; }, true, {"<infAdic></infAdic>"},
       {"obsFisco"}},
      {"atributos escapados",
       [](TCFe& c) { c.Det[0].Prod.obsFiscoDet.New() = {"a\"<&", "T"}; }, true,
       {"<obsFiscoDet xCampoDet=\"a&quot;&lt;&amp;\">"}, {}},
  };
  // Each case starts from a fresh VendaSimples, so changes never carry over between cases.
  for (const CasoEscritor& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCFe c = VendaSimples();
    caso.muda(c);
    TCFeW w(c);
    w.GerarXml(caso.apenas_aplicacao);
    const std::string& xml = w.Gerador().ArquivoFormatoXML();
    for (const std::string& s : caso.contem) EXPECT_THAT(xml, HasSubstr(s));
    for (const std::string& s : caso.nao_contem) EXPECT_THAT(xml, Not(HasSubstr(s)));
    // Also confirms escaping keeps every case parseable.
    EsperaBemFormado(xml);
  }
}

TEST(CFeWTest, AlertasNaoMudamOTexto) {
  TCFe c = VendaSimples();
  // Changing the last digit makes the issuer CNPJ invalid.
  c.ide.CNPJ = "11222333000180";
  c.Entrega.UF = "XX";
  // Eleven extra payments plus the original make twelve, over the maximum of 10.
  for (int i = 0; i < 11; ++i) c.Pagto.New().vMP = M(1);
  // vBC together with qBCProd in PISOutr is the conflict the Q06 alert reports.
  c.Det[0].Imposto.PIS.CST = TfiscCstPis::pis99;
  c.Det[0].Imposto.PIS.vBC = M(1);
  c.Det[0].Imposto.PIS.qBCProd = M(1);
  TCFeW w(c);
  // Any alert makes GerarXml return false.
  EXPECT_FALSE(w.GerarXml(false));
  EXPECT_THAT(
      w.Gerador().ListaDeAlertas(),
      testing::IsSupersetOf(
          {"TAG:<CFe><ide> ID:B11/CNPJ(CNPJ) - Conteúdo inválido.",
           "TAG:<CFe><entrega> ID:G07/UF(Sigla da UF) - Conteúdo inválido [XX].",
           "TAG:<CFe><pgto> ID:WA02/MP(Meio de pagamento) - Número de ocorrências maior que o "
           "máximo permitido - Máximo 10.",
           "TAG:<CFe><det nItem=\"1\"><imposto><PIS><PISOutr> ID:Q06/PISOutr(PIS) - As TAG <vBC> "
           "e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>."}));
  // Alerts never alter the text: the invalid CNPJ is still written as given.
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML(), HasSubstr("<CNPJ>11222333000180</CNPJ>"));

  TCFe muitos = VendaSimples();
  const TDetCollectionItem item = muitos.Det[0];
  // 501 items in all, one over the maximum of 500.
  for (int i = 0; i < 500; ++i) muitos.Det.New() = item;
  TCFeW wm(muitos);
  EXPECT_FALSE(wm.GerarXml(true));
  EXPECT_THAT(wm.Gerador().ListaDeAlertas(),
              testing::Contains("TAG:<CFe> ID:H01/det(Item) - Número de ocorrências maior que o "
                                "máximo permitido - Máximo 500."));

  TCFe iss = CupomCompleto();
  iss.Det[1].Imposto.ISSQN.cMunFG = 3550309;
  iss.Det[1].Imposto.ISSQN.cListServ = "99.99";
  TCFeW wi(iss);
  // With ValidarListaServicos on, the altered cMunFG and cListServ each raise an alert.
  wi.Opcoes().ValidarListaServicos = true;
  wi.GerarXml(false);
  EXPECT_THAT(wi.Gerador().ListaDeAlertas(),
              testing::IsSupersetOf({HasSubstr("ID:U06/cMunFG"), HasSubstr("ID:U07/cListServ")}));
}

TEST(CFeWTest, OpcoesDeAssinaturaENumero) {
  struct Caso {
    TfiscTagAssinatura opcao;
    // The first three choose which signature values are filled; escreve is whether the Signature
    // block is expected.
    bool digest, valor, certificado, escreve;
  };
  // In these rows taSomenteSeAssinada writes only with all three filled, taSomenteParaNaoAssinada
  // writes when all three are empty but not with one filled, and taSempre writes even empty
  // values.
  const Caso casos[] = {
      {TfiscTagAssinatura::taNunca, true, true, true, false},
      {TfiscTagAssinatura::taSempre, false, false, false, true},
      {TfiscTagAssinatura::taSomenteSeAssinada, true, true, true, true},
      {TfiscTagAssinatura::taSomenteSeAssinada, true, true, false, false},
      {TfiscTagAssinatura::taSomenteParaNaoAssinada, false, false, false, true},
      {TfiscTagAssinatura::taSomenteParaNaoAssinada, false, true, false, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(static_cast<int>(caso.opcao));
    TCFe c = VendaSimples();
    // The expected Reference URI is 123, so the writer drops the CFe prefix from the Id.
    c.infCFe.ID = "CFe123";
    c.signature.DigestValue = caso.digest ? "D" : "";
    c.signature.SignatureValue = caso.valor ? "S" : "";
    c.signature.X509Certificate = caso.certificado ? "C" : "";
    TCFeW w(c);
    w.Opcoes().GerarTagAssinatura = caso.opcao;
    w.GerarXml(false);
    EXPECT_EQ(w.Gerador().ArquivoFormatoXML().find("<Signature") != std::string::npos,
              caso.escreve);
    if (caso.escreve) {
      EXPECT_THAT(w.Gerador().ArquivoFormatoXML(), HasSubstr("<Reference URI=\"123\">"));
      EXPECT_THAT(w.Gerador().ArquivoFormatoXML(),
                  HasSubstr(caso.digest ? "<DigestValue>D</DigestValue>"
                                        : "<DigestValue></DigestValue>"));
    }
  }
  TCFe c = CupomCompleto();
  TCFeW w(c);
  // With AjustarTagNro off the street number stays 5 instead of 005.
  w.Opcoes().AjustarTagNro = false;
  w.GerarXml(false);
  EXPECT_THAT(w.Gerador().ArquivoFormatoXML(), HasSubstr("<nro>5</nro>"));
}

TEST(CFeWTest, GerarXmlDoDocumento) {
  TCFe c = VendaSimples();
  // TCFe::GerarXML prepends the XML declaration and keeps the result as XMLOriginal.
  const std::string dados = c.GerarXML(true);
  EXPECT_TRUE(dados.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt"));
  EXPECT_EQ(c.XMLOriginal(), dados);
  EXPECT_EQ(c.GetAsXMLString(), dados);  // the sale-data form stays until cleared

  // After ClearSessao, GetAsXMLString generates the full form; versao reads 0.00 because none was
  // set.
  c.ClearSessao();
  const std::string completo = c.GetAsXMLString();
  EXPECT_THAT(completo, HasSubstr("<infCFe versao=\"0.00\" versaoDadosEnt=\"0.07\""));
  // A second call returns the same text.
  EXPECT_EQ(c.GetAsXMLString(), completo);
  EsperaBemFormado(completo);

  TCFe i = CupomCompleto();
  i.IdentarXML = true;
  // Each level indents by two spaces, with CRLF line ends.
  i.TamanhoIdentacao = 2;
  i.RetirarAcentos = false;
  // With RetirarAcentos off the accented letter is kept, but the arrow is expected as ?.
  i.Dest.xNome = "José →";
  const std::string identado = i.GerarXML(false);
  EXPECT_THAT(identado, HasSubstr("?><CFe>\r\n  <infCFe versao"));
  EXPECT_THAT(identado, HasSubstr("\r\n    <ide>\r\n      <cUF>35</cUF>\r\n"));
  EXPECT_THAT(identado, HasSubstr("<xNome>José ?</xNome>"));
  EXPECT_THAT(identado, HasSubstr("\r\n  </infCFe>\r\n  <Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\r\n    <SignedInfo>"));
  // The indented text ends with a CRLF after the closing root.
  EXPECT_TRUE(identado.ends_with("  </Signature>\r\n</CFe>\r\n"));
  EsperaBemFormado(identado);
}

// The full coupon as it reads back: every value already in the form the
// writer gives it, the layout 0.08 so that both versions agree.
TCFe CupomNormalizado() {
  // Layout 0.08 for both versions, so the top-level obsFisco and CEST are written and read back.
  TCFe c = CupomCompleto();
  c.infCFe.versao = M(0.08);
  c.infCFe.versaoDadosEnt = M(0.08);
  // Each value below is already in its written form, so reading it back compares equal.
  c.Emit.xNome = "Padaria Sao Joao";
  c.Emit.EnderEmit.nro = "005";
  c.Entrega.nro = "012";
  c.Det[0].Prod.CFOP = "5656";
  c.Det[0].Prod.vUnCom = 4.877;
  c.Det[0].Prod.CEST = "0600100";
  // The observation moves to the top-level list, where 0.08 writes it; the old list is emptied.
  c.obsFisco.New() = c.InfAdic.obsFisco[0];
  c.InfAdic.obsFisco.Clear();
  // Reading fills URI from the Reference element, so the expected value carries it.
  c.signature.URI = c.infCFe.ID;
  return c;
}

// Compares section by section so a failure names the part that differs, then checks that
// MesmoConteudo agrees.
void EsperaMesmoConteudo(const TCFe& lido, const TCFe& esperado) {
  EXPECT_EQ(lido.infCFe, esperado.infCFe);
  EXPECT_EQ(lido.ide, esperado.ide);
  EXPECT_EQ(lido.Emit, esperado.Emit);
  EXPECT_EQ(lido.Dest, esperado.Dest);
  EXPECT_EQ(lido.Entrega, esperado.Entrega);
  // ASSERT stops the helper before the loop could index past the shorter list.
  ASSERT_EQ(lido.Det.Count(), esperado.Det.Count());
  for (int i = 0; i < lido.Det.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lido.Det[i].Prod, esperado.Det[i].Prod);
    EXPECT_EQ(lido.Det[i].Imposto, esperado.Det[i].Imposto);
    EXPECT_EQ(lido.Det[i], esperado.Det[i]);
  }
  EXPECT_EQ(lido.Total, esperado.Total);
  EXPECT_EQ(lido.Pagto, esperado.Pagto);
  EXPECT_EQ(lido.InfAdic, esperado.InfAdic);
  EXPECT_EQ(lido.obsFisco, esperado.obsFisco);
  EXPECT_EQ(lido.signature, esperado.signature);
  EXPECT_TRUE(lido.MesmoConteudo(esperado));
}

TEST(CFeWTest, IdaEVoltaDaFormaCompleta) {
  TCFe original = CupomNormalizado();
  const std::string xml = original.GerarXML(false);
  EsperaBemFormado(xml);
  TCFe lido;
  // Reading keeps the original text, so GetAsXMLString returns it unchanged.
  lido.SetXMLString(xml);
  EsperaMesmoConteudo(lido, original);
  EXPECT_EQ(lido.GetAsXMLString(), xml);
  // What was read regenerates the same text.
  EXPECT_EQ(lido.GerarXML(false), xml);

  // Text escaped on the way out reads back as it was.
  TCFe texto = CupomNormalizado();
  // Ampersand, angle brackets and both quote kinds must be escaped on output and unescaped on
  // reading.
  texto.Emit.xNome = "Ana & Filhos <Ltda> \"A\" 'B'";
  texto.Det[0].infAdProd = "1 < 2 & 3 > 2";
  TCFe lido_texto;
  lido_texto.SetXMLString(texto.GerarXML(false));
  EsperaMesmoConteudo(lido_texto, texto);
}

TEST(CFeWTest, IdaEVoltaDaFormaDeDadosDaVenda) {
  TCFe original = VendaSimples();
  original.Dest.CNPJCPF = "52998224725";
  original.Dest.xNome = "Maria";
  original.InfAdic.infCpl = "Obrigado";
  // A Simples Nacional item carries no CST, which reads back empty.
  original.Det[0].Imposto.ICMS.CST = TfiscCSTIcms::cstVazio;
  const std::string xml = original.GerarXML(true);
  EsperaBemFormado(xml);
  TCFe lido;
  lido.SetXMLString(xml);
  EXPECT_EQ(lido.infCFe.versaoDadosEnt, original.infCFe.versaoDadosEnt);
  EXPECT_EQ(lido.ide.CNPJ, original.ide.CNPJ);
  EXPECT_EQ(lido.ide.signAC, original.ide.signAC);
  EXPECT_EQ(lido.ide.numeroCaixa, original.ide.numeroCaixa);
  EXPECT_EQ(lido.Emit.CNPJ, original.Emit.CNPJ);
  // IE reads back without dots, so it is compared with its written form, not the input.
  EXPECT_EQ(lido.Emit.IE, "111111111111");
  EXPECT_EQ(lido.Dest, original.Dest);
  EXPECT_EQ(lido.Det, original.Det);
  EXPECT_EQ(lido.Pagto, original.Pagto);
  EXPECT_EQ(lido.InfAdic, original.InfAdic);
}

TEST(CFeWTest, RegeneraCupomLidoDoDispositivo) {
  TCFe lido;
  // TARVO_TEST_DATA names the directory holding stored coupons.
  lido.SetXMLString(LeArquivo(JuntaCaminho(TARVO_TEST_DATA, "cfe/autorizado.xml")));
  // Keeps accented names as read, as the xNome check below expects.
  lido.RetirarAcentos = false;
  const std::string xml = lido.GerarXML(false);
  EsperaBemFormado(xml);
  EXPECT_THAT(xml, HasSubstr("Id=\"35240512345678000195590001234560000421234567\">"));
  EXPECT_THAT(xml, HasSubstr("<Reference URI=\"35240512345678000195590001234560000421234567\">"));
  EXPECT_THAT(xml, HasSubstr("<xNome>Mercearia São João &amp; Filhos Ltda</xNome>"));
  TCFe relido;
  relido.SetXMLString(xml);
  // The fuel code belongs to the sale data of layout 0.10 on; this coupon's
  // sale data is 0.08, so regenerating it leaves the code out.
  TCFe esperado = lido;
  // ASSERT guards the index used just below.
  ASSERT_EQ(esperado.Det.Count(), 3);
  EXPECT_EQ(esperado.Det[2].Prod.cANP, 320102001);
  esperado.Det[2].Prod.cANP = 0;
  EsperaMesmoConteudo(relido, esperado);
}

TEST(CFeWTest, TextoLidoVoltaByteAByte) {
  // Holds a CRLF after the declaration, an unknown element, a single-quoted attribute and a comma
  // decimal.
  const std::string texto =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFe><infCFe versao=\"0.07\" Id=\"CFe1\">"
      "<ide><nserieSAT>900001234</nserieSAT></ide><desconhecido a='1'>x</desconhecido>"
      "<total><vCFe>1,50</vCFe></total></infCFe></CFe>";
  TCFe c;
  c.SetXMLString(texto);
  // All of these come back byte for byte, because the read text is kept rather than regenerated.
  EXPECT_EQ(c.GetAsXMLString(), texto);
  // The comma decimal is still parsed as 1.5.
  EXPECT_EQ(c.Total.vCFe, M(1.5));
  const std::string pasta = testing::TempDir() + "cfe_w_bytes";
  CriaPasta(pasta);
  const std::string arquivo = JuntaCaminho(pasta, "lido.xml");
  c.SaveToFile(arquivo);
  // SaveToFile also writes the kept text unchanged.
  EXPECT_EQ(LeArquivo(arquivo), texto);
}

TEST(CFeWTest, SaveToFile) {
  const std::string pasta = testing::TempDir() + "cfe_w_save";
  CriaPasta(pasta);
  const std::string arquivo = JuntaCaminho(pasta, "cupom.xml");
  // The file is prefilled with 5000 bytes so the check shows a save replaces a longer file rather
  // than leaving its tail.
  GravaArquivo(arquivo, std::string(5000, 'x'));
  TCFe c;
  // An empty TCFe still saves: the full form is generated, with an empty <dest>.
  EXPECT_TRUE(c.SaveToFile(arquivo));
  // The path saved to is recorded in NomeArquivo.
  EXPECT_EQ(c.NomeArquivo, arquivo);
  const std::string gravado = LeArquivo(arquivo);
  EXPECT_EQ(gravado, c.XMLOriginal());
  EXPECT_TRUE(gravado.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao="));
  EXPECT_THAT(gravado, HasSubstr("<dest></dest>"));
  EsperaBemFormado(gravado);

  // A path under missing directories throws Erro rather than returning false.
  EXPECT_THROW(c.SaveToFile(JuntaCaminho(pasta, "nao/existe/cupom.xml")), Erro);
}

}  // namespace
}  // namespace tarvo::cfe
