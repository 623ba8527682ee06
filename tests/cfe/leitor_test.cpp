/*
 * Tests TLeitor, which pulls groups, fields and attributes out of XML text by string search.
 * rExtrai cuts a group into a numbered level and makes it the current Grupo, and the field and
 * attribute reads then work on that group. The field type chooses the number, date and reference
 * decoding and the errors thrown. Two cross-check tests compare the tag index and the sequential
 * walk with simpler paths that must answer the same.
 */
#include "cfe/leitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/data_hora.h"
#include "platform/erro.h"

namespace tarvo::cfe {
namespace {

using T = TfiscTipoCampo;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Sets the current group directly, with no SetArquivo or rExtrai.
TLeitor LeitorDoGrupo(std::string grupo) {
  TLeitor l;
  l.SetGrupo(std::move(grupo));
  return l;
}

TEST(LeitorTest, ExtraiGrupoPorTagDeInicioComAtributosEOcorrencia) {
  TLeitor l;
  l.SetArquivo(
      "<CFe><infCFe versao=\"0.08\"><det nItem=\"1\"><prod><x>a</x></prod></det>"
      "<det nItem=\"2\"><prod><x>b</x></prod></det><MP><v>1</v></MP><MP><v>2</v></MP>"
      "<MP><v>3</v></MP></infCFe></CFe>");
  // The search stops at the first end tag, so a later group is reached by
  // its occurrence number, not by its start tag alone.
  EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det"), "");
  // Occurrence 2 selects the second det. The third argument names the end tag, because the start
  // tag text carries an attribute.
  EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det", 2), "<det nItem=\"2\"><prod><x>b</x></prod></det>");
  // A successful extraction stores the group at its level and also makes it the current Grupo.
  EXPECT_EQ(l.Grupo(), l.Nivel(1));
  // Level 2 is searched inside the level 1 text, so this prod belongs to the second det.
  EXPECT_EQ(l.rExtrai(2, "prod"), "<prod><x>b</x></prod>");
  EXPECT_EQ(l.rCampo(T::tcStr, "x").AsString(), "b");

  // A new level 1 extraction searches the whole text again.
  EXPECT_EQ(l.rExtrai(1, "infCFe").substr(0, 22), "<infCFe versao=\"0.08\">");
  EXPECT_EQ(l.rExtrai(2, "MP", "", 3), "<MP><v>3</v></MP>");
  EXPECT_EQ(l.rExtrai(2, "MP", "", 1), "<MP><v>1</v></MP>");
  EXPECT_EQ(l.rExtrai(2, "MP", "", 4), "");
  // A failed extraction empties Grupo and leaves the level text.
  EXPECT_EQ(l.Grupo(), "");
  EXPECT_EQ(l.Nivel(2), "<MP><v>1</v></MP>");
  // rCampo reads the emptied Grupo, not the level, so v is not found.
  EXPECT_EQ(l.rCampo(T::tcStr, "v").AsString(), "");
}

TEST(LeitorTest, GrupoAutoFechadoNaoEEncontrado) {
  TLeitor l;
  for (const char* texto : {"<CFe><dest/><total/></CFe>", "<CFe><dest /></CFe>"}) {
    SCOPED_TRACE(texto);
    l.SetArquivo(texto);
    // Self-closed groups give empty, with or without a space before the slash.
    EXPECT_EQ(l.rExtrai(1, "dest"), "");
  }
}

TEST(LeitorTest, CampoPrimeiraOcorrenciaSemCaixaEAparado) {
  TLeitor l = LeitorDoGrupo(
      "<ide><CNPJ>  111  </CNPJ><cnpj>222</cnpj><xTextoDet a=\"1\"> com atributo </xTextoDet>"
      "<vazio></vazio><semfim>x</ide>");
  // Names are trimmed and matched without regard to case, so " cnpj " finds the first CNPJ. A tag
  // with attributes still matches, a tag with no end tag gives empty, and an absent int reads as
  // 0.
  EXPECT_EQ(l.rCampo(T::tcStr, "CNPJ").AsString(), "111");
  EXPECT_EQ(l.rCampo(T::tcStr, " cnpj ").AsString(), "111");
  EXPECT_EQ(l.rCampo(T::tcStr, "xTextoDet").AsString(), "com atributo");
  EXPECT_EQ(l.rCampo(T::tcStr, "vazio").AsString(), "");
  EXPECT_EQ(l.rCampo(T::tcStr, "semfim").AsString(), "");
  EXPECT_EQ(l.rCampo(T::tcStr, "ausente").AsString(), "");
  EXPECT_EQ(l.rCampo(T::tcInt, "ausente").AsInteger(), 0);
}

TEST(LeitorTest, TagDeParadaLimitaOCampo) {
  TLeitor l = LeitorDoGrupo("<g><a>1</a><pare>x</pare><b>2</b></g>");
  // A field after the stop tag is not found; a stop tag that is absent leaves the whole group
  // searchable.
  EXPECT_EQ(l.rCampo(T::tcStr, "a", "pare").AsString(), "1");
  EXPECT_EQ(l.rCampo(T::tcStr, "b", "pare").AsString(), "");
  EXPECT_EQ(l.rCampo(T::tcStr, "b", "naoexiste").AsString(), "2");
}

TEST(LeitorTest, DecodificaReferenciasECDATA) {
  struct Caso {
    std::string conteudo, esperado;
  };
  // &amp;amp; comes out as a plain &, while CDATA content is returned undecoded. Hex references
  // give the character, and a single-byte one is read in the code page. Decimal references and one
  // with no closing semicolon stay as written.
  const Caso casos[] = {
      {"A &amp;amp; B", "A & B"},
      {"<![CDATA[a<b]]>", "a<b"},
      {"<![CDATA[x &amp; y]]>", "x &amp; y"},
      {"&lt;tag&gt; &quot;q&quot; &#39;s&#39;", "<tag> \"q\" 's'"},
      {"caf&#xE9; &#x41;&#x41;", "café AA"},
      {"&#x00E9; &#x20AC;", "é €"},
      {"&#x80;", "€"},  // a single byte is read in the code page
      {"&#xZZ; &#233;", "ZZ &#233;"},
      {"sem fim &#x41", "sem fim &#x41"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.conteudo);
    TLeitor l = LeitorDoGrupo("<g><t>" + c.conteudo + "</t></g>");
    EXPECT_EQ(l.rCampo(T::tcStr, "t").AsString(), c.esperado);
  }
  TLeitor l = LeitorDoGrupo("<g><t> a &amp; b </t></g>");
  // tcEsp trims but does not decode references.
  EXPECT_EQ(l.rCampo(T::tcEsp, "t").AsString(), "a &amp; b");
  // An empty view may have no storage at all (found by fuzzing, under UBSan).
  EXPECT_EQ(DecodificaTextoXml(std::string_view()), "");
}

TEST(LeitorTest, NumerosComQualquerSeparador) {
  struct Caso {
    std::string texto;
    T tipo;
    double valor;
  };
  // When both a dot and a comma appear, the last one is the decimal mark. A lone comma or a lone
  // dot is decimal too, and empty text, letters or trailing junk give 0.
  const Caso casos[] = {
      {"1,50", T::tcDe2, 1.5},        {"1.234,56", T::tcDe2, 1234.56}, {"10.50", T::tcDe2, 10.5},
      {"1,234.56", T::tcDe2, 1234.56}, {"", T::tcDe2, 0},              {"abc", T::tcDe4, 0},
      {"-2.5", T::tcDe2, -2.5},        {"4.8766", T::tcDe10, 4.8766},   {"1.5x", T::tcDe2, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TLeitor l = LeitorDoGrupo("<g><v>" + c.texto + "</v></g>");
    EXPECT_DOUBLE_EQ(l.rCampo(c.tipo, "v").AsFloat(), c.valor);
  }
  TLeitor l = LeitorDoGrupo("<g><v>12345</v><c>5</c></g>");
  // The digits are read as a whole number and the point is moved by the type's places: 12345 is
  // 123.45 for tcDe2 and 1.2345 for tcDe4, and 5 is 0.05.
  l.FloatIsIntString = true;
  EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe2, "v").AsFloat(), 123.45);
  EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe2, "c").AsFloat(), 0.05);
  EXPECT_DOUBLE_EQ(l.rCampo(T::tcDe4, "v").AsFloat(), 1.2345);
}

TEST(LeitorTest, InteirosDescartamOQueNaoEDigito) {
  struct Caso {
    std::string texto;
    T tipo;
    int64_t valor;
  };
  // Every non-digit is dropped, so -5 gives 5 and 1.5 gives 15. A value too big for tcInt gives 0,
  // while tcInt64 keeps it.
  const Caso casos[] = {
      {"001", T::tcInt, 1},         {"-5", T::tcInt, 5},   {"1.5", T::tcInt, 15},
      {"", T::tcInt, 0},            {"abc", T::tcInt, 0},  {"99999999999", T::tcInt, 0},
      {"99999999999", T::tcInt64, 99999999999},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TLeitor l = LeitorDoGrupo("<g><v>" + c.texto + "</v></g>");
    EXPECT_EQ(l.rCampo(c.tipo, "v").AsInt64(), c.valor);
  }
}

TEST(LeitorTest, DatasEHorasDeCadaFormato) {
  struct Caso {
    std::string texto;
    T tipo;
    TDateTime valor;
  };
  // tcDatHor takes ISO with T, with or without seconds, and the day-first form with T, a space or
  // nothing before the time. Empty text gives a zero TDateTime.
  const Caso casos[] = {
      {"2024-05-10", T::tcDat, EncodeDate(2024, 5, 10)},
      {"20240510", T::tcDatCFe, EncodeDate(2024, 5, 10)},
      {"10/05/2024", T::tcDatVcto, EncodeDate(2024, 5, 10)},
      {"10052024", T::tcDatBol, EncodeDate(2024, 5, 10)},
      {"15:30:45", T::tcHor, EncodeTime(15, 30, 45)},
      {"153045", T::tcHorCFe, EncodeTime(15, 30, 45)},
      {"20240510153045", T::tcDatHorCFe, EncodeDateTime(2024, 5, 10, 15, 30, 45)},
      {"2024-05-10T15:30:45", T::tcDatHor, EncodeDateTime(2024, 5, 10, 15, 30, 45)},
      {"2024-05-10T15:30", T::tcDatHor, EncodeDateTime(2024, 5, 10, 15, 30, 0)},
      {"10/05/2024 15:30:45", T::tcDatHor, EncodeDateTime(2024, 5, 10, 15, 30, 45)},
      {"10/05/2024T15:30:45", T::tcDatHor, EncodeDateTime(2024, 5, 10, 15, 30, 45)},
      {"10/05/202415:30:45", T::tcDatHor, EncodeDateTime(2024, 5, 10, 15, 30, 45)},
      {"", T::tcDatCFe, TDateTime()},
      {"", T::tcDatHor, TDateTime()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TLeitor l = LeitorDoGrupo("<g><d>" + c.texto + "</d></g>");
    EXPECT_NEAR(l.rCampo(c.tipo, "d").AsDateTime().valor, c.valor.valor, 1e-9);
  }
}

TEST(LeitorTest, ErrosComSeusTextos) {
  struct Caso {
    std::string conteudo;
    T tipo;
    std::string mensagem;
  };
  // Types the reader rejects throw the generic message with the trimmed content and the tag name
  // in upper case. Impossible dates, month 13, non-digits, a wrong length or hour 25 throw the
  // date message with the tag as written.
  const Caso casos[] = {
      {"true", T::tcBoolStr, "Tag <CAMPO> com conteúdo inválido. true"},
      {" x ", T::tcStrOrig, "Tag <CAMPO> com conteúdo inválido. x"},
      {"12", T::tcNumStr, "Tag <CAMPO> com conteúdo inválido. 12"},
      {"1.5", T::tcDe1, "Tag <CAMPO> com conteúdo inválido. 1.5"},
      {"20240231", T::tcDatCFe, "Tag <Campo> com data ou hora inválida: '20240231'"},
      {"2024AB10", T::tcDatCFe, "Tag <Campo> com data ou hora inválida: '2024AB10'"},
      {"2024", T::tcDatCFe, "Tag <Campo> com data ou hora inválida: '2024'"},
      {"256100", T::tcHorCFe, "Tag <Campo> com data ou hora inválida: '256100'"},
      {"10/13/2024", T::tcDatVcto, "Tag <Campo> com data ou hora inválida: '10/13/2024'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.conteudo);
    TLeitor l = LeitorDoGrupo("<g><Campo>" + c.conteudo + "</Campo></g>");
    EXPECT_THAT([&] { l.rCampo(c.tipo, "Campo"); }, ThrowsMessage<Erro>(c.mensagem));
  }
}

TEST(LeitorTest, CNPJOuCPF) {
  // CNPJ wins when its content is not blank; otherwise CPF is read, and with neither the result is
  // empty.
  EXPECT_EQ(LeitorDoGrupo("<d><CNPJ>123</CNPJ><CPF>456</CPF></d>").rCampoCNPJCPF(), "123");
  EXPECT_EQ(LeitorDoGrupo("<d><CNPJ> </CNPJ><CPF>456</CPF></d>").rCampoCNPJCPF(), "456");
  EXPECT_EQ(LeitorDoGrupo("<d><CPF>456</CPF></d>").rCampoCNPJCPF(), "456");
  EXPECT_EQ(LeitorDoGrupo("<d/>").rCampoCNPJCPF(), "");
}

TEST(LeitorTest, Atributos) {
  TLeitor l = LeitorDoGrupo(
      "<infCFe versaoDadosEnt=\"0.07\" versao='0.08' Id = \"CFe123\" vazio=\"\">"
      "<obs xCampo=\"a &amp; b\"/><Reference URI=\"#CFe9\"><item n=\"1\"/><item n=\"2\"/>");
  // Values may use double or single quotes, with spaces allowed around =. Unquoted values and
  // empty names give empty, and references in values are decoded. The second argument picks the
  // tag to search in.
  EXPECT_EQ(l.rAtributo("versao"), "0.08");
  EXPECT_EQ(l.rAtributo("versaoDadosEnt"), "0.07");
  EXPECT_EQ(l.rAtributo("Id"), "CFe123");
  EXPECT_EQ(l.rAtributo("id"), "");  // attribute names are case-sensitive
  EXPECT_EQ(l.rAtributo("vazio"), "");
  EXPECT_EQ(LeitorDoGrupo("<x a=1>").rAtributo("a"), "");
  EXPECT_EQ(l.rAtributo("xCampo"), "a & b");
  EXPECT_EQ(l.rAtributo("Reference URI="), "#CFe9");
  EXPECT_EQ(l.rAtributo("n"), "1");
  EXPECT_EQ(l.rAtributo("n", "<item n=\"2\""), "2");
  EXPECT_EQ(l.rAtributo(""), "");
}

// The tag index answers exactly what a plain search of the same part of
// the text answers, for tag texts of every shape (whole names, names with
// attributes, name beginnings, end tags) with and without regard to case,
// on texts made of the characters that matter to it.
TEST(LeitorTest, IndiceAchaOQueABuscaSimplesAcha) {
  // A fixed seed makes the random texts the same on every run.
  std::mt19937 gerador(20240510);
  // Only characters that make or break tags, so random texts hit many partial matches.
  const std::string letras = "<</>> :aAbB=\"x";
  auto sorteio = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += letras[gerador() % letras.size()];
    return s;
  };
  // Reference search: tries each start from de while the needle still ends by ate, folding ASCII
  // lower case to upper when sem_caixa is set.
  auto plana = [](std::string_view texto, std::string_view agulha, std::size_t de,
                  std::size_t ate, bool sem_caixa) -> std::size_t {
    for (std::size_t p = de; p + agulha.size() <= ate; ++p) {
      bool igual = true;
      for (std::size_t i = 0; i < agulha.size() && igual; ++i) {
        char a = texto[p + i];
        char b = agulha[i];
        if (sem_caixa) {
          if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
          if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        }
        igual = a == b;
      }
      if (igual) return p;
    }
    return std::string_view::npos;
  };
  const std::vector<std::string> agulhas = {"<a>", "</a>", "<A>", "<ab>", "<a ", "<a:", "</a:",
                                            "<a", "<ab", "</b", "<a x=", "<b>", "<<a>", "<"};
  for (int caso = 0; caso < 300; ++caso) {
    const std::string texto = sorteio(1 + gerador() % 200);
    TIndiceTags indice;
    indice.Constroi(texto);
    for (const std::string& agulha : agulhas) {
      for (int k = 0; k < 4; ++k) {
        const std::size_t de = gerador() % (texto.size() + 1);
        // Drawn so that de <= ate <= size, which allows empty ranges.
        const std::size_t ate = de + gerador() % (texto.size() - de + 1);
        for (const bool sem_caixa : {false, true}) {
          SCOPED_TRACE(texto + " | " + agulha + " | " + std::to_string(de) + ".." +
                       std::to_string(ate) + (sem_caixa ? " sem caixa" : ""));
          ASSERT_EQ(indice.Procura(texto, agulha, de, ate, sem_caixa),
                    plana(texto, agulha, de, ate, sem_caixa));
        }
      }
    }
  }
}

// Walking repeated groups one after the other answers, call after call,
// what the numbered extraction answers for 1, 2, 3 ..., also on broken
// texts.
TEST(LeitorTest, PercursoIgualAoGrupoNumerado) {
  // Nested MP, stray end tags, prefixed names and an empty group make both paths agree on broken
  // input too.
  const std::string textos[] = {
      "<pgto><MP><v>1</v></MP><MP><v>2</v></MP><x/><MP a=\"1\"><v>3</v></MP></pgto>",
      "<pgto><MP><v>1</v><MP><v>2</v></MP></MP></MP><MP></pgto>",
      "<pgto></MP><MP><v>1</v></MP:x><MP:y><v>2</v></MP:y></pgto>",
      "<pgto><MP><v>1</v></MP></pgto>",
      "<pgto></pgto>",
  };
  for (const std::string& texto : textos) {
    SCOPED_TRACE(texto);
    TLeitor numerado;
    numerado.SetArquivo(texto);
    TLeitor percorrido;
    percorrido.SetArquivo(texto);
    ASSERT_FALSE(numerado.rExtrai(1, "pgto").empty());
    ASSERT_FALSE(percorrido.rExtrai(1, "pgto").empty());
    // The walk state carries the search position between calls; a fresh one is used per text.
    TLeitor::TPercurso percurso;
    // Six steps pass the last MP in every text, so the empty answers after the end must match too.
    for (int n = 1; n <= 6; ++n) {
      SCOPED_TRACE(n);
      const std::string esperado(numerado.rExtrai(2, "MP", "", n));
      EXPECT_EQ(percorrido.rExtraiProximo(2, "MP", percurso), esperado);
      // Each step also leaves the same current group, so field reads agree.
      EXPECT_EQ(percorrido.rCampo(T::tcStr, "v").AsString(), numerado.rCampo(T::tcStr, "v").AsString());
    }
  }
}

TEST(LeitorTest, MoedaExataEForaDaFaixa) {
  struct Caso {
    std::string texto;
    int64_t unidades;
    bool alerta;
  };
  // Read from the decimal text to four places, rounding half up in size. Exponents are allowed,
  // and INT64_MAX units is exact. Anything past that range reads as 0 with an alert, while an
  // underflow is a quiet 0.
  const Caso casos[] = {
      {"1.00005", 10001, false},  // rounded on the decimal text, not on a double
      {"-2,5", -25000, false},
      {"1.234,5", 12345000, false},
      {"922337203685477.5807", 9223372036854775807, false},
      {"5e2", 5000000, false},
      {"", 0, false},
      {"abc", 0, false},
      {"922337203685477.5808", 0, true},
      {"99999999999999999999", 0, true},
      {"-1e300", 0, true},
      {"1e999", 0, true},
      {"1e-999", 0, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    TLeitor l = LeitorDoGrupo("<g><vCFe>" + c.texto + "</vCFe></g>");
    EXPECT_EQ(l.rCampoMoeda(T::tcDe2, "vCFe").Unidades(), c.unidades);
    if (c.alerta) {
      ASSERT_EQ(l.Alertas().size(), 1u);
      EXPECT_EQ(l.Alertas()[0],
                "Tag <vCFe> com valor fora da faixa de moeda, lido como 0: '" + c.texto + "'");
    } else {
      EXPECT_TRUE(l.Alertas().empty());
    }
  }
}

TEST(LeitorTest, PosLast) {
  // The position is 1-based and belongs to the last match; no match gives 0.
  EXPECT_EQ(TLeitor::PosLast("ab", "abcab"), 4);
  EXPECT_EQ(TLeitor::PosLast("x", "abc"), 0);
  EXPECT_EQ(TLeitor::PosLast("a", "a"), 1);
}

}  // namespace
}  // namespace tarvo::cfe
