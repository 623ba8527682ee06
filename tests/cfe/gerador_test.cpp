/*
 * Checks the XML writer TGerador through its public calls. Each case writes fields or groups and
 * then compares one of three things: the text from ArquivoFormatoXML, the alert list, or the
 * result of a free validation helper. Field output depends on the type, the min and max sizes and
 * ocorrencias, so the tables pin each type's padding, rounding and empty-value rule. Options set
 * through Opcoes() act on the writes that follow, so tests change them between calls. The last
 * test parses the output with pugixml to prove it is well formed.
 */
#include "cfe/gerador.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace tarvo::cfe {
namespace {

using T = TfiscTipoCampo;

// Output of one field written on a fresh generator.
std::string Campo(T tipo, int min, int max, int ocorrencias, const ValorCampo& valor,
                  bool parse = true, std::string_view atributo = "") {
  // A new generator per call keeps earlier output, options and alerts out of each case; only the
  // XML text is returned.
  TGerador g;
  // The description is empty, and parse is passed through so a caller can turn off text escaping.
  g.wCampo(tipo, "X01", "x", min, max, ocorrencias, valor, "", parse, atributo);
  return g.ArquivoFormatoXML();
}

TEST(GeradorTest, FormataCadaTipoDeCampo) {
  // One instant with nonzero hour, minute and second, so every date and time type shows all its
  // parts; for example, tcDatHorCFe gives 20240510093005.
  const TDateTime data = EncodeDateTime(2024, 5, 10, 9, 30, 5);
  struct Caso {
    const char* nome;
    T tipo;
    int min, max, ocorrencias;
    ValorCampo valor;
    std::string esperado;
  };
  // With ocorrencias 0 the field is optional, so an empty or zero value writes nothing; with 1 it
  // writes <x/> or the zero padded. Numbers get leading zeros until the digits reach min: 7 with
  // min 3 gives 007, and 5.0 with min 5 gives 005.00. Decimals round half away from zero on the
  // exact value: Decimal(-10050,4), which is -1.0050, gives -1.01.
  const Caso casos[] = {
      {"str aparado", T::tcStr, 1, 60, 0, "  abc  ", "<x>abc</x>"},
      {"str vazio opcional", T::tcStr, 1, 60, 0, "", ""},
      {"str vazio obrigatorio", T::tcStr, 1, 60, 1, "", "<x/>"},
      {"str de inteiro", T::tcStr, 1, 60, 0, 42, "<x>42</x>"},
      {"esp", T::tcEsp, 4, 4, 1, " 5102 ", "<x>5102</x>"},
      {"numstr", T::tcNumStr, 5, 5, 1, "12", "<x>00012</x>"},
      {"numstr vazio", T::tcNumStr, 5, 5, 0, "", ""},
      {"int preenchido", T::tcInt, 3, 3, 1, 7, "<x>007</x>"},
      {"int zero opcional", T::tcInt, 3, 3, 0, 0, ""},
      {"int zero obrigatorio", T::tcInt, 3, 3, 1, 0, "<x>000</x>"},
      {"int de texto", T::tcInt, 1, 9, 1, "123", "<x>123</x>"},
      {"int invalido", T::tcInt, 1, 9, 1, "abc", "<x>0</x>"},
      {"int cep", T::tcInt, 8, 8, 0, 1310100, "<x>01310100</x>"},
      {"int64", T::tcInt64, 9, 9, 0, int64_t{123456789012}, "<x>123456789012</x>"},
      {"de2 inteiro", T::tcDe2, 3, 5, 1, 18, "<x>18.00</x>"},
      {"de2 aliquota com zeros", T::tcDe2, 5, 5, 1, 5.0, "<x>005.00</x>"},
      {"de4 quantidade", T::tcDe4, 5, 15, 1, ValorCampo::Decimal(10000, 4), "<x>1.0000</x>"},
      {"de2 arredonda", T::tcDe2, 3, 15, 1, 4.8766, "<x>4.88</x>"},
      {"de3 arredonda", T::tcDe3, 3, 15, 1, 4.8766, "<x>4.877</x>"},
      {"de2 meio decimal exato", T::tcDe2, 3, 15, 1, ValorCampo::Decimal(10050, 4), "<x>1.01</x>"},
      {"de2 meio negativo", T::tcDe2, 3, 15, 1, ValorCampo::Decimal(-10050, 4), "<x>-1.01</x>"},
      {"de2 meio double", T::tcDe2, 3, 15, 1, 2.675, "<x>2.68</x>"},
      {"de2 abaixo do meio", T::tcDe2, 3, 15, 1, ValorCampo::Decimal(10049, 4), "<x>1.00</x>"},
      {"de2 vai um", T::tcDe2, 3, 15, 1, 9.999, "<x>10.00</x>"},
      {"de2 pequeno", T::tcDe2, 3, 15, 1, 0.004, "<x>0.00</x>"},
      {"de2 grande", T::tcDe2, 3, 15, 1, ValorCampo::Decimal(123456789012345, 4),
       "<x>12345678901.23</x>"},
      {"de2 grande double", T::tcDe2, 3, 15, 1, 12345678901234.567, "<x>12345678901234.57</x>"},
      // The nearest double to 12345678901234.567 is 12345678901234.56640625.
      {"de3 grande double", T::tcDe3, 3, 15, 1, 12345678901234.567, "<x>12345678901234.566</x>"},
      {"de3 grande texto", T::tcDe3, 3, 15, 1, "12345678901234.567", "<x>12345678901234.567</x>"},
      {"de2 texto longo", T::tcDe2, 3, 30, 1, "-98765432109876543210.125", "<x>-98765432109876543210.13</x>"},
      {"de2 enorme", T::tcDe2, 3, 30, 1, 1e20, "<x>100000000000000000000.00</x>"},
      {"de4 minusculo", T::tcDe4, 3, 15, 1, 1.5e-7, "<x>0.0000</x>"},
      {"de2 zero opcional", T::tcDe2, 3, 15, 0, 0.0, ""},
      {"de2 zero obrigatorio", T::tcDe2, 3, 15, 1, ValorCampo::Decimal(0, 4), "<x>0.00</x>"},
      {"de2 de texto com virgula", T::tcDe2, 3, 15, 1, "1,5", "<x>1.50</x>"},
      {"de2 texto invalido", T::tcDe2, 3, 15, 1, "abc", "<x>0.00</x>"},
      {"de10", T::tcDe10, 1, 30, 1, 1.5, "<x>1.5000000000</x>"},
      {"dat", T::tcDat, 10, 10, 1, data, "<x>2024-05-10</x>"},
      {"datcfe", T::tcDatCFe, 8, 8, 1, data, "<x>20240510</x>"},
      {"datvcto", T::tcDatVcto, 10, 10, 1, data, "<x>10/05/2024</x>"},
      {"dathor", T::tcDatHor, 19, 19, 1, data, "<x>2024-05-10T09:30:05</x>"},
      {"dathorcfe", T::tcDatHorCFe, 14, 14, 1, data, "<x>20240510093005</x>"},
      {"hor", T::tcHor, 8, 8, 1, data, "<x>09:30:05</x>"},
      {"horcfe", T::tcHorCFe, 6, 6, 1, data, "<x>093005</x>"},
      {"data zero obrigatoria", T::tcDatCFe, 8, 8, 1, TDateTime(), "<x/>"},
      {"data zero opcional", T::tcDatCFe, 8, 8, 0, TDateTime(), ""},
      {"hora da meia-noite opcional", T::tcHorCFe, 6, 6, 0, EncodeDate(2024, 5, 10), ""},
      {"boolstr verdadeiro", T::tcBoolStr, 4, 5, 0, true, "<x>true</x>"},
      {"boolstr falso nunca vazio", T::tcBoolStr, 4, 5, 0, false, "<x>false</x>"},
      {"strorig sem escape", T::tcStrOrig, 1, 10, 0, "  a  ", "<x>  a  </x>"},
      {"de7 sempre escrito vazio", T::tcDe7, 1, 10, 0, 5.0, "<x></x>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Escaping is off only for tcStrOrig, so its inner spaces survive unchanged.
    const bool parse = c.tipo != T::tcStrOrig;
    EXPECT_EQ(Campo(c.tipo, c.min, c.max, c.ocorrencias, c.valor, parse), c.esperado);
  }
}

TEST(GeradorTest, OpcoesDoCampo) {
  // A negative ocorrencias writes nothing, even for a non-empty value.
  EXPECT_EQ(Campo(T::tcStr, 1, 9, -1, "abc"), "");
  // Even tcStrOrig drops trailing blanks here. An all-blank value gives an open and close pair
  // instead of the short form.
  EXPECT_EQ(Campo(T::tcStrOrig, 1, 12, 1, "123   "), "<x>123</x>");
  EXPECT_EQ(Campo(T::tcStrOrig, 1, 12, 1, "   "), "<x></x>");
  // The attribute text is trimmed and placed after the tag name with one space. The next case
  // shows it also goes on the short empty form.
  EXPECT_EQ(Campo(T::tcStr, 1, 9, 1, "v", true, " a=\"1\" "), "<x a=\"1\">v</x>");
  EXPECT_EQ(Campo(T::tcStr, 1, 9, 1, "", true, "a=\"1\""), "<x a=\"1\"/>");

  TGerador g;
  // With the short form off, a required empty field is written as <x></x>.
  g.Opcoes().TagVaziaNoFormatoResumido = false;
  g.wCampo(T::tcStr, "", "x", 1, 9, 1, "");
  // The comma replaces the point in every decimal written after this.
  g.Opcoes().DecimalChar = ",";
  g.wCampo(T::tcDe2, "", "v", 3, 15, 1, 18);
  // Places are suppressed only when they are all zero: 5 gives 5, but 5.5 still gives 5,50.
  g.Opcoes().SuprimirDecimais = true;
  g.wCampo(T::tcDe2, "", "i", 1, 15, 1, 5);
  g.wCampo(T::tcDe2, "", "f", 1, 15, 1, 5.5);
  // The prefix goes on the start and end tags of later fields only.
  g.SetPrefixo("ns:");
  g.wCampo(T::tcInt, "", "p", 1, 2, 1, 3);
  EXPECT_EQ(g.ArquivoFormatoXML(), "<x></x><v>18,00</v><i>5</i><f>5,50</f><ns:p>3</ns:p>");

  TGerador s;
  // Validation-only mode writes no text but still records alerts, here the one for the required
  // empty b.
  s.Opcoes().SomenteValidar = true;
  s.wGrupo("a");
  s.wCampo(T::tcStr, "A01", "b", 1, 9, 1, "");
  s.wGrupo("/a");
  EXPECT_EQ(s.ArquivoFormatoXML(), "");
  EXPECT_EQ(s.ListaDeAlertas().size(), 1u);
}

TEST(GeradorTest, EscapaTexto) {
  struct Caso {
    std::string entrada;
    std::string esperado;
  };
  // By default, the five XML special characters are escaped, and an existing &amp; is escaped
  // again. Runs of spaces collapse, ends are trimmed, line breaks vanish without a space, and
  // accented letters map to plain ones. Tabs, control bytes and characters with no plain form
  // become one space.
  const Caso casos[] = {
      {"Pão & Café", "Pao &amp; Cafe"},
      {"<\"a'>", "&lt;&quot;a&#39;&gt;"},
      {"&amp;", "&amp;amp;"},
      {"a  b   c", "a b c"},
      {"  \t bordas \r\n", "bordas"},
      {"linha1\r\nlinha2\rlinha3\nfim", "linha1linha2linha3fim"},
      {"ÀÁÂÃÄÅÆ Ç ÈË ÌÏ Ð Ñ ÒÖ ÙÜ Ý", "AAAAAAA C EE II D N OO UU Y"},
      {"àæ ç èë ìï ñ ðòö ùü ýÿ", "aa c ee ii n ooo uu yy"},
      {"× Øø Þþ ß ÷", "x 00 bb B /"},
      {"tab\taqui", "tab aqui"},
      {"a€b™c", "a b c"},
      {"a\x01z\bb", "a z b"},
      {"bytes \xFF\xFE inválidos", "bytes invalidos"},
  };
  // One generator serves every case; none of them changes its options.
  TGerador g;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(g.ParseTextoXML(c.entrada), c.esperado);
  }
}

TEST(GeradorTest, EscapaTextoSemRetirarAcentosNemEspacos) {
  TGerador g;
  g.Opcoes().RetirarAcentos = false;
  g.Opcoes().RetirarEspacos = false;
  // With both options off, accents, double spaces and the euro sign are kept.
  EXPECT_EQ(g.ParseTextoXML("Pão  €"), "Pão  €");
  EXPECT_EQ(g.ParseTextoXML("a→b"), "a?b");  // not in the code page
  // Control bytes still become a space, but the tab is kept.
  EXPECT_EQ(g.ParseTextoXML("a\x01z\tb"), "a z\tb");
  // Each CRLF, CR or LF is replaced by the given text, and CRLF counts as one break.
  g.Opcoes().QuebraLinha = ";";
  EXPECT_EQ(g.ParseTextoXML("um\r\ndois\rtres\nquatro"), "um;dois;tres;quatro");
  // A break with only blanks around it yields an empty result, not the break text.
  EXPECT_EQ(g.ParseTextoXML(" \r\n "), "");
}

TEST(GeradorTest, GruposComIdentacaoEAtributos) {
  TGerador g;
  // Indentation puts each tag on its own CRLF-ended line, three spaces per level by default.
  g.Opcoes().IdentarXML = true;
  g.wGrupo("a");
  // The second argument sets the ID that IDNivel reports for the open level.
  g.wGrupo("det nItem=\"1\"", "H01");
  EXPECT_EQ(g.IDNivel(), "H01");
  g.wCampo(T::tcStr, "", "c", 1, 9, 1, "v");
  // A group text ending in / is written self-closed and opens no level.
  g.wGrupo("e x=\"1\" /");
  g.wGrupo("/det");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML(),
            "<a>\r\n"
            "   <det nItem=\"1\">\r\n"
            "      <c>v</c>\r\n"
            "      <e x=\"1\" />\r\n"
            "   </det>\r\n"
            "</a>\r\n");
  // The level returns to zero once every opened group is closed.
  EXPECT_EQ(g.Opcoes().NivelIdentacao, 0);

  // The second constructor argument lists, between bars, groups that are written but open no
  // indentation level, so c sits at b's depth.
  TGerador r("", "|b|");
  r.Opcoes().IdentarXML = true;
  r.Opcoes().TamanhoIdentacao = 2;
  r.wGrupo("a");
  r.wGrupo("b");
  r.wCampo(T::tcStr, "", "c", 1, 9, 1, "v");
  EXPECT_EQ(r.ArquivoFormatoXML(), "<a>\r\n  <b>\r\n  <c>v</c>\r\n");
}

TEST(GeradorTest, AlertasComCaminhoDeTags) {
  // Groups whose text begins with one of these bar-separated entries are left out of the alert
  // path. infCFe and obsFisco are dropped below, while plain CFe does not begin with the entry
  // "CFe xmlns" and stays.
  TGerador g("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|");
  g.wGrupo("CFe");
  g.wGrupo("infCFe versaoDadosEnt=\"0.07\"");
  g.wGrupo("ide", "B01");
  // The alert trims the ID and the description and puts the description in parentheses after the
  // name.
  g.wCampo(T::tcStr, " B12 ", "signAC", 1, 344, 1, "", " Assinatura ");
  // The value is optional but not empty, so the size check still runs: 2 characters is under min
  // 3.
  g.wCampo(T::tcStr, "B13", "assinaturaQRCODE", 3, 5, 0, "ab");
  g.wCampo(T::tcStr, "B14", "x", 1, 3, 0, "abcd");
  // The length fits 4..4, so the alert is about the content, the dot.
  g.wCampo(T::tcEsp, "I06", "CFOP", 4, 4, 1, "51.0");
  g.wGrupo("/ide");
  g.wGrupo("det nItem=\"1\"");
  g.wGrupo("prod");
  // Size is checked on the formatted text: 123.40 exceeds max 3.
  g.wCampo(T::tcDe2, "I08", "vUnCom", 3, 3, 1, 123.4);
  g.wGrupo("/prod");
  g.wGrupo("/det");
  g.wGrupo("obsFisco xCampo=\"a\"");
  g.wCampo(T::tcStr, "ZA03", "xTexto", 1, 60, 1, "");
  g.wGrupo("/obsFisco");
  // An alert whose message is only blanks is dropped; the list has no entry for Z.
  g.wAlerta("Z", "t", "d", "  ");
  EXPECT_THAT(
      g.ListaDeAlertas(),
      testing::ElementsAre(
          "TAG:<CFe><ide> ID:B12/signAC(Assinatura) - Nenhum valor informado.",
          "TAG:<CFe><ide> ID:B13/assinaturaQRCODE() - Tamanho menor que o mínimo permitido [ab].",
          "TAG:<CFe><ide> ID:B14/x() - Tamanho maior que o máximo permitido [abcd].",
          "TAG:<CFe><ide> ID:I06/CFOP() - Conteúdo inválido [51.0].",
          "TAG:<CFe><det nItem=\"1\"><prod> ID:I08/vUnCom() - Tamanho maior que o máximo "
          "permitido [123.40].",
          "TAG:<CFe> ID:ZA03/xTexto() - Nenhum valor informado."));
  // CFe was never closed, so the path still holds it.
  EXPECT_EQ(g.CaminhoTags(), "<CFe>");
  // Alerts never change what is written.
  EXPECT_THAT(g.ArquivoFormatoXML(), testing::HasSubstr("<signAC/><assinaturaQRCODE>ab"));

  TGerador f;
  // Placeholders are replaced in one pass, so values that look like placeholders are not expanded
  // again.
  f.Opcoes().FormatoAlerta = "%MSG%|%DESCRICAO%|%ID%";
  f.wAlerta("A", "t", "%ID%", "%TAG%");
  EXPECT_THAT(f.ListaDeAlertas(), testing::ElementsAre("%TAG%|%ID%|A"));
}

TEST(GeradorTest, CampoCnpjCpf) {
  struct Caso {
    std::string entrada;
    bool obrigatorio, preenche;
    std::string esperado;
    size_t alertas;
  };
  // With preenche on, only digits are kept and the value is padded with zeros to 11 or 14 digits
  // or cut to 14. Thirteen digits give CNPJ, three give CPF, and an empty required value gives a
  // zero CNPJ. A bad check digit or an empty required value adds one alert, and a blank optional
  // one writes nothing. With preenche off, a wrong length is written as is, with two alerts.
  const Caso casos[] = {
      {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", 0},
      {"0000000000191", true, true, "<CNPJ>00000000000191</CNPJ>", 0},
      {"529.982.247-25", false, true, "<CPF>52998224725</CPF>", 0},
      {"529.982.247-26", false, true, "<CPF>52998224726</CPF>", 1},
      {"123", true, true, "<CPF>00000000123</CPF>", 1},
      {"", true, true, "<CNPJ>00000000000000</CNPJ>", 1},
      {"  ", false, true, "", 0},
      {"1122233300018199", true, true, "<CNPJ>11222333000181</CNPJ>", 0},
      {"123456789012", true, false, "<CNPJ>123456789012</CNPJ>", 2},
      {"123", true, false, "<CPF>123</CPF>", 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    TGerador g;
    g.wCampoCNPJCPF("E02", "E03", c.entrada, c.obrigatorio, c.preenche);
    EXPECT_EQ(g.ArquivoFormatoXML(), c.esperado);
    EXPECT_EQ(g.ListaDeAlertas().size(), c.alertas);
  }
  TGerador g;
  // Defaults make the field required. The first ID is used for the CNPJ tag, and the bad check
  // digit gives one alert.
  g.wCampoCNPJCPF("C02", "C02a", "11222333000180");
  EXPECT_THAT(g.ListaDeAlertas(),
              testing::ElementsAre("TAG: ID:C02/CNPJ(CNPJ) - Conteúdo inválido."));
}

TEST(GeradorTest, NumeroDoEndereco) {
  // Only all-digit values shorter than three are trimmed and padded to three digits; anything else
  // is returned as given.
  const std::pair<std::string, std::string> casos[] = {
      {"5", "005"}, {"05", "005"},   {"12", "012"},   {" 7 ", "007"},
      {"123", "123"}, {"12A", "12A"}, {"S/N", "S/N"}, {"", ""}};
  for (const auto& [entrada, esperado] : casos) {
    SCOPED_TRACE(entrada);
    EXPECT_EQ(AjustaNumeroEndereco(entrada), esperado);
  }
}

TEST(GeradorTest, ValidacoesDosAlertas) {
  EXPECT_TRUE(CnpjValido("04252011000110"));
  EXPECT_FALSE(CnpjValido("04252011000111"));
  // A wrong length fails.
  EXPECT_FALSE(CnpjValido("0425201100011"));
  // A value of one repeated digit fails.
  EXPECT_FALSE(CnpjValido("11111111111111"));
  EXPECT_TRUE(CpfValido("52998224725"));
  EXPECT_FALSE(CpfValido("52998224735"));
  EXPECT_FALSE(CpfValido("00000000000"));

  for (int64_t c : {3550308, 3304557, 5300108, 4305871, 9999999}) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(CodigoMunicipioValido(c));
  }
  // A changed last digit, changed first digits, six digits and zero all fail.
  for (int64_t c : {3550309, 9950308, 355030, 0}) {
    SCOPED_TRACE(c);
    EXPECT_FALSE(CodigoMunicipioValido(c));
  }
  EXPECT_TRUE(CodigoUfValido(35));
  EXPECT_TRUE(CodigoUfValido(91));
  EXPECT_FALSE(CodigoUfValido(36));
  EXPECT_TRUE(SiglaUfValida("EX"));
  // Upper case is required.
  EXPECT_FALSE(SiglaUfValida("sp"));
  EXPECT_TRUE(CodigoServicoValido("01.01"));
  EXPECT_TRUE(CodigoServicoValido("17.25"));
  EXPECT_TRUE(CodigoServicoValido("40.01"));
  // The codes need the dotted NN.NN form: 01.10 and 41.01 fail, as does the undotted 0101.
  EXPECT_FALSE(CodigoServicoValido("01.10"));
  EXPECT_FALSE(CodigoServicoValido("41.01"));
  EXPECT_FALSE(CodigoServicoValido("0101"));
}

TEST(GeradorTest, TextoHostilGeraXmlBemFormado) {
  // The string mixes markup, quotes, control bytes, a CDATA end and a reference. After parsing
  // back, only the two control bytes differ, turned into one space.
  const std::string hostil = "<a href='x'>\"Tom & Jerry\"</a>\x02\x1F]]>&#0;";
  for (bool acentos : {true, false}) {
    TGerador g;
    g.Opcoes().RetirarAcentos = acentos;
    g.wGrupo("r");
    g.wCampo(T::tcStr, "", "t", 1, 500, 1, hostil);
    g.wGrupo("/r");
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_string(g.ArquivoFormatoXML().c_str());
    ASSERT_TRUE(r) << r.description() << ": " << g.ArquivoFormatoXML();
    EXPECT_STREQ(doc.child("r").child("t").text().get(),
                 "<a href='x'>\"Tom & Jerry\"</a> ]]>&#0;");
  }
}

}  // namespace
}  // namespace tarvo::cfe
