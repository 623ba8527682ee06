/*
 * Exercises the reader that fills a TCFe from CF-e XML, through SetXMLString and LoadFromFile.
 * Documento and Item build small documents around only the tags a test needs, and Fixture loads a
 * full authorised coupon. The tests fix how reading overwrites or keeps values already in the
 * object, how decimals with comma or dot are read, which optional tags each layout version reads,
 * and how items and repeated groups keep document order. On an Erro the fields read before the
 * failure stay set while XMLOriginal stays empty. Amounts outside the Currency range read as zero
 * and are listed in AlertasLeitura, which each new read replaces.
 */
#include "cfe/cfe_r.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cfe/cfe.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"
#include "platform/data_hora.h"
#include "platform/erro.h"

namespace tarvo::cfe {
namespace {

using testing::ThrowsMessage;

// FromTexto's result is dereferenced without a check, so this helper is only fed literals that
// parse, such as "9.78".
Currency M(const char* texto) { return *Currency::FromTexto(texto); }

std::string Fixture(const char* nome) {
  // Reads a file from the cfe folder under the test data directory given at build time.
  return LeArquivo(JuntaCaminho(TARVO_TEST_DATA "/cfe", nome));
}

// A minimal CF-e text around the given infCFe content.
std::string Documento(const std::string& atributos, const std::string& conteudo) {
  // atributos goes into the infCFe tag as written, so an empty string yields a document with no Id
  // and no versao attribute.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe " + atributos + ">" + conteudo +
         "</infCFe></CFe>";
}

// aspas picks the quote character around nItem so tests can mix it with the quoting of versao; the
// default prod has only cProd and the imposto group is empty.
std::string Item(const std::string& numero, const std::string& prod = "<cProd>1</cProd>",
                 char aspas = '"') {
  return std::string("<det nItem=") + aspas + numero + aspas + "><prod>" + prod +
         "</prod><imposto></imposto></det>";
}

TEST(CFeRTest, LeCFeAutorizadoCompleto) {
  const std::string xml = Fixture("autorizado.xml");
  TCFe cfe;
  // Preset to a different value to show that reading overwrites it with the fixture's xFant.
  cfe.Emit.xFant = "antes";
  cfe.SetXMLString(xml);

  // XMLOriginal holds the input text exactly as passed to SetXMLString.
  EXPECT_EQ(cfe.XMLOriginal(), xml);
  EXPECT_EQ(cfe.infCFe.ID, "35240512345678000195590001234560000421234567");
  EXPECT_EQ(cfe.infCFe.versao, M("0.08"));
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, M("0.08"));
  EXPECT_EQ(cfe.infCFe.versaoSB, 10000);

  const Tide& ide = cfe.ide;
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cNF, 123456);
  EXPECT_EQ(ide.modelo, 59);
  EXPECT_EQ(ide.nserieSAT, 123456);
  EXPECT_EQ(ide.nCFe, 42);
  // dhEmi is compared through its double valor with a tolerance, since the date and time are
  // combined as a floating value.
  EXPECT_NEAR(ide.dhEmi.valor, EncodeDateTime(2024, 5, 10, 15, 30, 45).valor, 1e-9);
  EXPECT_EQ(ide.cDV, 7);
  EXPECT_EQ(ide.tpAmb, TfiscTipoAmbiente::taHomologacao);
  EXPECT_EQ(ide.CNPJ, "16716114000172");
  EXPECT_EQ(ide.signAC, "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
  // Only the lengths of the QR signature and of SignatureValue are checked, not their content.
  EXPECT_EQ(ide.assinaturaQRCODE.size(), 344u);
  EXPECT_EQ(ide.numeroCaixa, 1);

  EXPECT_EQ(cfe.Emit.CNPJ, "12345678000195");
  EXPECT_EQ(cfe.Emit.xNome, "Mercearia São João & Filhos Ltda");
  EXPECT_EQ(cfe.Emit.xFant, "Mercearia São João");
  // The aggregate lists the address fields in the struct's order, ending with the integer CEP.
  EXPECT_EQ(cfe.Emit.EnderEmit, (TenderEmit{"Rua das Laranjeiras", "120", "Loja 2", "Centro",
                                            "Campinas", 13010000}));
  EXPECT_EQ(cfe.Emit.IE, "111222333444");
  EXPECT_EQ(cfe.Emit.cRegTrib, TfiscRegTrib::RTRegimeNormal);
  EXPECT_EQ(cfe.Emit.cRegTribISSQN, TfiscRegTribISSQN::RTISSNenhum);
  EXPECT_EQ(cfe.Emit.indRatISSQN, TfiscindRatISSQN::irNao);
  EXPECT_EQ(cfe.Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(cfe.Dest.xNome, "Maria da Silva");

  ASSERT_EQ(cfe.Det.Count(), 3);
  const TDetCollectionItem& d1 = cfe.Det[0];
  EXPECT_EQ(d1.nItem, 1);
  EXPECT_EQ(d1.infAdProd, "Validade 20/05/2024");
  EXPECT_EQ(d1.Prod.cProd, "7891000100103");
  EXPECT_EQ(d1.Prod.CEST, "1700700");
  EXPECT_EQ(d1.Prod.CFOP, "5102");
  EXPECT_EQ(d1.Prod.qCom, M("2"));
  EXPECT_DOUBLE_EQ(d1.Prod.vUnCom, 4.89);
  EXPECT_EQ(d1.Prod.vProd, M("9.78"));
  EXPECT_EQ(d1.Prod.vDesc, M("0.78"));
  EXPECT_EQ(d1.Prod.vItem, M("9.00"));
  EXPECT_EQ(d1.Prod.vRatDesc, M("0.10"));
  EXPECT_FALSE(d1.Prod.EhCombustivel);
  ASSERT_EQ(d1.Prod.obsFiscoDet.Count(), 1);
  EXPECT_EQ(d1.Prod.obsFiscoDet[0].xCampoDet, "Cod. Produto ANVISA");
  EXPECT_EQ(d1.Prod.obsFiscoDet[0].xTextoDet, "1234567890123");
  EXPECT_EQ(d1.Imposto.vItem12741, M("1.35"));
  // TICMS holds origin, CST, CSOSN, rate and amount in that order; csosnVazio shows that a
  // normal-regime CST leaves CSOSN empty.
  EXPECT_EQ(d1.Imposto.ICMS, (TICMS{TfiscOrigemMercadoria::oeNacional, TfiscCSTIcms::cst00,
                                    TfiscCSOSNIcms::csosnVazio, M("18"), M("1.62")}));
  EXPECT_EQ(d1.Imposto.PIS.CST, TfiscCstPis::pis01);
  EXPECT_EQ(d1.Imposto.PIS.pPIS, M("0.0165"));
  EXPECT_EQ(d1.Imposto.PIS.vPIS, M("0.15"));
  EXPECT_EQ(d1.Imposto.COFINS.pCOFINS, M("0.076"));
  EXPECT_EQ(d1.Imposto.COFINS.vCOFINS, M("0.68"));

  const TDetCollectionItem& d2 = cfe.Det[1];
  EXPECT_EQ(d2.Prod.vOutro, M("1"));
  EXPECT_EQ(d2.Imposto.ICMS.orig, TfiscOrigemMercadoria::oeEstrangeiraImportacaoDireta);
  EXPECT_EQ(d2.Imposto.ICMS.CST, TfiscCSTIcms::cst60);
  EXPECT_EQ(d2.Imposto.PIS.CST, TfiscCstPis::pis04);
  EXPECT_EQ(d2.Imposto.COFINS.CST, TfiscCstCofins::cof04);
  // An item with no cANP tag leaves the field at zero.
  EXPECT_EQ(d2.Prod.cANP, 0);

  const TDetCollectionItem& d3 = cfe.Det[2];
  EXPECT_TRUE(d3.Prod.EhCombustivel);
  EXPECT_EQ(d3.Prod.indRegra, TfiscindRegra::irTruncamento);
  EXPECT_DOUBLE_EQ(d3.Prod.vUnCom, 5.799);
  EXPECT_EQ(d3.Prod.cANP, 320102001);  // no obsFiscoDet before it
  EXPECT_EQ(d3.Imposto.PIS.CST, TfiscCstPis::pis03);
  EXPECT_EQ(d3.Imposto.PIS.qBCProd, M("10.5"));
  EXPECT_EQ(d3.Imposto.PIS.vAliqProd, M("0.12"));
  // The two empty braces are the fields this item's PISST group does not carry.
  EXPECT_EQ(d3.Imposto.PISST, (TPISST{M("10"), M("0.0165"), {}, {}, M("0.17")}));
  EXPECT_EQ(d3.Imposto.COFINS.CST, TfiscCstCofins::cof99);
  EXPECT_EQ(d3.Imposto.COFINSST, (TCOFINSST{M("10"), M("0.076"), {}, {}, M("0.76")}));

  EXPECT_EQ(cfe.Total.ICMSTot, (TICMSTot{M("1.62"), M("95.57"), M("0.78"), M("1.41"), M("2.51"),
                                         M("0.17"), M("0.76"), M("1")}));
  EXPECT_EQ(cfe.Total.vCFe, M("95.69"));
  EXPECT_EQ(cfe.Total.DescAcrEntr.vDescSubtot, M("0.1"));
  EXPECT_EQ(cfe.Total.vCFeLei12741, M("4.55"));

  ASSERT_EQ(cfe.Pagto.Count(), 2);
  EXPECT_EQ(cfe.Pagto[0].cMP, TfiscCodigoMP::mpDinheiro);
  EXPECT_EQ(cfe.Pagto[1].cMP, TfiscCodigoMP::mpCartaodeCredito);
  EXPECT_EQ(cfe.Pagto[1].vMP, M("50"));
  EXPECT_EQ(cfe.Pagto[1].cAdmC, 5);
  EXPECT_EQ(cfe.Pagto.vTroco, M("4.31"));

  EXPECT_EQ(cfe.InfAdic.infCpl, "Troca somente com cupom. Volte sempre!");
  // The fixture is layout 0.08, so obsFisco is read at document level and the list inside InfAdic
  // stays empty.
  EXPECT_EQ(cfe.InfAdic.obsFisco.Count(), 0);
  ASSERT_EQ(cfe.obsFisco.Count(), 1);
  EXPECT_EQ(cfe.obsFisco[0].xCampo, "xCampo1");
  EXPECT_EQ(cfe.obsFisco[0].xTexto, "Texto do fisco");

  EXPECT_EQ(cfe.signature.URI, "#CFe35240512345678000195590001234560000421234567");
  EXPECT_EQ(cfe.signature.DigestValue, "q0mS3vR0c7n2dB8cJm9oYf2wq8K6Rz1p4Xv5Tt3H1Ew=");
  EXPECT_EQ(cfe.signature.SignatureValue.size(), 344u);
  // Only the opening characters of the certificate are checked.
  EXPECT_EQ(cfe.signature.X509Certificate.substr(0, 8), "MIIGizCC");
}

TEST(CFeRTest, LoadFromFileJuntaLinhasComCRLFEGuardaONome) {
  const std::string pasta = testing::TempDir();
  const std::string arquivo = JuntaCaminho(pasta, "cfe_linhas.xml");
  const std::string xml = Documento("Id=\"CFe1\" versao=\"0.07\"",
                                    "<ide><nserieSAT>1</nserieSAT></ide>\n<dest><xNome>Zé</xNome></dest>");
  // A UTF-8 byte order mark is put in front of the file so the loader has to skip it.
  GravaArquivo(arquivo, "\xEF\xBB\xBF" + xml);
  TCFe cfe;
  EXPECT_TRUE(cfe.LoadFromFile(arquivo));
  // LoadFromFile records the path it read in NomeArquivo.
  EXPECT_EQ(cfe.NomeArquivo, arquivo);
  EXPECT_EQ(cfe.Dest.xNome, "Zé");
  // The mark is gone from XMLOriginal and the file's lines are joined with CRLF, with one more
  // CRLF after the last line.
  EXPECT_EQ(cfe.XMLOriginal(),
            Documento("Id=\"CFe1\" versao=\"0.07\"", "<ide><nserieSAT>1</nserieSAT></ide>\r\n"
                                                     "<dest><xNome>Zé</xNome></dest>") + "\r\n");
  // A missing file raises Erro rather than returning false.
  EXPECT_THROW(cfe.LoadFromFile(JuntaCaminho(pasta, "nao_existe.xml")), Erro);
}

TEST(CFeRTest, TextoSemDeclaracaoUtf8ELidoNaPaginaDeCodigo) {
  TCFe cfe;
  // Text with no XML declaration is read as the platform code page, so the converted accented name
  // comes back as the same UTF-8 text.
  cfe.SetXMLString(Utf8ParaAnsi("<CFe><infCFe><dest><xNome>João</xNome></dest></infCFe></CFe>"));
  EXPECT_EQ(cfe.Dest.xNome, "João");
  // Declared UTF-8 but written in the code page: read through the code page.
  cfe.SetXMLString(Utf8ParaAnsi(Documento("", "<dest><xNome>Conceição</xNome></dest>")));
  EXPECT_EQ(cfe.Dest.xNome, "Conceição");
}

TEST(CFeRTest, IdPerdeOPrefixoCFeEmQualquerCaixa) {
  for (const char* id : {"CFe35240512345678000195590001234560000421234567",
                         "cfe35240512345678000195590001234560000421234567"}) {
    SCOPED_TRACE(id);
    TCFe cfe;
    // The Id attribute loses a leading "CFe" whether it is written in upper or lower case.
    cfe.SetXMLString(Documento(std::string("Id=\"") + id + "\"", ""));
    EXPECT_EQ(cfe.infCFe.ID, "35240512345678000195590001234560000421234567");
  }
}

TEST(CFeRTest, VersoesAusentesOuIlegiveisMantemOValor) {
  TCFe cfe;
  cfe.infCFe.versao = M("0.07");
  cfe.infCFe.versaoSB = 5;
  cfe.infCFe.versaoDadosEnt = M("0.07");
  // Text that is not a number leaves versao and versaoSB unchanged, and a missing versaoDadosEnt
  // keeps its old value too.
  cfe.SetXMLString(Documento("versao=\"x\" versaoSB=\"1a\"", ""));
  EXPECT_EQ(cfe.infCFe.versao, M("0.07"));
  EXPECT_EQ(cfe.infCFe.versaoSB, 5);
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, M("0.07"));
  // A comma decimal separator is accepted, so "0,08" reads as 0.08.
  cfe.SetXMLString(Documento("versaoDadosEnt=\"0.09\" versao=\"0,08\"", ""));
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, M("0.09"));
  EXPECT_EQ(cfe.infCFe.versao, M("0.08"));
}

TEST(CFeRTest, AspasDoNumeroDoItem) {
  // Apostrophes on both versao and the items read normally.
  TCFe cfe;
  // versao and nItem both use apostrophes here, and the item reads normally.
  cfe.SetXMLString(Documento("versao='0.08'", Item("1", "<cProd>A</cProd>", '\'') + "<total/>"));
  ASSERT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Det[0].Prod.cProd, "A");

  // versao in double quotes, items in apostrophes: the number reads empty.
  TCFe outro;
  const std::string xml = Documento("versao=\"0.08\"", Item("1", "<cProd>A</cProd>", '\''));
  // The mismatched quotes make nItem read as empty text, which fails integer conversion with this
  // message.
  EXPECT_THAT([&] { outro.SetXMLString(xml); }, ThrowsMessage<Erro>("'' não é um valor inteiro válido"));
  // After the failed read XMLOriginal is empty rather than holding the rejected text.
  EXPECT_EQ(outro.XMLOriginal(), "");
  EXPECT_THAT([&] { outro.SetXMLString(Documento("", Item("x1"))); },
              ThrowsMessage<Erro>("'x1' não é um valor inteiro válido"));
}

TEST(CFeRTest, ItensNaOrdemDoDocumentoComSeusNumeros) {
  TCFe cfe;
  // Items are stored in the order they appear, not sorted by nItem: 1, 3, 2 stays 1, 3, 2.
  cfe.SetXMLString(Documento("versao=\"0.07\"",
                             Item("1", "<cProd>um</cProd>") + Item("3", "<cProd>tres</cProd>") +
                                 Item("2", "<cProd>dois</cProd>") + "<total><vCFe>1.00</vCFe></total>"));
  ASSERT_EQ(cfe.Det.Count(), 3);
  EXPECT_EQ(cfe.Det[0].nItem, 1);
  EXPECT_EQ(cfe.Det[1].nItem, 3);
  EXPECT_EQ(cfe.Det[1].Prod.cProd, "tres");
  EXPECT_EQ(cfe.Det[2].nItem, 2);
  EXPECT_EQ(cfe.Det[2].Prod.cProd, "dois");
  EXPECT_EQ(cfe.Total.vCFe, M("1"));
}

TEST(CFeRTest, ItemComZerosANumeroOuSemTotalNaoSePerde) {
  TCFe cfe;
  // The group is looked up by the number as written, so "01" finds its item.
  cfe.SetXMLString(Documento("", Item("01", "<cProd>A</cProd>")));
  ASSERT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Det[0].nItem, 1);
  EXPECT_EQ(cfe.Det[0].Prod.cProd, "A");
  // Without a total group the items still run to the end of the document.
  TCFe sem_total;
  sem_total.SetXMLString(Documento("", Item("1") + Item("2")));
  EXPECT_EQ(sem_total.Det.Count(), 2);
}

TEST(CFeRTest, ObservacoesDoItemEmOrdemECodigoANPDepois) {
  TCFe cfe;
  // Two obsFiscoDet groups come before cANP, and cANP is still read after them.
  cfe.SetXMLString(Documento(
      "", Item("1",
               "<obsFiscoDet xCampoDet=\"a\"><xTextoDet>1</xTextoDet></obsFiscoDet>"
               "<obsFiscoDet xCampoDet=\"b\"><xTextoDet>2</xTextoDet></obsFiscoDet><cANP>210203001</cANP>")));
  const TProd& prod = cfe.Det[0].Prod;
  ASSERT_EQ(prod.obsFiscoDet.Count(), 2);
  EXPECT_EQ(prod.obsFiscoDet[0], (TobsFiscoDetCollectionItem{"a", "1"}));
  EXPECT_EQ(prod.obsFiscoDet[1], (TobsFiscoDetCollectionItem{"b", "2"}));
  EXPECT_EQ(prod.cANP, 210203001);
}

TEST(CFeRTest, ObsFiscoPelaVersaoDoDocumento) {
  const std::string obs =
      "<obsFisco xCampo=\"c1\"><xTexto>t1</xTexto></obsFisco>"
      "<obsFisco xCampo=\"c2\"><xTexto>t2</xTexto></obsFisco>";
  TCFe antigo;
  // Under layout 0.07 the observations inside infAdic fill both InfAdic.obsFisco and the
  // document-level obsFisco, in order.
  antigo.SetXMLString(Documento("versao=\"0.07\"", "<infAdic><infCpl>x</infCpl>" + obs + "</infAdic>"));
  ASSERT_EQ(antigo.InfAdic.obsFisco.Count(), 2);
  ASSERT_EQ(antigo.obsFisco.Count(), 2);
  EXPECT_EQ(antigo.InfAdic.obsFisco[1], (TobsFiscoCollectionItem{"c2", "t2"}));
  EXPECT_EQ(antigo.obsFisco[0], (TobsFiscoCollectionItem{"c1", "t1"}));

  TCFe novo;
  // Under layout 0.08 the observations sit after infAdic and fill only the document-level list.
  novo.SetXMLString(Documento("versao=\"0.08\"", "<infAdic><infCpl>x</infCpl></infAdic>" + obs));
  EXPECT_EQ(novo.InfAdic.obsFisco.Count(), 0);
  ASSERT_EQ(novo.obsFisco.Count(), 2);
  EXPECT_EQ(novo.obsFisco[1], (TobsFiscoCollectionItem{"c2", "t2"}));
}

TEST(CFeRTest, DecimaisTotaisECamposOpcionaisPorVersao) {
  TCFe cfe;
  // Layout 0.07 with comma decimals: "1,50" reads as 1.5 and "1.234,56", with a dot thousands
  // separator, as 1234.56.
  cfe.SetXMLString(Documento(
      "versao=\"0.07\"",
      Item("1", "<CEST>1234567</CEST><qCom>1,50</qCom><vUnCom>1.234,56</vUnCom><vDesc></vDesc>") +
          "<total><ISSQNtot><vBC>2</vBC><vPIS>1.00</vPIS><vPISST>0.50</vPISST><vCOFINS>3</vCOFINS>"
          "<vCOFINSST>0.25</vCOFINSST></ISSQNtot></total>"
          "<pgto><MP><cMP>14</cMP><vMP>1</vMP><cAut>123</cAut></MP></pgto>"));
  const TProd& prod = cfe.Det[0].Prod;
  // An empty vDesc tag reads as a zero Currency rather than failing.
  EXPECT_EQ(prod.CEST, "");  // only from layout 0.08 on
  EXPECT_EQ(prod.qCom, M("1.5"));
  EXPECT_DOUBLE_EQ(prod.vUnCom, 1234.56);
  EXPECT_EQ(prod.vDesc, Currency());
  // The aggregate follows the struct's field order, not the tag order; the empty braces are a
  // total this document does not carry.
  EXPECT_EQ(cfe.Total.ISSQNtot, (TISSQNtot{M("2"), {}, M("1"), M("3"), M("0.5"), M("0.25")}));
  // Under layout 0.07, cMP 14 reads as mpDinheiro.
  EXPECT_EQ(cfe.Pagto[0].cMP, TfiscCodigoMP::mpDinheiro);
  EXPECT_EQ(cfe.Pagto[0].cAut, "");  // only from layout 0.09 on
}

TEST(CFeRTest, ImpostoDeServicoECodigosVazios) {
  TCFe cfe;
  // The ICMSSN102 group carries an empty Orig and no CST, only a CSOSN.
  cfe.SetXMLString(Documento(
      "", "<det nItem=\"1\"><prod/><imposto><ISSQN><vDeducISSQN>1</vDeducISSQN><vBC>10</vBC>"
          "<vAliq>5.00</vAliq><vISSQN>0.50</vISSQN><cMunFG>3509502</cMunFG><cListServ>01.01</cListServ>"
          "<cServTribMun>12345678901234567890</cServTribMun><cNatOp>01</cNatOp><indIncFisc>2</indIncFisc>"
          "</ISSQN><ICMS><ICMSSN102><Orig></Orig><CSOSN>500</CSOSN></ICMSSN102></ICMS></imposto></det>"));
  const TImposto& imposto = cfe.Det[0].Imposto;
  EXPECT_EQ(imposto.ISSQN, (TISSQN{M("1"), M("10"), M("5"), M("0.5"), 3509502, "01.01",
                                   "12345678901234567890", 1, TfiscindIncentivo::iiNao}));
  // An empty Orig tag and the missing CST give the enumerations' empty values.
  EXPECT_EQ(imposto.ICMS.orig, TfiscOrigemMercadoria::oeVazio);
  EXPECT_EQ(imposto.ICMS.CST, TfiscCSTIcms::cstVazio);
  EXPECT_EQ(imposto.ICMS.CSOSN, TfiscCSOSNIcms::csosn500);
}

TEST(CFeRTest, DestinatarioAutoFechadoFicaComoEstava) {
  TCFe cfe;
  cfe.Dest.xNome = "anterior";
  std::string xml = Fixture("autorizado.xml");
  const std::size_t p = xml.find("<dest>");
  // Swaps the whole dest group of the fixture for a self-closing tag.
  xml.replace(p, xml.find("</dest>") + 7 - p, "<dest/>");
  cfe.SetXMLString(xml);
  EXPECT_EQ(cfe.Dest, TDest());  // cleared with the whole document, not read
}

// The document as the device component prepares it before a sale.
TCFe DocumentoPreparado() {
  TCFe cfe;
  cfe.ide.CNPJ = "16716114000172";
  cfe.ide.tpAmb = TfiscTipoAmbiente::taHomologacao;
  cfe.ide.numeroCaixa = 3;
  cfe.ide.modelo = 59;
  cfe.Emit.CNPJ = "12345678000195";
  cfe.Emit.xNome = "Loja";
  cfe.Emit.IE = "111222333444";
  cfe.Emit.cRegTrib = TfiscRegTrib::RTRegimeNormal;
  cfe.Emit.cRegTribISSQN = TfiscRegTribISSQN::RTISSMEI;
  cfe.infCFe.versaoDadosEnt = M("0.08");
  // A preset item with an unusual number, to show whether reading keeps or replaces the existing
  // list.
  cfe.Det.New().nItem = 99;
  return cfe;
}

TEST(CFeRTest, DadosDeVendaSobreDocumentoPreparado) {
  TCFe cfe = DocumentoPreparado();
  // Sale data in layout 0.07 read over the prepared document, which was built as 0.08.
  cfe.SetXMLString(Documento(
      "versaoDadosEnt=\"0.07\"",
      "<ide><CNPJ>11111111000191</CNPJ><signAC>ASSINATURA</signAC><numeroCaixa>002</numeroCaixa></ide>"
      "<emit><CNPJ>22222222000191</CNPJ><IE></IE><indRatISSQN>N</indRatISSQN></emit><dest/>" +
          Item("1", "<cProd>P1</cProd>") + Item("2", "<cProd>P2</cProd>") +
          "<total><vCFeLei12741>0.00</vCFeLei12741></total><pgto><MP><cMP>01</cMP><vMP>10.00</vMP></MP></pgto>"));
  EXPECT_EQ(cfe.infCFe.versaoDadosEnt, M("0.07"));
  EXPECT_EQ(cfe.ide.CNPJ, "11111111000191");
  // numeroCaixa "002" reads as the integer 2.
  EXPECT_EQ(cfe.ide.numeroCaixa, 2);
  EXPECT_EQ(cfe.ide.modelo, 0);  // the sale data's ide has no mod
  // tpAmb ends as taProducao although a new TCFe starts in taHomologacao.
  EXPECT_EQ(cfe.ide.tpAmb, TfiscTipoAmbiente::taProducao);
  EXPECT_EQ(cfe.Emit.CNPJ, "22222222000191");
  // xNome is absent from the sale data, so the prepared value stays.
  EXPECT_EQ(cfe.Emit.xNome, "Loja");
  // An empty IE tag leaves the prepared value instead of clearing it.
  EXPECT_EQ(cfe.Emit.IE, "111222333444");
  EXPECT_EQ(cfe.Emit.cRegTrib, TfiscRegTrib::RTRegimeNormal);
  EXPECT_EQ(cfe.Emit.cRegTribISSQN, TfiscRegTribISSQN::RTISSMEI);
  EXPECT_EQ(cfe.Emit.indRatISSQN, TfiscindRatISSQN::irNao);
  ASSERT_EQ(cfe.Det.Count(), 3);
  // The prepared item stays first and the read items are appended after it.
  EXPECT_EQ(cfe.Det[0].nItem, 99);
  EXPECT_EQ(cfe.Det[1].Prod.cProd, "P1");
  EXPECT_EQ(cfe.Det[2].Prod.cProd, "P2");
  ASSERT_EQ(cfe.Pagto.Count(), 1);
  EXPECT_EQ(cfe.Pagto[0].vMP, M("10"));
}

TEST(CFeRTest, DataInvalidaInterrompeComOsCamposJaLidos) {
  TCFe cfe;
  const std::string xml =
      Documento("Id=\"CFe9\"", "<ide><nserieSAT>5</nserieSAT><nCFe>7</nCFe><dEmi>20241301</dEmi></ide>");
  EXPECT_THAT([&] { cfe.SetXMLString(xml); },
              ThrowsMessage<Erro>("Tag <dEmi> com data ou hora inválida: '20241301'"));
  // Fields read before the bad date stay set, with the "CFe" prefix removed from the Id.
  EXPECT_EQ(cfe.infCFe.ID, "9");
  EXPECT_EQ(cfe.ide.nCFe, 7);
  EXPECT_EQ(cfe.XMLOriginal(), "");
}

// Amounts too big for the currency read as 0, and the read says so.
TEST(CFeRTest, ValorForaDaFaixaLidoComoZeroComAlerta) {
  TCFe cfe;
  // The vProd value and 1e20 are both beyond what Currency can hold.
  cfe.SetXMLString(Documento("versao=\"0.08\"",
                             Item("1", "<vProd>99999999999999999.99</vProd><vItem>5.00</vItem>") +
                                 "<total><vCFe>1e20</vCFe></total>"));
  ASSERT_EQ(cfe.Det.Count(), 1);
  EXPECT_EQ(cfe.Det[0].Prod.vProd, Currency());
  // A neighbouring amount in the same item still reads normally.
  EXPECT_EQ(cfe.Det[0].Prod.vItem, M("5"));
  EXPECT_EQ(cfe.Total.vCFe, Currency());
  // One alert per out-of-range tag, in reading order, each quoting the raw text.
  EXPECT_THAT(cfe.AlertasLeitura(),
              testing::ElementsAre(
                  "Tag <vProd> com valor fora da faixa de moeda, lido como 0: '99999999999999999.99'",
                  "Tag <vCFe> com valor fora da faixa de moeda, lido como 0: '1e20'"));
  // A new read replaces them.
  cfe.SetXMLString(Documento("versao=\"0.08\"", "<total><vCFe>1</vCFe></total>"));
  EXPECT_TRUE(cfe.AlertasLeitura().empty());
}

// Repeated groups are walked in document order, each found once: every
// payment, observation and item observation of a long list, in order.
TEST(CFeRTest, GruposRepetidosLidosEmOrdem) {
  std::string pagamentos;
  std::string observacoes;
  std::string do_item;
  // 2000 entries of each kind make a long list for every repeated group.
  for (int i = 1; i <= 2000; ++i) {
    pagamentos += "<MP><cMP>01</cMP><vMP>" + std::to_string(i) + ".00</vMP></MP>";
    observacoes += "<obsFisco xCampo=\"c" + std::to_string(i) + "\"><xTexto>t</xTexto></obsFisco>";
    do_item += "<obsFiscoDet xCampoDet=\"d" + std::to_string(i) + "\"><xTextoDet>x</xTextoDet></obsFiscoDet>";
  }
  TCFe cfe;
  cfe.SetXMLString(Documento("versao=\"0.08\"", Item("1", "<cProd>1</cProd>" + do_item) +
                                                    "<total/><pgto>" + pagamentos +
                                                    "</pgto><infAdic/>" + observacoes));
  ASSERT_EQ(cfe.Pagto.Count(), 2000);
  ASSERT_EQ(cfe.obsFisco.Count(), 2000);
  ASSERT_EQ(cfe.Det.Count(), 1);
  ASSERT_EQ(cfe.Det[0].Prod.obsFiscoDet.Count(), 2000);
  for (int i = 0; i < 2000; ++i) {
    // Each whole unit is 10000 Currency units: i = 0 gives 10000, matching the first payment
    // "1.00".
    ASSERT_EQ(cfe.Pagto[i].vMP, Currency::FromUnidades((i + 1) * 10000LL));
    ASSERT_EQ(cfe.obsFisco[i].xCampo, "c" + std::to_string(i + 1));
    ASSERT_EQ(cfe.Det[0].Prod.obsFiscoDet[i].xCampoDet, "d" + std::to_string(i + 1));
  }
}

TEST(CFeRTest, QuinhentosItensSaoLidosUmAUm) {
  std::string itens;
  // 500 items numbered 1 to 500, each with its number as cProd.
  for (int i = 1; i <= 500; ++i) itens += Item(std::to_string(i), "<cProd>" + std::to_string(i) + "</cProd>");
  TCFe cfe;
  cfe.SetXMLString(Documento("versao=\"0.08\"", itens + "<total><vCFe>5</vCFe></total>"));
  ASSERT_EQ(cfe.Det.Count(), 500);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(cfe.Det[i].nItem, i + 1);
    ASSERT_EQ(cfe.Det[i].Prod.cProd, std::to_string(i + 1));
  }
  EXPECT_EQ(cfe.Total.vCFe, M("5"));
}

}  // namespace
}  // namespace tarvo::cfe

namespace tarvo::cfe {
namespace {

// Every cut of a real coupon either reads or raises the reader's own error.
TEST(CFeRTest, TextoCortadoEmQualquerPontoNuncaDerruba) {
  const std::string xml = Fixture("autorizado.xml");
  // Every third length from 0 up to the full text, so both the empty and the complete text are
  // tried.
  for (std::size_t n = 0; n <= xml.size(); n += 3) {
    SCOPED_TRACE(n);
    TCFe cfe;
    try {
      // Any exception other than Erro escapes the catch and fails the test.
      cfe.SetXMLString(xml.substr(0, n));
    } catch (const Erro&) {
      // A read that raises leaves no original text behind.
      EXPECT_EQ(cfe.XMLOriginal(), "");
    }
  }
}

}  // namespace
}  // namespace tarvo::cfe
