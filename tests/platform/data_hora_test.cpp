/*
 * Checks the day-count date type. TDateTime holds days since 30 December 1899 as a double, with
 * the time of day as its fraction, as the table's zero and negative values show. Also covered are
 * millisecond rounding, rejection of impossible values, the format patterns, and the Portuguese
 * month abbreviations.
 */
#include "platform/data_hora.h"

#include <gtest/gtest.h>

#include "platform/erro.h"

namespace tarvo {
namespace {

TEST(DataHoraTest, CodificaEDecodificaDatasConhecidas) {
  struct Caso {
    int ano, mes, dia;
    double valor;
  };
  // 1970-01-01 is day 25569, and dates before the zero day are negative.
  const Caso casos[] = {
      {1899, 12, 30, 0},      {1899, 12, 31, 1},      {1900, 1, 1, 2},
      {1899, 12, 29, -1},     {2000, 2, 29, 36585},   {2026, 12, 9, 46365},
      {2026, 6, 30, 46203},   {2027, 1, 2, 46389},    {1970, 1, 1, 25569},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.ano << "-" << c.mes << "-" << c.dia);
    EXPECT_EQ(EncodeDate(c.ano, c.mes, c.dia).valor, c.valor);
    const PartesDataHora p = DecodeDateTime(TDateTime(c.valor));
    EXPECT_EQ(p.ano, c.ano);
    EXPECT_EQ(p.mes, c.mes);
    EXPECT_EQ(p.dia, c.dia);
  }
}

TEST(DataHoraTest, HoraArredondaAoMilissegundoSemPassarDoDia) {
  const TDateTime t = EncodeDateTime(2026, 12, 9, 23, 59, 59, 999);
  const PartesDataHora p = DecodeDateTime(t);
  EXPECT_EQ(p, (PartesDataHora{2026, 12, 9, 23, 59, 59, 999}));
  // Just below midnight by less than half a millisecond rounds into the next day.
  const PartesDataHora q = DecodeDateTime(TDateTime(EncodeDate(2026, 12, 9).valor + 0.99999999999));
  EXPECT_EQ(q, (PartesDataHora{2026, 12, 10, 0, 0, 0, 0}));
  EXPECT_EQ(DateOf(t), EncodeDate(2026, 12, 9));
  EXPECT_NEAR(TimeOf(t).valor, EncodeTime(23, 59, 59, 999).valor, 1e-9);
}

TEST(DataHoraTest, ValoresImpossiveisSaoRecusados) {
  // 1900 is a century year not divisible by 400, so it has no 29 February; 2024 does.
  EXPECT_FALSE(DataValida(2026, 2, 29));
  EXPECT_TRUE(DataValida(2024, 2, 29));
  EXPECT_FALSE(DataValida(1900, 2, 29));
  EXPECT_FALSE(DataValida(2026, 13, 1));
  EXPECT_FALSE(HoraValida(24, 0, 0));
  EXPECT_THROW(EncodeDate(2026, 4, 31), Erro);
  EXPECT_THROW(EncodeTime(12, 60, 0), Erro);
  // On failure TryEncodeDate leaves its output untouched, so d keeps the value 5.
  TDateTime d(5);
  EXPECT_FALSE(TryEncodeDate(2026, 0, 1, d));
  EXPECT_EQ(d.valor, 5);
}

TEST(DataHoraTest, FormatosUsadosPeloServico) {
  const TDateTime t = EncodeDateTime(2026, 12, 9, 14, 5, 31, 7);
  struct Caso {
    const char* formato;
    const char* esperado;
  };
  // mm means minutes right after an hour and mmm is the month abbreviation. Upper-case tokens work
  // too, zzz is three-digit milliseconds, single letters are unpadded, and quoted text is copied
  // literally.
  const Caso casos[] = {
      {"dd/mm/yy hh:nn:ss", "09/12/26 14:05:31"},
      {"dd/mm/yy hh:mm:ss", "09/12/26 14:05:31"},  // mm after an hour is minutes
      {"yymmdd", "261209"},
      {"mmmyyyy", "DEZ2026"},
      {"YYYYMMM", "2026DEZ"},
      {"YYYYMMDDHHNNSS", "20261209140531"},
      {"dd/mm/yy hh:nn:ss:zzz", "09/12/26 14:05:31:007"},
      {"dd/mm/yyyy", "09/12/2026"},
      {"d/m/yyyy h:n:s", "9/12/2026 14:5:31"},
      {"yyyy-mm-dd\"T\"hh:nn:ss", "2026-12-09T14:05:31"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.formato);
    EXPECT_EQ(FormatDateTime(c.formato, t), c.esperado);
  }
}

TEST(DataHoraTest, MesesEmPortugues) {
  const char* meses[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                         "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(AbreviaturaMes(m), meses[m - 1]);
  // An out-of-range month gives an empty string.
  EXPECT_EQ(AbreviaturaMes(0), "");
}

}  // namespace
}  // namespace tarvo
