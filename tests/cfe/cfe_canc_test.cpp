/*
 * Tests the cancellation document TCFeCanc: the XML it writes in its authorised and request forms,
 * element-by-element writing rules, the writer's alerts, reading texts back in several encodings
 * and forms, clearing, the batch collection, and loading and saving files. Each test starts from a
 * fresh document, built by Cancelamento() or read from fixtures under TARVO_TEST_DATA/cfe.
 * Generated text is checked by exact comparison or substring match, and parsed with pugixml to
 * prove it is well formed.
 */
#include "cfe/cfe_canc.h"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "cfe/cfe_canc_r.h"
#include "cfe/cfe_canc_w.h"
#include "platform/arquivos.h"

namespace tarvo::cfe {
namespace {

using testing::HasSubstr;
using testing::Not;

// Used as the document ID, and expected at the start of the saved file's name.
constexpr char kChave[] = "35240561099008000141599000012340001234567000";
// The sale key the cancellation refers to, written as chCanc.
constexpr char kChaveVenda[] = "CFe35240561099008000141599000012340000981234565";
// The XML declaration expected at the start of every generated text.
constexpr char kDeclaracao[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Fixture(std::string_view nome) {
  return LeArquivo(JuntaCaminho(TARVO_TEST_DATA, JuntaCaminho("cfe", nome)));
}

// On a parse failure the message gives pugixml's description, the offset and the whole text.
void EsperaBemFormado(const std::string& xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
  EXPECT_TRUE(r) << r.description() << " at " << r.offset << ": " << xml;
}

// An authorised cancellation filled field by field.
TCFeCanc Cancelamento() {
  // The values are chosen so that formatting rules show in the output: nCFe 124 and numeroCaixa 1
  // are padded, the IE and CPF carry punctuation to be stripped, and the two dhEmi values differ
  // by one second so each can be told apart.
  TCFeCanc c;
  c.infCFe.versao = 0.08;
  c.infCFe.ID = kChave;
  c.infCFe.chCanc = kChaveVenda;
  c.infCFe.dhEmi = EncodeDateTime(2024, 5, 10, 10, 15, 0);
  c.ide.cUF = 35;
  c.ide.cNF = 654321;
  c.ide.modelo = 59;
  c.ide.nserieSAT = 900001234;
  c.ide.nCFe = 124;
  c.ide.dhEmi = EncodeDateTime(2024, 5, 10, 10, 15, 1);
  c.ide.CNPJ = "11222333000181";
  c.ide.signAC = "SIG";
  c.ide.assinaturaQRCODE = "QR";
  c.ide.numeroCaixa = 1;
  c.Emit.CNPJ = "61099008000141";
  c.Emit.xNome = "Padaria";
  c.Emit.EnderEmit = {"Rua", "5", "", "Centro", "Sao Paulo", 1310100};
  c.Emit.IE = "111.111.111.111";
  c.Dest.CNPJCPF = "529.982.247-25";
  c.Total.vCFe = Currency::FromDouble(31.5);
  c.InfAdic.obsFisco.New() = {"xCampo1", "Texto 1"};
  return c;
}

TEST(CFeCancTest, FormaAutorizada) {
  TCFeCanc c = Cancelamento();
  // Worked forms: vCFe 31.5 becomes 31.50, CEP 1310100 is padded to 8 digits, nro "5" becomes 005,
  // and the empty third address field writes no element. The version and Id attributes are
  // separated by two spaces.
  EXPECT_EQ(c.GerarXML(false),
            std::string(kDeclaracao) +
                "<CFeCanc><infCFe versao=\"0.08\"  Id=\"" + kChave + "\"  chCanc=\"" + kChaveVenda +
                "\"><dEmi>20240510</dEmi><hEmi>101500</hEmi>"
                "<ide><cUF>35</cUF><cNF>654321</cNF><mod>59</mod><nserieSAT>900001234</nserieSAT>"
                "<nCFe>000124</nCFe><dEmi>20240510</dEmi><hEmi>101501</hEmi><cDV>0</cDV>"
                "<CNPJ>11222333000181</CNPJ><signAC>SIG</signAC>"
                "<assinaturaQRCODE>QR</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide>"
                "<emit><CNPJ>61099008000141</CNPJ><xNome>Padaria</xNome>"
                "<enderEmit><xLgr>Rua</xLgr><nro>005</nro><xBairro>Centro</xBairro>"
                "<xMun>Sao Paulo</xMun><CEP>01310100</CEP></enderEmit><IE>111111111111</IE></emit>"
                "<dest><CPF>52998224725</CPF></dest><total><vCFe>31.50</vCFe></total>"
                "<infAdic><obsFisco xCampo=\"xCampo1\"><xTexto>Texto 1</xTexto></obsFisco></infAdic>"
                "</infCFe></CFeCanc>");
  // Generating keeps the text it produced, so the original and the current text agree.
  EXPECT_EQ(c.XMLOriginal(), c.GetAsXMLString());
  EsperaBemFormado(c.XMLOriginal());
  EXPECT_EQ(TCFeCancW(c).ObterNomeArquivo(), std::string(kChave) + "-can-cfe.xml");
}

TEST(CFeCancTest, FormaDePedido) {
  TCFeCanc c = Cancelamento();
  // The request form keeps only chCanc and ide's CNPJ, signAC and numeroCaixa; emit, dest, total
  // and infAdic are written empty even though obsFisco has an item.
  EXPECT_EQ(c.GerarXML(true),
            std::string(kDeclaracao) + "<CFeCanc><infCFe chCanc=\"" + kChaveVenda +
                "\"><ide><CNPJ>11222333000181</CNPJ><signAC>SIG</signAC>"
                "<numeroCaixa>001</numeroCaixa></ide><emit></emit><dest></dest><total></total>"
                "<infAdic></infAdic></infCFe></CFeCanc>");
  // The sale-data form is what the document answers until it is cleared.
  EXPECT_EQ(c.GetAsXMLString(), c.XMLOriginal());

  // Layouts before 0.07 carry the buyer in the request.
  c.infCFe.versao = 0;
  // With no obsFisco items the infAdic element is left out entirely, so total closes straight into
  // infCFe.
  c.InfAdic.obsFisco.Clear();
  EXPECT_THAT(c.GerarXML(true), HasSubstr("<emit></emit><dest><CPF>52998224725</CPF></dest>"
                                          "<total></total></infCFe></CFeCanc>"));

  // Indented output puts CR LF after each line and three more spaces for each nesting level; the
  // request is still version 0, so the buyer's CPF stays.
  c.IdentarXML = true;
  EXPECT_EQ(c.GerarXML(true), std::string(kDeclaracao) +
                                  "\r\n<CFeCanc>\r\n"
                                  "   <infCFe chCanc=\"" + kChaveVenda + "\">\r\n"
                                  "      <ide>\r\n"
                                  "         <CNPJ>11222333000181</CNPJ>\r\n"
                                  "         <signAC>SIG</signAC>\r\n"
                                  "         <numeroCaixa>001</numeroCaixa>\r\n"
                                  "      </ide>\r\n"
                                  "      <emit>\r\n      </emit>\r\n"
                                  "      <dest>\r\n         <CPF>52998224725</CPF>\r\n      </dest>\r\n"
                                  "      <total>\r\n      </total>\r\n"
                                  "   </infCFe>\r\n</CFeCanc>\r\n");
}

TEST(CFeCancTest, RegrasDosElementos) {
  struct Caso {
    const char* nome;
    std::function<void(TCFeCanc&)> muda;
    std::vector<std::string> contem;
    std::vector<std::string> nao_contem;
  };
  const Caso casos[] = {
      {"hEmi zero fora do ide", [](TCFeCanc& c) { c.ide.dhEmi = EncodeDate(2024, 5, 10); },
       {"<dEmi>20240510</dEmi><cDV>"}, {"<hEmi>000000"}},
      {"dEmi zero vazio", [](TCFeCanc& c) { c.ide.dhEmi = TDateTime(); },
       {"<nCFe>000124</nCFe><dEmi/><cDV>0</cDV>"}, {}},
      {"cNF e nCFe com seis digitos",
       [](TCFeCanc& c) {
         // cNF 7 is padded to six digits, and nCFe 1234567 is cut to its first six digits.
         c.ide.cNF = 7;
         c.ide.nCFe = 1234567;
       },
       {"<cNF>000007</cNF>", "<nCFe>123456</nCFe>"}, {}},
      {"numero 05", [](TCFeCanc& c) { c.Emit.EnderEmit.nro = "05"; }, {"<nro>005</nro>"}, {}},
      {"numero 12A", [](TCFeCanc& c) { c.Emit.EnderEmit.nro = " 12A "; }, {"<nro>12A</nro>"}, {}},
      {"numero S/N", [](TCFeCanc& c) { c.Emit.EnderEmit.nro = "S/N"; }, {"<nro>S/N</nro>"}, {}},
      {"IE com pontos", [](TCFeCanc& c) { c.Emit.IE = "123.456.789"; }, {"<IE>123456789</IE>"},
       {}},
      {"campos vazios obrigatorios",
       [](TCFeCanc& c) {
         // With an empty emitter the required elements are still written: CNPJ and CEP as zeros,
         // texts self-closed, and IE as an empty open-and-close pair.
         c.Emit = {};
         c.ide.assinaturaQRCODE.clear();
       },
       {"<assinaturaQRCODE/>", "<emit><CNPJ>00000000000000</CNPJ><xNome/><enderEmit><xLgr/><nro/>"
        "<xBairro/><xMun/><CEP>00000000</CEP></enderEmit><IE></IE></emit>"},
       {}},
      {"observacao de layout antigo",
       [](TCFeCanc& c) {
         // Under layout 0.07 the obsFisco field name is trimmed and its ampersand escaped.
         c.infCFe.versao = 0.07;
         c.InfAdic.obsFisco[0].xCampo = " a&b ";
       },
       {"<obsFisco xCampo=\"a&amp;b\">"}, {}},
      {"so DigestValue nao assina", [](TCFeCanc& c) { c.signature.DigestValue = "D"; }, {},
       {"<Signature"}},
      {"assinatura completa",
       [](TCFeCanc& c) {
         // With all three values present the Signature follows infCFe; with ID given the "CFe"
         // prefix, the Reference URI carries the key without it.
         c.signature.DigestValue = "D";
         c.signature.SignatureValue = "S";
         c.signature.X509Certificate = "C";
         c.infCFe.ID = std::string("CFe") + kChave;
       },
       {std::string("</infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"),
        std::string("<Reference URI=\"") + kChave + "\">",
        "<X509Certificate>C</X509Certificate></X509Data></KeyInfo></Signature></CFeCanc>"},
       {}},
  };
  // Each case starts from a fresh document, so no change carries into the next case; SCOPED_TRACE
  // names the failing one.
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    TCFeCanc c = Cancelamento();
    caso.muda(c);
    const std::string xml = c.GerarXML(false);
    for (const std::string& s : caso.contem) EXPECT_THAT(xml, HasSubstr(s));
    for (const std::string& s : caso.nao_contem) EXPECT_THAT(xml, Not(HasSubstr(s)));
    EsperaBemFormado(xml);
  }
}

TEST(CFeCancTest, AlertasDoEscritor) {
  TCFeCanc c = Cancelamento();
  // A state code the writer refuses, one extra obsFisco beyond the first for a total of 11, an
  // over-long first field name, and empty names on the added items each raise one of the expected
  // alerts.
  c.ide.cUF = 36;
  for (int i = 0; i < 10; ++i) c.InfAdic.obsFisco.New() = {"", "T"};
  c.InfAdic.obsFisco[0].xCampo = std::string(21, 'x');
  TCFeCancW w(c);
  // Alerts make GerarXml report failure, and they stay readable from the generator afterwards.
  EXPECT_FALSE(w.GerarXml(false));
  EXPECT_THAT(w.Gerador().ListaDeAlertas(),
              testing::IsSupersetOf({HasSubstr("ID:B02/cUF"),
                                     HasSubstr("Máximo 10"),
                                     HasSubstr("ID:ZA02/xCampo(Identificação do campo) - Tamanho "
                                               "maior que o máximo permitido"),
                                     HasSubstr("ID:ZA02/xCampo(Identificação do campo) - Nenhum "
                                               "valor informado")}));

  // A complete cancellation with the real lengths of its signatures
  // passes without alerts.
  TCFeCanc ok = Cancelamento();
  ok.ide.signAC = std::string(344, 'A');
  ok.ide.assinaturaQRCODE = std::string(441, 'Q');
  TCFeCancW wok(ok);
  EXPECT_TRUE(wok.GerarXml(false)) << testing::PrintToString(wok.Gerador().ListaDeAlertas());
}

// NomeArquivo is set beforehand to show that SetXMLString clears it.
TEST(CFeCancTest, LeFormaAutorizadaDoDispositivo) {
  const std::string texto = Fixture("canc_autorizado.xml");
  TCFeCanc c;
  c.NomeArquivo = "antigo.xml";
  c.SetXMLString(texto);
  EXPECT_EQ(c.infCFe.ID, kChave);
  EXPECT_DOUBLE_EQ(c.infCFe.versao, 0.08);
  EXPECT_EQ(c.infCFe.chCanc, kChaveVenda);
  EXPECT_EQ(c.infCFe.dhEmi, EncodeDateTime(2024, 5, 10, 10, 15, 0));
  EXPECT_EQ(c.ide.cUF, 35);
  EXPECT_EQ(c.ide.cNF, 654321);
  EXPECT_EQ(c.ide.modelo, 59);
  EXPECT_EQ(c.ide.nserieSAT, 900001234);
  EXPECT_EQ(c.ide.nCFe, 124);
  EXPECT_EQ(c.ide.dhEmi, EncodeDateTime(2024, 5, 10, 10, 15, 1));
  EXPECT_EQ(c.ide.CNPJ, "11222333000181");
  EXPECT_EQ(c.ide.signAC, std::string(344, 'A'));
  EXPECT_EQ(c.ide.assinaturaQRCODE, std::string(441, 'Q'));
  EXPECT_EQ(c.ide.numeroCaixa, 1);
  EXPECT_EQ(c.Emit.CNPJ, "61099008000141");
  // The fixture's escaped ampersand and accented letters come back as plain UTF-8 text.
  EXPECT_EQ(c.Emit.xNome, "Padaria São João & Filhos");
  EXPECT_EQ(c.Emit.EnderEmit, (canc::TenderEmit{"Rua das Flores", "005", "", "Centro", "São Paulo",
                                                1310100}));
  EXPECT_EQ(c.Emit.IE, "111111111111");
  EXPECT_EQ(c.Emit.IM, "123");
  EXPECT_EQ(c.Dest.CNPJCPF, "52998224725");
  EXPECT_EQ(c.Total.vCFe, Currency::FromDouble(31.5));
  ASSERT_EQ(c.InfAdic.obsFisco.Count(), 2);
  EXPECT_EQ(c.InfAdic.obsFisco[1], (TobsFiscoCollectionItem{"xCampo2", "Texto 2"}));
  // The URI is kept as read, with its "#CFe" prefix.
  EXPECT_EQ(c.signature.URI, std::string("#CFe") + kChave);
  EXPECT_EQ(c.signature.DigestValue, "ZGlnZXN0");
  EXPECT_EQ(c.signature.SignatureValue, "dmFsb3I=");
  EXPECT_EQ(c.signature.X509Certificate, "Y2VydA==");
  EXPECT_EQ(c.NomeArquivo, "");
  // The text kept is the one given, byte for byte, unknown elements and all.
  EXPECT_EQ(c.GetAsXMLString(), texto);
  EXPECT_EQ(TCFeCancW(c).ObterNomeArquivo(), std::string(kChave) + "-can-cfe.xml");
}

TEST(CFeCancTest, LeVersaoEChaveEmOutrasFormas) {
  struct Caso {
    std::string infcfe;
    double versao;
    std::string id;
  };
  // A comma decimal and surrounding blanks still read as 0.08. Every "CFe" in the Id is removed
  // whatever its case, so "CFe1CfE2" gives "12". An unreadable or absent version reads 0, and an
  // absent Id reads empty.
  const Caso casos[] = {
      {"<infCFe versao=\"0,08\" Id=\"cfe123\">", 0.08, "123"},
      {"<infCFe versao=\" 0.08 \" Id=\"CFe1CfE2\">", 0.08, "12"},
      {"<infCFe Id=\"456\">", 0, "456"},
      {"<infCFe versao=\"x\">", 0, ""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.infcfe);
    TCFeCanc c;
    c.SetXMLString("<CFeCanc>" + caso.infcfe +
                   "<ide/><emit/><dest><CPF>52998224725</CPF></dest></infCFe></CFeCanc>");
    EXPECT_DOUBLE_EQ(c.infCFe.versao, caso.versao);
    EXPECT_EQ(c.infCFe.ID, caso.id);
    // An absent version reads 0, and a request written from it keeps the buyer.
    EXPECT_EQ(c.GerarXML(true).find("<CPF>52998224725</CPF>") != std::string::npos,
              caso.versao < 0.07);
  }
}

TEST(CFeCancTest, LeTextoNaPaginaDeCodigoAnsi) {
  TCFeCanc c;
  // With no declaration the bytes are read in the ANSI code page, so the single byte \xE9 arrives
  // as the UTF-8 é.
  c.SetXMLString("<CFeCanc><infCFe chCanc=\"CFe1\"><emit><xNome>Jos\xE9</xNome></emit>"
                 "</infCFe></CFeCanc>");
  EXPECT_EQ(c.Emit.xNome, "José");
  EXPECT_EQ(c.infCFe.chCanc, "CFe1");
  // A text declared UTF-8 is read as UTF-8.
  c.SetXMLString("<?xml version=\"1.0\" encoding=\"utf-8\"?><CFeCanc><infCFe><emit>"
                 "<xNome>Jos\xC3\xA9</xNome></emit></infCFe></CFeCanc>");
  EXPECT_EQ(c.Emit.xNome, "José");
}

TEST(CFeCancTest, IdaEVoltaDaFormaAutorizada) {
  // The fields are set to the forms the reader produces (IE digits only, nro "005", CPF without
  // punctuation) so that the read-back equality can hold. The name's & and < check escaping.
  TCFeCanc original = Cancelamento();
  original.Emit.IE = "111111111111";
  original.Emit.EnderEmit.nro = "005";
  original.Emit.xFant = "Fantasia";
  original.Emit.IM = "99";
  original.Dest.CNPJCPF = "52998224725";
  original.Emit.xNome = "Ana & Filhos <Ltda>";
  original.signature.DigestValue = "RA==";
  original.signature.SignatureValue = "Uw==";
  original.signature.X509Certificate = "Qw==";
  const std::string xml = original.GerarXML(false);
  EsperaBemFormado(xml);

  TCFeCanc lido;
  lido.SetXMLString(xml);
  EXPECT_EQ(lido.infCFe, original.infCFe);
  EXPECT_EQ(lido.ide, original.ide);
  EXPECT_EQ(lido.Emit, original.Emit);
  EXPECT_EQ(lido.Dest, original.Dest);
  EXPECT_EQ(lido.Total, original.Total);
  EXPECT_EQ(lido.InfAdic, original.InfAdic);
  EXPECT_EQ(lido.signature, original.signature);
  EXPECT_EQ(lido.GetAsXMLString(), xml);
  // Regenerating what was read gives the same text again.
  EXPECT_EQ(lido.GerarXML(false), xml);

  // A request read back under version 0.08 carries no buyer.
  TCFeCanc pedido;
  pedido.SetXMLString(original.GerarXML(true));
  EXPECT_EQ(pedido.infCFe.chCanc, kChaveVenda);
  EXPECT_EQ(pedido.ide.CNPJ, "11222333000181");
  EXPECT_EQ(pedido.ide.signAC, "SIG");
  EXPECT_EQ(pedido.ide.numeroCaixa, 1);
  EXPECT_EQ(pedido.Dest.CNPJCPF, "");
}

TEST(CFeCancTest, ClearEClearSessao) {
  TCFeCanc c;
  c.SetXMLString(Fixture("canc_autorizado.xml"));
  c.NomeArquivo = "x.xml";
  // ClearSessao drops the sale data and the kept text, but keeps the configuration: numeroCaixa,
  // the emitter's CNPJ and the ID.
  c.ClearSessao();
  EXPECT_EQ(c.XMLOriginal(), "");
  EXPECT_EQ(c.NomeArquivo, "");
  EXPECT_EQ(c.ide.nCFe, 0);
  EXPECT_EQ(c.ide.dhEmi, TDateTime());
  EXPECT_EQ(c.ide.assinaturaQRCODE, "");
  EXPECT_EQ(c.ide.numeroCaixa, 1);  // configuration part kept
  EXPECT_EQ(c.Emit.CNPJ, "61099008000141");
  EXPECT_EQ(c.Dest.CNPJCPF, "");
  EXPECT_EQ(c.Total.vCFe, Currency());
  EXPECT_EQ(c.InfAdic.obsFisco.Count(), 0);
  EXPECT_EQ(c.signature.DigestValue, "");
  EXPECT_EQ(c.infCFe.ID, kChave);

  // Clear also resets infCFe, ide and Emit, but leaves infCFe.dhEmi as it was.
  c.Clear();
  EXPECT_EQ(c.infCFe.ID, "");
  EXPECT_EQ(c.infCFe.chCanc, "");
  EXPECT_EQ(c.infCFe.versao, 0);
  EXPECT_EQ(c.infCFe.dhEmi, EncodeDateTime(2024, 5, 10, 10, 15, 0));  // left as it was
  EXPECT_EQ(c.ide, canc::Tide());
  EXPECT_EQ(c.Emit, canc::TEmit());
}

TEST(CFeCancTest, LoteDeCancelamentos) {
  TLoteCFeCancCollection lote;
  lote.New().infCFe.chCanc = "CFe1";
  lote.New();
  EXPECT_EQ(lote.Count(), 2);
  EXPECT_EQ(lote[0].infCFe.chCanc, "CFe1");
  EXPECT_EQ(lote[1].XMLOriginal(), "");
  // Items refuses an index past the end and a negative one alike.
  EXPECT_THROW(lote.Items(2), Erro);
  EXPECT_THROW(lote.Items(-1), Erro);
}

TEST(CFeCancTest, ArquivosDeCancelamento) {
  const std::string pasta = testing::TempDir() + "cfe_canc_arquivos";
  CriaPasta(pasta);

  // A request saved with LF line ends reads back with CR LF after each line.
  TCFeCanc pedido;
  const std::string arquivo_pedido = JuntaCaminho(TARVO_TEST_DATA, "cfe/canc_pedido.xml");
  EXPECT_TRUE(pedido.LoadFromFile(arquivo_pedido));
  EXPECT_EQ(pedido.NomeArquivo, arquivo_pedido);
  EXPECT_EQ(pedido.infCFe.chCanc, kChaveVenda);
  EXPECT_EQ(pedido.ide.signAC, "SGR-SAT");
  EXPECT_EQ(pedido.ide.numeroCaixa, 2);
  EXPECT_EQ(pedido.Dest.CNPJCPF, "61099008000141");
  std::string esperado = Fixture("canc_pedido.xml");
  // A CR goes before each LF; stepping by two moves past the inserted CR and its LF, so the same
  // LF is not found again.
  for (size_t p = 0; (p = esperado.find('\n', p)) != std::string::npos; p += 2) {
    esperado.insert(p, "\r");
  }
  EXPECT_EQ(pedido.XMLOriginal(), esperado);

  // A byte-order mark is honoured.
  const std::string com_bom = JuntaCaminho(pasta, "bom.xml");
  GravaArquivo(com_bom, "\xEF\xBB\xBF" + Fixture("canc_autorizado.xml"));
  TCFeCanc autorizado;
  autorizado.LoadFromFile(com_bom);
  EXPECT_EQ(autorizado.Emit.xNome, "Padaria São João & Filhos");

  // Saving writes the text kept, byte for byte, replacing the file.
  const std::string salvo = JuntaCaminho(pasta, "salvo.xml");
  // The file is first filled with a longer text, so a save that only overwrote part of it would
  // leave trailing bytes and fail the comparison.
  GravaArquivo(salvo, std::string(9000, 'x'));
  TCFeCanc lido;
  lido.SetXMLString(Fixture("canc_autorizado.xml"));
  EXPECT_TRUE(lido.SaveToFile(salvo));
  EXPECT_EQ(lido.NomeArquivo, salvo);
  EXPECT_EQ(LeArquivo(salvo), Fixture("canc_autorizado.xml"));

  // A cleared document saves its generated authorised form.
  TCFeCanc vazio;
  vazio.SaveToFile(salvo);
  // A document never filled still generates the authorised form, with version 0.00 and empty Id
  // and chCanc.
  EXPECT_TRUE(LeArquivo(salvo).starts_with(std::string(kDeclaracao) + "<CFeCanc><infCFe versao=\"0.00\"  Id=\"\"  chCanc=\"\">"));
  EsperaBemFormado(LeArquivo(salvo));

  // A missing file and a save into a missing folder both throw Erro.
  EXPECT_THROW(vazio.LoadFromFile(JuntaCaminho(pasta, "nao_existe.xml")), Erro);
  EXPECT_THROW(vazio.SaveToFile(JuntaCaminho(pasta, "nao/existe.xml")), Erro);
}

}  // namespace
}  // namespace tarvo::cfe
