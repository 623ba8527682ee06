/*
 * Converts between Currency's count of ten-thousandths and doubles or decimal text. Each
 * conversion rounds halves away from zero: FromDouble through std::round, FromTexto by looking at
 * the fifth decimal of the magnitude before the sign is applied, and ToString by adding half the
 * divisor to the magnitude.
 */
#include "cfe/moeda.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

namespace tarvo::cfe {

Currency Currency::FromDouble(double valor) {
  const double escalado = std::round(valor * kEscala);  // halves away from zero
  // NaN, infinity and anything at or beyond about ±9.2e18 units give the zero amount instead of an
  // out-of-range int64_t cast.
  if (!std::isfinite(escalado) || std::fabs(escalado) >= 9.2e18) return Currency();
  return FromUnidades(static_cast<int64_t>(escalado));
}

std::optional<Currency> Currency::FromTexto(std::string_view texto) {
  std::size_t i = 0;
  bool negativo = false;
  if (i < texto.size() && (texto[i] == '-' || texto[i] == '+')) negativo = texto[i++] == '-';
  int64_t inteiro = 0;
  int64_t fracao = 0;  // first four decimals
  int casas = 0;
  bool arredonda = false;
  bool algum_digito = false;
  // Checked before each multiply by 10, so inteiro stays well inside int64_t; the exact bound
  // against the scale is the overflow check further down.
  constexpr int64_t kLimite = std::numeric_limits<int64_t>::max() / kEscala / 10;
  for (; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i) {
    if (inteiro > kLimite) return std::nullopt;
    inteiro = inteiro * 10 + (texto[i] - '0');
    algum_digito = true;
  }
  if (i < texto.size() && texto[i] == '.') {
    for (++i; i < texto.size() && texto[i] >= '0' && texto[i] <= '9'; ++i) {
      algum_digito = true;
      if (casas < 4) {
        fracao = fracao * 10 + (texto[i] - '0');
        ++casas;
      } else if (casas == 4) {
        // Only the fifth decimal decides rounding and later digits are skipped: "0.00005" keeps
        // fraction 0 and rounds up to 1 unit, while "-0.00005" gives -1.
        arredonda = texto[i] >= '5';
        ++casas;
      }
    }
  }
  // Rejects a lone sign, a lone "." and any trailing character, but accepts "5." and ".5".
  if (!algum_digito || i != texto.size()) return std::nullopt;
  for (; casas < 4; ++casas) fracao *= 10;
  int64_t unidades = 0;
  if (__builtin_mul_overflow(inteiro, kEscala, &unidades) ||
      __builtin_add_overflow(unidades, fracao + (arredonda ? 1 : 0), &unidades)) {
    return std::nullopt;
  }
  return FromUnidades(negativo ? -unidades : unidades);
}

std::string Currency::ToString(int casas) const {
  if (casas < 0) casas = 0;
  if (casas > 4) casas = 4;
  int64_t divisor = 1;
  for (int c = casas; c < 4; ++c) divisor *= 10;
  const bool negativo = unidades_ < 0;
  // Magnitude as unsigned so the most negative value does not overflow.
  uint64_t abs = negativo ? 0 - static_cast<uint64_t>(unidades_) : static_cast<uint64_t>(unidades_);
  // With casas 2 the divisor is 100: 15000 units gives (15000 + 50) / 100 = 150, which prints as
  // "1.50".
  abs = (abs + static_cast<uint64_t>(divisor) / 2) / static_cast<uint64_t>(divisor);
  uint64_t escala = 1;
  for (int c = 0; c < casas; ++c) escala *= 10;
  // A value that rounds to zero, such as -5 units at two decimals, prints as "0.00" with no minus
  // sign.
  const char* sinal = negativo && abs != 0 ? "-" : "";
  if (casas == 0) return fmt::format("{}{}", sinal, abs);
  return fmt::format("{}{}.{:0{}}", sinal, abs / escala, abs % escala, casas);
}

}  // namespace tarvo::cfe
