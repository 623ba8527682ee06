/*
 * Checks ConsultaMemoria, an in-memory result built from column names and rows of typed values,
 * where std::monostate stands for database null. Fields are read by name without regard to case
 * and converted between integer, text, double and date-time. Null reads as zero, empty text or an
 * empty date. Failures surface as ErroBanco with a readable message. The cursor moves with Proximo
 * until Eof, and LeDataHoraTexto parses the accepted date-time text forms.
 */
#include "storage/valor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvo::storage {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

// One row holding each kind of value: integer, text, double, date-time, null, numeric text padded
// with spaces, and date text.
ConsultaMemoria UmaLinha() {
  return ConsultaMemoria(
      {"cod_vnd_nota", "Resposta", "vlr", "data", "nulo", "texto_numero", "texto_data"},
      {{int64_t{1234}, std::string("Emitido com sucesso"), 25.9,
        EncodeDateTime(2026, 12, 9, 14, 5, 31), std::monostate{}, std::string(" 42 "),
        std::string("09/12/2026 14:05:31")}});
}

TEST(ValorTest, NuloLidoComoZeroVazioEDataVazia) {
  const ConsultaMemoria c = UmaLinha();
  EXPECT_TRUE(c.EhNulo("nulo"));
  EXPECT_FALSE(c.EhNulo("vlr"));
  EXPECT_EQ(c.ComoInteiro("nulo"), 0);
  EXPECT_EQ(c.ComoTexto("nulo"), "");
  EXPECT_EQ(c.ComoDouble("nulo"), 0.0);
  EXPECT_EQ(c.ComoDataHora("nulo"), TDateTime());
}

TEST(ValorTest, CamposPeloNomeSemDiferencaDeCaixa) {
  const ConsultaMemoria c = UmaLinha();
  EXPECT_EQ(c.ComoInteiro("COD_VND_NOTA"), 1234);
  EXPECT_EQ(c.ComoTexto("cod_vnd_nota"), "1234");
  EXPECT_EQ(c.ComoTexto("resposta"), "Emitido com sucesso");
  EXPECT_EQ(c.ComoTexto("VLR"), "25.9");
  // The double 25.9 is rounded to 26, not truncated to 25.
  EXPECT_EQ(c.ComoInteiro("vlr"), 26);
  EXPECT_EQ(c.ComoTexto("data"), "09/12/2026 14:05:31");
  EXPECT_EQ(c.ComoInteiro("Texto_Numero"), 42);
  EXPECT_EQ(c.ComoDouble("texto_numero"), 42.0);
  EXPECT_EQ(c.ComoDataHora("texto_data"), EncodeDateTime(2026, 12, 9, 14, 5, 31));
  // The message quotes the field name exactly as the caller wrote it.
  EXPECT_THAT([&] { c.ComoInteiro("CFE_SAT_BEF"); },
              ThrowsMessage<ErroBanco>("Campo 'CFE_SAT_BEF' não encontrado"));
}

TEST(ValorTest, TextoQueNaoEhNumeroNemDataFalha) {
  const ConsultaMemoria c({"t"}, {{std::string("SP")}});
  EXPECT_THAT([&] { c.ComoInteiro("t"); },
              ThrowsMessage<ErroBanco>("'SP' não é um valor inteiro válido"));
  EXPECT_THAT([&] { c.ComoDouble("t"); },
              ThrowsMessage<ErroBanco>("'SP' não é um valor numérico válido"));
  EXPECT_THAT([&] { c.ComoDataHora("t"); },
              ThrowsMessage<ErroBanco>("'SP' não é uma data e hora válida"));
}

TEST(ValorTest, PercorreLinhasAteOFim) {
  ConsultaMemoria c({"n"}, {{int64_t{1}}, {int64_t{2}}});
  std::vector<int64_t> lidos;
  for (; !c.Eof(); c.Proximo()) lidos.push_back(c.ComoInteiro("n"));
  EXPECT_EQ(lidos, (std::vector<int64_t>{1, 2}));
  // Moving past the end keeps Eof true, and any read there fails with a message about the current
  // record.
  c.Proximo();
  EXPECT_TRUE(c.Eof());
  EXPECT_THAT([&] { c.ComoInteiro("n"); }, ThrowsMessage<ErroBanco>(HasSubstr("registro atual")));

  const ConsultaMemoria vazia({"n"}, {});
  EXPECT_TRUE(vazia.Eof());
}

TEST(ValorTest, LeDataHoraTexto) {
  struct Caso {
    std::string texto;
    bool ok;
    TDateTime esperado;
  };
  // Accepted forms are day/month/year with optional hh:nn or hh:nn:ss, and ISO dates with a space
  // or "T" and an optional fraction. Fractions are cut to milliseconds, so .1234567 reads as 123.
  // Impossible dates, hour 25, single-digit days, trailing text and a bare final dot are rejected.
  const Caso casos[] = {
      {"09/12/2026 14:05:31", true, EncodeDateTime(2026, 12, 9, 14, 5, 31)},
      {"09/12/2026", true, EncodeDate(2026, 12, 9)},
      {"09/12/2026 14:05", true, EncodeDateTime(2026, 12, 9, 14, 5, 0)},
      {"2026-12-09 14:05:31", true, EncodeDateTime(2026, 12, 9, 14, 5, 31)},
      {"2026-12-09T14:05:31.250", true, EncodeDateTime(2026, 12, 9, 14, 5, 31, 250)},
      {"2026-12-09 14:05:31.1234567", true, EncodeDateTime(2026, 12, 9, 14, 5, 31, 123)},
      {"2026-12-09", true, EncodeDate(2026, 12, 9)},
      {"30/12/1899 00:00:00", true, TDateTime(0)},
      {"31/02/2026", false, {}},
      {"09/12/2026 25:00:00", false, {}},
      {"9/12/2026", false, {}},
      {"09/12/2026x", false, {}},
      {"2026-12-09 14:05:31.", false, {}},
      {"amanhã", false, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    // The -99 start means a success that doesn't write the result is caught. On failure the value
    // is not checked.
    TDateTime lido(-99);
    EXPECT_EQ(LeDataHoraTexto(c.texto, lido), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(lido.valor, c.esperado.valor);
    }
  }
}

}  // namespace
}  // namespace tarvo::storage
