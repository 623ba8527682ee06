// Currency: an exact fixed-point amount with four decimal places, held as a
// 64-bit signed count of ten-thousandths. Values taken from text or from a
// double are rounded to the nearest ten-thousandth, halves away from zero.
// A plain value; converts implicitly to double for callers that compute or
// format with binary floating point.
#ifndef TARVO_CFE_MOEDA_H_
#define TARVO_CFE_MOEDA_H_

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::cfe {

class Currency {
 public:
  static constexpr int64_t kEscala = 10000;

  constexpr Currency() = default;

  // The amount `unidades` / 10000.
  static constexpr Currency FromUnidades(int64_t unidades) {
    Currency c;
    c.unidades_ = unidades;
    return c;
  }
  // `valor` rounded to the nearest ten-thousandth (halves away from zero);
  // a value outside the 64-bit range, or not a number, gives 0.
  static Currency FromDouble(double valor);
  // A decimal text ("12.5", "-0.00005", "3") rounded exactly to the nearest
  // ten-thousandth; "." is the decimal separator. nullopt when the text is
  // not such a number.
  static std::optional<Currency> FromTexto(std::string_view texto);

  constexpr int64_t Unidades() const { return unidades_; }
  double ToDouble() const { return static_cast<double>(unidades_) / kEscala; }
  operator double() const { return ToDouble(); }

  // The amount with `casas` decimals (0 to 4), rounded halves away from
  // zero, "." as separator: Currency 1.5 with 2 gives "1.50".
  std::string ToString(int casas = 4) const;

  constexpr Currency operator-() const { return FromUnidades(-unidades_); }
  constexpr Currency& operator+=(Currency o) {
    unidades_ += o.unidades_;
    return *this;
  }
  constexpr Currency& operator-=(Currency o) {
    unidades_ -= o.unidades_;
    return *this;
  }
  friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
  friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }

  constexpr auto operator<=>(const Currency&) const = default;

 private:
  int64_t unidades_ = 0;
};

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_MOEDA_H_
