/*
 * Tests Currency, a fixed-point value counted in ten-thousandths (Unidades), together with
 * FormataDecimal. Text and double inputs round to the nearest unit, and ToString rounds again to
 * the places asked.
 */
#include "cfe/moeda.h"

#include <gtest/gtest.h>

#include "cfe/gerador.h"

namespace tarvo::cfe {
namespace {

TEST(CurrencyTest, TextoArredondaAoDecimoDeMilesimoMaisProximo) {
  struct Caso {
    std::string texto;
    int64_t unidades;
  };
  // Only a sign, digits and one dot are accepted, with halves rounding away from zero: -1.23455
  // gives -12346. Commas, exponents, leading spaces and values past INT64_MAX give no value.
  const Caso casos[] = {
      {"0", 0},          {"12.5", 125000},       {"1.23456", 12346},  {"1.23454", 12345},
      {"-1.23455", -12346}, {"0.00005", 1},      {"0.99995", 10000},  {"+3", 30000},
      {"922337203685477.5807", INT64_MAX},       {".5", 5000},        {"7.", 70000},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const auto v = Currency::FromTexto(c.texto);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->Unidades(), c.unidades);
  }
  for (const char* ruim : {"", "-", "1,5", "1.2.3", "abc", " 1", "1e3", "99999999999999999999"}) {
    SCOPED_TRACE(ruim);
    EXPECT_FALSE(Currency::FromTexto(ruim).has_value());
  }
}

TEST(CurrencyTest, DoubleEArredondadoEOTextoTemAsCasasPedidas) {
  EXPECT_EQ(Currency::FromDouble(4.87655).Unidades(), 48766);
  EXPECT_EQ(Currency::FromDouble(-0.00005).Unidades(), -1);
  // The double sum is not exactly 0.3, but rounding to units gives 3000.
  EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Unidades(), 3000);
  EXPECT_EQ(Currency::FromUnidades(15000).ToString(2), "1.50");
  EXPECT_EQ(Currency::FromUnidades(12345).ToString(2), "1.23");
  EXPECT_EQ(Currency::FromUnidades(12350).ToString(2), "1.24");
  EXPECT_EQ(Currency::FromUnidades(-12350).ToString(2), "-1.24");
  // -0.0001 rounds to zero and is written with no sign.
  EXPECT_EQ(Currency::FromUnidades(-1).ToString(2), "0.00");
  EXPECT_EQ(Currency::FromUnidades(7).ToString(), "0.0007");
  // INT64_MIN ends in .5808, so with no places it rounds away from zero to ...478.
  EXPECT_EQ(Currency::FromUnidades(INT64_MIN).ToString(0), "-922337203685478");
  EXPECT_DOUBLE_EQ(Currency::FromUnidades(95690).ToDouble(), 9.569);
  EXPECT_EQ(Currency::FromUnidades(1) + Currency::FromUnidades(2), Currency::FromUnidades(3));
  EXPECT_LT(Currency::FromUnidades(700), Currency::FromUnidades(800));
}

// Decimal fields keep every place of a big value: a double is written from
// the shortest decimal that reads back as it, a text from its own digits.
// (Also run on Windows, where the writer's own tests are left out.)
TEST(CurrencyTest, DecimaisGrandesEscritosComTodasAsCasas) {
  EXPECT_EQ(FormataDecimal(ValorCampo(12345678901234.567), 2), "12345678901234.57");
  EXPECT_EQ(FormataDecimal(ValorCampo("12345678901234.567"), 3), "12345678901234.567");
  EXPECT_EQ(FormataDecimal(ValorCampo(2.675), 2), "2.68");
  EXPECT_EQ(FormataDecimal(ValorCampo(-0.125), 2), "-0.13");
  EXPECT_EQ(FormataDecimal(ValorCampo(1e20), 2), "100000000000000000000.00");
  EXPECT_EQ(FormataDecimal(ValorCampo::Decimal(INT64_MAX, 4), 4), "922337203685477.5807");
}

}  // namespace
}  // namespace tarvo::cfe
