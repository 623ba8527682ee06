/*
 * Checks the emulator's text helpers on fixed inputs: the access-key check digit, fixed-point
 * decimals read and written as scaled integers, Base64 against the platform implementation, UTF-8
 * validation, and the Momento timestamp type. Each table case runs under SCOPED_TRACE so that a
 * failure names its input.
 */
#include "emulator/texto.h"

#include <gtest/gtest.h>

#include "emulator/momento.h"
#include "platform/base64.h"

namespace tarvo::emulator {
namespace {

TEST(TextoTest, DigitoDaChave) {
  // digitos43 is the key without its last digit, and digito is the expected check digit. The third
  // case fits a modulo-11 scheme with the rightmost digit weighted 2: the sum is 2, and 11 - 2 =
  // 9.
  struct Caso { const char* digitos43; int digito; };
  const Caso casos[] = {
      {"3515086109900800014159900000401900014612345", 6},
      {"3526121122233300018159900004019000001123456", 8},
      {"0000000000000000000000000000000000000000001", 9},
      // Remainder 1 gives 10, and remainder 0 gives 11: both become 0.
      {"3526121122233300018159900004019000001000013", 0},
      {"0000000000000000000000000000000000000000000", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitos43);
    EXPECT_EQ(DigitoChave(c.digitos43), c.digito);
  }
}

TEST(TextoTest, DecimaisExatos) {
  EXPECT_EQ(LeDecimal("10", 2), 1000);
  EXPECT_EQ(LeDecimal(" 10.5 ", 2), 1050);
  EXPECT_EQ(LeDecimal("1.5000", 2), 150);  // trailing zeros beyond the scale are harmless
  EXPECT_EQ(LeDecimal("0.001", 3), 1);
  // Scale 2 means results are in hundredths, so 10 becomes 1000 above. The rejected inputs are
  // empty text, a comma, a sign, more nonzero decimals than the scale, letters, two points, no
  // integer digits, and an exponent.
  for (const char* ruim : {"", "1,50", "-1.00", "1.234", "abc", "1.2.3", ".5", "1e3"}) {
    SCOPED_TRACE(ruim);
    EXPECT_FALSE(LeDecimal(ruim, 2).has_value());
  }
  EXPECT_EQ(EscreveDecimal(5, 2), "0.05");
  EXPECT_EQ(EscreveDecimal(123456, 4), "12.3456");
  // Half away from zero, or truncation for fuel items.
  EXPECT_EQ(MultiplicaDivide(25000, 1990, 100000), 498);
  // 25000 x 1990 / 100000 = 497.5, so rounding gives 498 and the truncating flag gives 497. The
  // next call overflows the product and yields no value.
  EXPECT_EQ(MultiplicaDivide(25000, 1990, 100000, true), 497);
  EXPECT_FALSE(MultiplicaDivide(INT64_MAX / 2, 3, 1).has_value());
}

// The emulator's encoder must round-trip through the platform decoder, and its own
// optional-returning decoder must agree. The last input contains a NUL, so it is built with an
// explicit length.
TEST(TextoTest, Base64ConfereComOutraImplementacao) {
  for (const std::string bytes : {std::string(""), std::string("a"), std::string("ab"),
                                  std::string("abc"), std::string("\xC3\xA7\x00\xFF", 4)}) {
    SCOPED_TRACE(bytes);
    const std::string codificado = CodificaBase64(bytes);
    std::string decodificado;
    ASSERT_TRUE(tarvo::DecodificaBase64(codificado, decodificado));
    EXPECT_EQ(decodificado, bytes);
    EXPECT_EQ(DecodificaBase64(codificado), bytes);
  }
  // An invalid character and padding placed before data both yield no value.
  EXPECT_FALSE(DecodificaBase64("ab$=").has_value());
  EXPECT_FALSE(DecodificaBase64("a=bc").has_value());
}

TEST(TextoTest, Utf8) {
  EXPECT_TRUE(Utf8Valido("Rejei\xC3\xA7\xC3\xA3o"));
  EXPECT_FALSE(Utf8Valido("Rejei\xE7\xE3o"));  // Windows-1252
  EXPECT_FALSE(Utf8Valido("\xC3"));
  EXPECT_FALSE(Utf8Valido("\xC0\xAF"));  // overlong
}

TEST(MomentoTest, LeEscreveEConta) {
  // Le takes exactly fourteen digits, YYYYMMDDHHMMSS. One second after the last second of a year
  // rolls into the next year, and one day after 28 February 2024 lands on the 29th.
  const auto m = Momento::Le("20261231235959");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->Texto(), "20261231235959");
  EXPECT_EQ(Momento::DeSegundos(m->Segundos() + 1).Texto(), "20270101000000");
  EXPECT_EQ(Momento::DeSegundos(Momento::Le("20240228120000")->Segundos() + 86400).Data(),
            "20240229");
  // The rejected inputs are a 30 February, thirteen digits, hour 24, and letters in the year.
  for (const char* ruim : {"20260230000000", "2026123123595", "20261231246000", "abcd1231235959"}) {
    SCOPED_TRACE(ruim);
    EXPECT_FALSE(Momento::Le(ruim).has_value());
  }
}

}  // namespace
}  // namespace tarvo::emulator
