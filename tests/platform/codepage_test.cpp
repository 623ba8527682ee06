/*
 * Tests conversions between UTF-8, the single-byte Windows code page and UTF-16, along with UTF-8
 * validation, case mapping, Base64 and the clocks. The conversion cases are checked in both
 * directions from one table.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "platform/base64.h"
#include "platform/relogio.h"

namespace tarvo {
namespace {

TEST(CodePageTest, Utf8ParaAnsiEVolta) {
  struct Caso {
    std::string utf8;
    std::string ansi;
  };
  const Caso casos[] = {
      {"Servico", "Servico"},
      {"Versão", "Vers\xE3o"},
      {"ÇÃÉ àü", "\xC7\xC3\xC9 \xE0\xFC"},
      {"€ “x” …", "\x80 \x93x\x94 \x85"},
      {"Š œ Ÿ", "\x8A \x9C \x9F"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ParaAnsi(c.utf8), c.ansi);
    EXPECT_EQ(AnsiParaUtf8(c.ansi), c.utf8);
  }
}

TEST(CodePageTest, CaracteresForaDaPaginaViramInterrogacao) {
  // A valid character with no byte in the page becomes a single '?'. Malformed input is replaced
  // byte by byte, so the two-byte overlong pair gives two.
  EXPECT_EQ(Utf8ParaAnsi("a\xE2\x82\xBF" "b"), "a?b");        // U+20BF, no cp1252 byte
  EXPECT_EQ(Utf8ParaAnsi("\xF0\x9F\x98\x80"), "?");           // emoji
  EXPECT_EQ(Utf8ParaAnsi("x\xC3"), "x?");                      // truncated sequence
  EXPECT_EQ(Utf8ParaAnsi("\xC0\xAF"), "??");                   // overlong '/'
  // In the other direction, bytes the page leaves undefined are not turned into '?'.
  EXPECT_EQ(AnsiParaUtf8("\x81\x8D"), "\xC2\x81\xC2\x8D");     // undefined bytes kept
}

TEST(CodePageTest, ValidaUtf8) {
  EXPECT_TRUE(Utf8Valido("Versão €"));
  EXPECT_FALSE(Utf8Valido("Vers\xE3o"));
  // Encoded surrogates are invalid, and the empty string counts as valid.
  EXPECT_FALSE(Utf8Valido("\xED\xA0\x80"));  // surrogate
  EXPECT_TRUE(Utf8Valido(""));
}

TEST(CodePageTest, Utf16IdaEVolta) {
  const std::string s = "Ação 😀";
  const std::u16string w = Utf8ParaUtf16(s);
  // The four letters and the space take one unit each and the emoji takes a surrogate pair, giving
  // 7.
  EXPECT_EQ(w.size(), 7u);
  EXPECT_EQ(Utf16ParaUtf8(w), s);
}

TEST(CodePageTest, Maiusculas) {
  // The Ascii variants change only ASCII letters, while Maiusculas also changes accented ones.
  EXPECT_EQ(MaiusculasAscii("sim é"), "SIM é");
  EXPECT_EQ(Maiusculas("rejeição"), "REJEIÇÃO");
  EXPECT_EQ(MinusculasAscii("UTF-8 Ç"), "utf-8 Ç");
}

TEST(Base64Test, CodificaEDecodifica) {
  const std::string casos[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar",
                               std::string("\0\xFF\x10", 3)};
  for (const std::string& c : casos) {
    std::string volta;
    ASSERT_TRUE(DecodificaBase64(CodificaBase64(c), volta));
    EXPECT_EQ(volta, c);
  }
  EXPECT_EQ(CodificaBase64("foobar"), "Zm9vYmFy");
  EXPECT_EQ(CodificaBase64("fo"), "Zm8=");
  std::string s;
  // Line breaks inside the input are skipped.
  EXPECT_TRUE(DecodificaBase64("Zm9v\r\nYmFy", s));
  EXPECT_EQ(s, "foobar");
}

TEST(Base64Test, TextoInvalidoFalha) {
  std::string s;
  // The rejected inputs are a bad character, a length that is not a multiple of four, padding
  // before data, three padding characters, and a whole extra group of padding.
  for (const char* ruim : {"Zm9v!", "Zm9vY", "Zm=9v", "Z===", "Zm9vYmFy===="}) {
    SCOPED_TRACE(ruim);
    EXPECT_FALSE(DecodificaBase64(ruim, s));
  }
}

TEST(RelogioTest, ManualAvancaAoDormir) {
  RelogioManual r(EncodeDateTime(2026, 6, 30, 23, 59, 59));
  // Dormir advances the manual clock instead of waiting and adds the time to dormido_ms. 2000 ms
  // after 23:59:59 on 30 June is 00:00:01 on 1 July.
  r.Dormir(2000);
  EXPECT_EQ(r.dormido_ms(), 2000);
  const PartesDataHora p = DecodeDateTime(r.Agora());
  EXPECT_EQ(p, (PartesDataHora{2026, 7, 1, 0, 0, 1, 0}));
}

TEST(RelogioTest, SistemaDaUmaDataPlausivel) {
  RelogioSistema r;
  // Only a lower bound is checked, since the real time is unknown.
  EXPECT_GT(r.Agora().valor, EncodeDate(2024, 1, 1).valor);
}

}  // namespace
}  // namespace tarvo
