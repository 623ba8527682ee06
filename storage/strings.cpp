/*
 * Implements the UTF-8 text helpers. Accents are folded through a table of two-byte code points,
 * digits are filtered out of text, integers are parsed strictly with std::from_chars, and prefixes
 * are cut by counting characters with ProximoCaractereUtf8. Each function walks its input once and
 * none keeps state.
 */
#include "storage/strings.h"

#include <charconv>

#include "platform/codepage.h"

namespace tarvo::storage {

namespace {

// Every accented letter of the table is a two-byte UTF-8 sequence (U+00C0 to
// U+00FC); the replacement is one ASCII letter.
struct Troca {
  char32_t de;
  char para;
};
// Searched one entry at a time for each two-byte sequence; a code point that is not listed is
// copied as it stands.
constexpr Troca kAcentos[] = {
    {U'à', 'a'}, {U'â', 'a'}, {U'ê', 'e'}, {U'ô', 'o'}, {U'û', 'u'}, {U'ã', 'a'}, {U'õ', 'o'},
    {U'á', 'a'}, {U'é', 'e'}, {U'í', 'i'}, {U'ó', 'o'}, {U'ú', 'u'}, {U'ç', 'c'}, {U'ü', 'u'},
    {U'À', 'A'}, {U'Â', 'A'}, {U'Ê', 'E'}, {U'Ô', 'O'}, {U'Û', 'U'}, {U'Ã', 'A'}, {U'Õ', 'O'},
    {U'Á', 'A'}, {U'É', 'E'}, {U'Í', 'I'}, {U'Ó', 'O'}, {U'Ú', 'U'}, {U'Ç', 'C'}, {U'Ü', 'U'},
};

}  // namespace

std::string RemoveAcentos(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(texto[i]);
    // Every entry's code point lies in U+00C0..U+00FF, whose UTF-8 lead byte is 0xC3, so any other
    // byte is copied unchanged. A 0xC3 at the very end of the text is copied the same way.
    if ((b0 == 0xC3) && i + 1 < texto.size()) {
      const auto b1 = static_cast<unsigned char>(texto[i + 1]);
      if ((b1 & 0xC0) == 0x80) {
        // For ç (bytes C3 A7): (0x03 << 6) | 0x27 = 0xE7, which is the code point U+00E7, and the
        // table maps it to 'c'.
        const char32_t ponto = static_cast<char32_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F));
        bool trocou = false;
        for (const Troca& t : kAcentos) {
          if (t.de == ponto) {
            saida += t.para;
            trocou = true;
            break;
          }
        }
        // Both bytes are kept for an unlisted letter, and the increment below skips the
        // continuation byte so it is not copied twice.
        if (!trocou) saida.append(texto.substr(i, 2));
        ++i;
        continue;
      }
    }
    saida += texto[i];
  }
  return saida;
}

std::string SoNumeros(std::string_view texto) {
  std::string saida;
  for (char c : texto) {
    if (c >= '0' && c <= '9') saida += c;
  }
  return saida;
}

std::optional<int> InteiroDoTexto(std::string_view texto) {
  while (!texto.empty() && texto.front() == ' ') texto.remove_prefix(1);
  while (!texto.empty() && texto.back() == ' ') texto.remove_suffix(1);
  // from_chars does not accept a leading '+', so it is dropped here; a leading '-' is read by
  // from_chars itself.
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  int valor = 0;
  const char* fim = texto.data() + texto.size();
  const auto [ptr, ec] = std::from_chars(texto.data(), fim, valor);
  // Requiring ptr == fim rejects trailing text such as "12a". A value outside int gives
  // result_out_of_range, so it also ends as nullopt.
  if (texto.empty() || ec != std::errc() || ptr != fim) return std::nullopt;
  return valor;
}

std::string PrimeirosCaracteres(std::string_view texto, size_t n) {
  size_t i = 0;
  for (size_t contados = 0; contados < n && i < texto.size(); ++contados) {
    // The loop makes at most n calls and stops early at the end of the text; the prefix is then
    // cut at the byte offset i that the calls reached.
    ProximoCaractereUtf8(texto, i);
  }
  return std::string(texto.substr(0, i));
}

}  // namespace tarvo::storage
