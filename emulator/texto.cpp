/*
 * Text and number helpers with no shared state: field splitting and trimming, digit checks and
 * zero padding, exact decimal amounts held as scaled integers, XML escaping, UTF-8 checking,
 * Base64, the modulo-11 key digit, and a deterministic hash with a seeded byte generator. Several
 * build on each other. Zeros backs its integer overload and EscreveDecimal, Apara and SoDigitos
 * back LeDecimal, and one alphabet table serves both Base64 directions.
 */
#include "emulator/texto.h"

#include <limits>

namespace tarvo::emulator {

// Each separator ends a field, so "a,,b" gives a, an empty field and b, and an empty text gives
// one empty field.
std::vector<std::string> Separa(std::string_view texto, char separador) {
  std::vector<std::string> campos;
  size_t inicio = 0;
  while (true) {
    const size_t fim = texto.find(separador, inicio);
    if (fim == std::string_view::npos) {
      campos.emplace_back(texto.substr(inicio));
      return campos;
    }
    campos.emplace_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
}

std::string Apara(std::string_view texto) {
  const char* brancos = " \t\r\n";
  const size_t inicio = texto.find_first_not_of(brancos);
  // A text of only blanks gives an empty string.
  if (inicio == std::string_view::npos) return {};
  const size_t fim = texto.find_last_not_of(brancos);
  return std::string(texto.substr(inicio, fim - inicio + 1));
}

bool SoDigitos(std::string_view texto) {
  if (texto.empty()) return false;
  for (char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string Digitos(std::string_view texto) {
  std::string saida;
  for (char c : texto) {
    if (c >= '0' && c <= '9') saida += c;
  }
  return saida;
}

std::string Zeros(std::string_view texto, size_t tamanho) {
  // A text already as long or longer is returned whole, never cut.
  if (texto.size() >= tamanho) return std::string(texto);
  return std::string(tamanho - texto.size(), '0') + std::string(texto);
}

std::string Zeros(int64_t numero, size_t tamanho) {
  return Zeros(std::to_string(numero), tamanho);
}

std::optional<int64_t> LeDecimal(std::string_view texto, int casas) {
  const std::string t = Apara(texto);
  const size_t ponto = t.find('.');
  const std::string inteira = t.substr(0, ponto);
  std::string fracao = ponto == std::string::npos ? "" : t.substr(ponto + 1);
  // The integer part must be digits, so "-1" and ".5" are refused; a point with nothing after it,
  // as in "10.", fails the next check.
  if (!SoDigitos(inteira) || inteira.size() > 12) return std::nullopt;
  if (ponto != std::string::npos && !SoDigitos(fracao)) return std::nullopt;
  // Extra decimals are accepted only when they are zeros ("1.5000" as money).
  while (static_cast<int>(fracao.size()) > casas) {
    if (fracao.back() != '0') return std::nullopt;
    fracao.pop_back();
  }
  fracao.append(casas - fracao.size(), '0');
  return std::stoll(inteira + fracao);
}

std::string EscreveDecimal(int64_t valor, int casas) {
  const bool negativo = valor < 0;
  // Padding to casas + 1 digits keeps a leading zero: 5 with casas 2 becomes "005" and then
  // "0.05".
  std::string digitos = Zeros(std::to_string(negativo ? -valor : valor), casas + 1);
  if (casas > 0) digitos.insert(digitos.size() - casas, ".");
  return negativo ? "-" + digitos : digitos;
}

std::optional<int64_t> MultiplicaDivide(int64_t a, int64_t b, int64_t divisor, bool truncar) {
  int64_t produto = 0;
  if (__builtin_mul_overflow(a, b, &produto)) return std::nullopt;
  int64_t resultado = produto / divisor;
  // Rounds up when twice the remainder reaches the divisor: 7*1/2 gives 3 remainder 1, 2 >= 2, so
  // 4; with truncar it stays 3.
  if (!truncar && (produto % divisor) * 2 >= divisor) ++resultado;
  return resultado;
}

std::string EscapaXml(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (char c : texto) {
    switch (c) {
      case '&': saida += "&amp;"; break;
      case '<': saida += "&lt;"; break;
      case '>': saida += "&gt;"; break;
      case '"': saida += "&quot;"; break;
      case '\'': saida += "&#39;"; break;
      default: saida += c;
    }
  }
  return saida;
}

bool Utf8Valido(std::string_view texto) {
  size_t i = 0;
  while (i < texto.size()) {
    const auto c = static_cast<unsigned char>(texto[i]);
    size_t seguintes = 0;
    uint32_t codigo = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      seguintes = 1;
      codigo = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      seguintes = 2;
      codigo = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      seguintes = 3;
      codigo = c & 0x07;
    } else {
      return false;
    }
    // The continuation bytes must all lie inside the text, so a lead byte cut off at the end
    // fails.
    if (i + seguintes >= texto.size()) return false;
    for (size_t k = 1; k <= seguintes; ++k) {
      const auto d = static_cast<unsigned char>(texto[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      codigo = (codigo << 6) | (d & 0x3F);
    }
    // Refuses overlong forms below each length's minimum, values past U+10FFFF and UTF-16
    // surrogates.
    static const uint32_t kMinimo[] = {0, 0x80, 0x800, 0x10000};
    if (codigo < kMinimo[seguintes] || codigo > 0x10FFFF ||
        (codigo >= 0xD800 && codigo <= 0xDFFF)) {
      return false;
    }
    i += seguintes + 1;
  }
  return true;
}

namespace {
const char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}  // namespace

std::string CodificaBase64(std::string_view bytes) {
  std::string saida;
  saida.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    saida += kAlfabeto[(n >> 18) & 63];
    saida += kAlfabeto[(n >> 12) & 63];
    saida += kAlfabeto[(n >> 6) & 63];
    saida += kAlfabeto[n & 63];
  }
  // One byte left ends with two '=', two bytes left with one: "Ma" encodes as TWE=.
  const size_t resto = bytes.size() - i;
  if (resto > 0) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (resto == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    saida += kAlfabeto[(n >> 18) & 63];
    saida += kAlfabeto[(n >> 12) & 63];
    saida += resto == 2 ? kAlfabeto[(n >> 6) & 63] : '=';
    saida += '=';
  }
  return saida;
}

std::optional<std::string> DecodificaBase64(std::string_view texto) {
  if (texto.size() % 4 != 0) return std::nullopt;
  std::string saida;
  uint32_t acumulado = 0;
  int bits = 0;
  size_t preenchimento = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '=') {
      // '=' is allowed only in the last two places and nothing but '=' may follow it; leftover
      // bits under eight at the end are dropped.
      if (i + 2 < texto.size()) return std::nullopt;
      ++preenchimento;
      continue;
    }
    if (preenchimento > 0) return std::nullopt;
    const char* p = std::char_traits<char>::find(kAlfabeto, 64, c);
    if (p == nullptr) return std::nullopt;
    acumulado = (acumulado << 6) | static_cast<uint32_t>(p - kAlfabeto);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      saida += static_cast<char>((acumulado >> bits) & 0xFF);
    }
  }
  return saida;
}

int DigitoChave(std::string_view digitos43) {
  int soma = 0;
  int peso = 2;
  for (size_t i = digitos43.size(); i-- > 0;) {
    soma += (digitos43[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // For "12": 2*2 + 1*3 = 7 and 11 - 7 = 4; a sum of 22 leaves remainder 0, giving 11 and thus 0.
  const int digito = 11 - soma % 11;
  return digito >= 10 ? 0 : digito;
}

uint64_t Espalha(std::string_view texto) {
  uint64_t h = 1469598103934665603ull;
  for (char c : texto) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::string BytesDeSemente(uint64_t semente, size_t quantidade) {
  std::string saida;
  saida.reserve(quantidade);
  // Forcing the low bit keeps the state nonzero, since a zero state would give only zero bytes;
  // each byte is the top eight bits of the multiplied state.
  uint64_t x = semente | 1;
  for (size_t i = 0; i < quantidade; ++i) {
    // xorshift64*: plenty for placeholder signatures.
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    saida += static_cast<char>((x * 2685821657736338717ull) >> 56);
  }
  return saida;
}

}  // namespace tarvo::emulator
