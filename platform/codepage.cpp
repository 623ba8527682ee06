/*
 * Converts between UTF-8, UTF-16 and Windows-1252 by hand, so results don't depend on the system's
 * locale. ProximoCodigo is the UTF-8 decoder under every reader here, and AcrescentaUtf8 the
 * encoder. Windows-1252 differs from Latin-1 only in bytes 0x80-0x9F, which kAlto maps. Invalid
 * input never stops a conversion: it becomes '?', U+FFFD or, in Maiusculas, the raw byte.
 */
#include "platform/codepage.h"

#include <cstdint>

namespace tarvo {
namespace {

// Code points of bytes 0x80-0x9F in Windows-1252; the undefined five map to
// themselves, as the system's own conversion does.
constexpr char16_t kAlto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Lies outside the code-point range, so it cannot clash with a decoded character.
constexpr char32_t kInvalido = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at `i`, advancing it; kInvalido for a bad one
// (then `i` moves one byte).
char32_t ProximoCodigo(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int n = 0;
  char32_t cp = 0;
  char32_t minimo = 0;
  if ((b0 & 0xE0) == 0xC0) {
    n = 1, cp = b0 & 0x1F, minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2, cp = b0 & 0x0F, minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3, cp = b0 & 0x07, minimo = 0x10000;
  } else {
    ++i;
    return kInvalido;
  }
  // The last continuation byte is at i + n, so it must lie before the end; a sequence cut off by
  // the end is invalid.
  if (i + static_cast<size_t>(n) >= s.size()) {
    ++i;
    return kInvalido;
  }
  for (int k = 1; k <= n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kInvalido;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // minimo rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogate values and
  // values past U+10FFFF are rejected too.
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kInvalido;
  }
  i += n + 1;
  return cp;
}

void AcrescentaUtf8(std::string& saida, char32_t cp) {
  if (cp < 0x80) {
    saida += static_cast<char>(cp);
  } else if (cp < 0x800) {
    saida += static_cast<char>(0xC0 | (cp >> 6));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    saida += static_cast<char>(0xE0 | (cp >> 12));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    saida += static_cast<char>(0xF0 | (cp >> 18));
    saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char ParaAnsi(char32_t cp) {
  // Below 0x80 and from 0xA0 to 0xFF the code point equals the byte; the others are looked up in
  // kAlto, so U+20AC gives 0x80.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int k = 0; k < 32; ++k)
    if (kAlto[k] == cp) return static_cast<char>(0x80 + k);
  return '?';
}

}  // namespace

char32_t ProximoCaractereUtf8(std::string_view texto, size_t& i) {
  const char32_t cp = ProximoCodigo(texto, i);
  return cp == kInvalido ? 0xFFFD : cp;
}

std::string Utf8ParaAnsi(std::string_view utf8) {
  std::string saida;
  saida.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      saida += static_cast<char>(b);
      ++i;
      continue;
    }
    const char32_t cp = ProximoCodigo(utf8, i);
    // 'é' (C3 A9) decodes to 0xE9 and becomes byte 0xE9. A bad sequence advances one byte, so each
    // of its bytes becomes '?'.
    saida += cp == kInvalido ? '?' : ParaAnsi(cp);
  }
  return saida;
}

std::string AnsiParaUtf8(std::string_view ansi) {
  std::string saida;
  // Reserves a little extra, since bytes from 0x80 up take two or three bytes in UTF-8.
  saida.reserve(ansi.size() + ansi.size() / 8);
  for (char c : ansi) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      saida += c;
    else if (b < 0xA0)
      AcrescentaUtf8(saida, kAlto[b - 0x80]);
    else
      AcrescentaUtf8(saida, b);
  }
  return saida;
}

bool Utf8Valido(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    if (ProximoCodigo(bytes, i) == kInvalido) return false;
  }
  return true;
}

std::u16string Utf8ParaUtf16(std::string_view utf8) {
  std::u16string saida;
  saida.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = ProximoCodigo(utf8, i);
    if (cp == kInvalido) cp = 0xFFFD;
    // Above the basic plane a surrogate pair is written: U+1F600 leaves 0xF600, giving 0xD83D then
    // 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      saida += static_cast<char16_t>(0xD800 + (cp >> 10));
      saida += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      saida += static_cast<char16_t>(cp);
    }
  }
  return saida;
}

std::string Utf16ParaUtf8(std::u16string_view utf16) {
  std::string saida;
  saida.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // A high surrogate pairs only with a following low one; any other surrogate unit becomes
    // U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AcrescentaUtf8(saida, cp);
  }
  return saida;
}

std::string MaiusculasAscii(std::string_view texto) {
  std::string s(texto);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string MinusculasAscii(std::string_view texto) {
  std::string s(texto);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Maiusculas(std::string_view utf8) {
  std::string saida;
  saida.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t inicio = i;
    char32_t cp = ProximoCodigo(utf8, i);
    if (cp == kInvalido) {
      // An invalid byte is copied unchanged, unlike in the other conversions, and decoding resumes
      // at the next byte.
      saida += utf8[inicio];
      continue;
    }
    // Latin-1 lower-case letters sit 32 above their capitals (ç 0xE7 becomes Ç 0xC7). 0xF7 is the
    // division sign, and 0xFF is left as it is.
    if (cp >= 'a' && cp <= 'z')
      cp -= 32;
    else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
      cp -= 32;
    AcrescentaUtf8(saida, cp);
  }
  return saida;
}

}  // namespace tarvo
