/*
 * Checks the helpers that build SQL literals, along with two text helpers. StrSQL quotes text
 * after removing apostrophes, commas and NUL bytes, and turns empty text into a quoted blank.
 * AspasSQL instead doubles apostrophes and keeps everything else. FloatSQL writes a point decimal
 * with up to 15 significant digits, switching to an E exponent at the extremes, and writes Null
 * for NaN or infinity. Dates use day/month/year, with Null for non-positive dates. RemoveAcentos
 * maps only a fixed set of letters, and SoNumeros keeps only ASCII digits.
 */
#include "storage/sql.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>

#include "storage/strings.h"

namespace tarvo::storage {
namespace {

TEST(SqlTest, StrSQLTiraApostrofosEVirgulas) {
  struct Caso {
    std::string entrada, saida;
  };
  // Text that is nothing but apostrophes and commas ends up empty and so becomes "' '". Text made
  // only of spaces is kept as it is.
  const Caso casos[] = {
      {"O'Neil, Ltd", "'ONeil Ltd'"},
      {"", "' '"},
      {"',',''", "' '"},
      {"   ", "'   '"},
      {"Pão de Açúcar", "'Pão de Açúcar'"},
      {"1,5", "'15'"},
      {std::string("a\0b", 3), "'ab'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(StrSQL(c.entrada), c.saida);
  }
}

TEST(SqlTest, AspasSQLDobraApostrofos) {
  EXPECT_EQ(AspasSQL("d'Água"), "'d''Água'");
  EXPECT_EQ(AspasSQL(""), "''");
  EXPECT_EQ(AspasSQL("''"), "''''''");
  EXPECT_EQ(AspasSQL("a,b"), "'a,b'");
  EXPECT_EQ(AspasSQL(std::string("x'\0y", 4)), "'x''y'");  // one statement, not cut at NUL
}

TEST(SqlTest, IntSQL) {
  EXPECT_EQ(IntSQL(59), "59");
  EXPECT_EQ(IntSQL(-12), "-12");
  EXPECT_EQ(IntSQL(0), "0");
  // The lowest 32-bit value must print without overflowing when it is negated.
  EXPECT_EQ(IntSQL(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST(SqlTest, FloatSQLFormaGeralComPonto) {
  struct Caso {
    double valor;
    std::string saida;
  };
  // Values are rounded to 15 significant digits: 1/3 gives fifteen 3s, and 999999999999999.9
  // rounds up to 1E15. 0.000015 stays plain but 0.0000015 becomes 1.5E-6, and sixteen integer
  // digits switch to the exponent. Negative zero prints as "0".
  const Caso casos[] = {
      {25.9, "25.9"},
      {30, "30"},
      {-4.1, "-4.1"},
      {2.5, "2.5"},
      {1000000, "1000000"},
      {10.10 + 20.20, "30.3"},
      {0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {0.0000015, "1.5E-6"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {1e20, "1E20"},
      {-2.5e-7, "-2.5E-7"},
      {1.0 / 3.0, "0.333333333333333"},
      {2.0 / 3.0, "0.666666666666667"},
      {999999999999999.9, "1E15"},
      {std::numeric_limits<double>::quiet_NaN(), "Null"},
      {std::numeric_limits<double>::infinity(), "Null"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.saida);
    EXPECT_EQ(FloatSQL(c.valor), c.saida);
  }
}

// A machine whose regional settings use the decimal comma still writes the point.
TEST(SqlTest, FloatSQLIndependeDaVirgulaDecimalDaMaquina) {
  struct Virgula : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The comma facet is installed in both the C++ global locale and the C LC_NUMERIC setting,
  // because a formatter could read either one.
  const std::locale anterior = std::locale::global(std::locale(std::locale(), new Virgula));
  const char* c_anterior = std::setlocale(LC_NUMERIC, nullptr);
  // The pointer from setlocale can be overwritten by later setlocale calls, so the name is copied
  // before the locale changes.
  const std::string guardado = c_anterior ? c_anterior : "C";
  // Any installed locale with a decimal comma, when there is one.
  for (const char* nome : {"pt_BR.UTF-8", "de_DE.UTF-8", "pt_BR", "de_DE"}) {
    // setlocale returns null for a locale that isn't installed. If none of these is installed,
    // only the C++ locale is altered.
    if (std::setlocale(LC_NUMERIC, nome)) break;
  }
  const std::string a = FloatSQL(2.5);
  const std::string b = FloatSQL(1000000);
  // Both locales are restored before the checks, so later tests never run under the comma.
  std::setlocale(LC_NUMERIC, guardado.c_str());
  std::locale::global(anterior);
  EXPECT_EQ(a, "2.5");
  EXPECT_EQ(b, "1000000");
}

// Zero, negative and year-1 dates give Null from DataSQL. HoraSQL and DataHoraSQL still format
// zero, as midnight of 30/12/1899.
TEST(SqlTest, DatasEHoras) {
  const TDateTime dia = EncodeDateTime(2026, 12, 9, 10, 0, 0);
  EXPECT_EQ(DataSQL(dia), "'09/12/2026'");
  EXPECT_EQ(DataSQL(TDateTime(0)), "Null");
  EXPECT_EQ(DataSQL(TDateTime(-1)), "Null");
  EXPECT_EQ(DataSQL(EncodeDate(1, 1, 1)), "Null");
  EXPECT_EQ(HoraSQL(EncodeDateTime(2026, 12, 9, 14, 5, 31)), "'14:05:31'");
  EXPECT_EQ(HoraSQL(TDateTime(0)), "'00:00:00'");
  EXPECT_EQ(DataHoraSQL(EncodeDateTime(2026, 12, 9, 14, 5, 31)), "'09/12/2026 14:05:31'");
  EXPECT_EQ(DataHoraSQL(TDateTime(0)), "'30/12/1899 00:00:00'");
}

// Only the listed accented letters are mapped. Other accents, symbols and incomplete UTF-8
// sequences pass through byte for byte.
TEST(StringsTest, RemoveAcentosPelaTabela) {
  struct Caso {
    std::string entrada, saida;
  };
  const Caso casos[] = {
      {"àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ", "aaeouaoaeioucuAAEOUAOAEIOUCU"},
      {"Ç Ã É", "C A E"},
      {"è ì ò ù î ä ñ", "è ì ò ù î ä ñ"},
      {"Rejeição", "Rejeicao"},
      {"", ""},
      {"€ ok", "€ ok"},
      {"\xC3", "\xC3"},
      {"a\xC3(", "a\xC3("},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    EXPECT_EQ(RemoveAcentos(c.entrada), c.saida);
  }
}

TEST(StringsTest, SoNumeros) {
  const std::string chave = "35261212345678000190590000123450001234567890";
  EXPECT_EQ(SoNumeros("CFe" + chave), chave);
  EXPECT_EQ(SoNumeros("a1b2 c3-"), "123");
  EXPECT_EQ(SoNumeros("sem digitos"), "");
  // Fractions, superscripts and non-Latin digits are not ASCII digits, so they are dropped.
  EXPECT_EQ(SoNumeros("½²٣"), "");
}

}  // namespace
}  // namespace tarvo::storage
