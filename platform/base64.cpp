/*
 * Encodes and decodes standard Base64 using the alphabet and an inverse table built at compile
 * time. Encoding packs each three bytes into 24 bits and emits four 6-bit indexes. Decoding adds 6
 * bits per character, emits a byte whenever 8 are available, and checks the counts only at the
 * end.
 */
#include "platform/base64.h"

#include <array>

namespace tarvo {
namespace {

constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> TabelaInversa() {
  std::array<signed char, 256> t{};
  // Every byte outside the alphabet stays -1, which decoding rejects.
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlfabeto[i])] = static_cast<signed char>(i);
  return t;
}

constexpr auto kInversa = TabelaInversa();

}  // namespace

std::string CodificaBase64(std::string_view bytes) {
  std::string saida;
  saida.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    saida += kAlfabeto[(v >> 18) & 63];
    saida += kAlfabeto[(v >> 12) & 63];
    saida += kAlfabeto[(v >> 6) & 63];
    saida += kAlfabeto[v & 63];
  }
  const size_t resto = bytes.size() - i;
  if (resto > 0) {
    // Example: 'Ma' (0x4D, 0x61) gives v = 0x4D6100, indexes 19, 22 and 4, so the output is
    // 'TWE='.
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (resto == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    saida += kAlfabeto[(v >> 18) & 63];
    saida += kAlfabeto[(v >> 12) & 63];
    saida += resto == 2 ? kAlfabeto[(v >> 6) & 63] : '=';
    saida += '=';
  }
  return saida;
}

bool DecodificaBase64(std::string_view texto, std::string& saida) {
  saida.clear();
  saida.reserve(texto.size() / 4 * 3);
  unsigned acumulado = 0;
  int bits = 0;
  int enchimento = 0;
  size_t validos = 0;
  for (char c : texto) {
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    if (c == '=') {
      ++enchimento;
      continue;
    }
    if (enchimento > 0) return false;  // data after padding
    const int v = kInversa[static_cast<unsigned char>(c)];
    if (v < 0) return false;
    ++validos;
    acumulado = (acumulado << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += static_cast<char>((acumulado >> bits) & 0xFF);
    }
  }
  // A single leftover character holds only 6 bits, too few for a byte. With padding, data and '='
  // must fill whole groups of four; unpadded text such as 'TWE' is accepted.
  if (validos % 4 == 1 || enchimento > 2) return false;
  if (enchimento > 0 && (validos + enchimento) % 4 != 0) return false;
  return true;
}

}  // namespace tarvo
