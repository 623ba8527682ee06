/*
 * Builds the SQL literal texts used in statements: text quoted in two ways, integers, doubles in a
 * decimal form that ignores the C locale, and dates through FormatDateTime. Each function stands
 * alone and keeps no state.
 */
#include "storage/sql.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarvo::storage {

std::string StrSQL(std::string_view texto) {
  std::string limpo;
  limpo.reserve(texto.size() + 2);
  for (char c : texto) {
    if (c != '\'' && c != ',' && c != '\0') limpo += c;
  }
  // Stripping can leave nothing: the input "','" loses all three characters, so the result is ' '
  // rather than ''.
  if (limpo.empty()) limpo = " ";
  return "'" + limpo + "'";
}

std::string AspasSQL(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size() + 2);
  saida += '\'';
  for (char c : texto) {
    if (c == '\0') continue;
    saida += c;
    // Doubling keeps the apostrophe as a character inside the quoted literal: d'Água gives
    // 'd''Água'.
    if (c == '\'') saida += '\'';
  }
  saida += '\'';
  return saida;
}

std::string IntSQL(int64_t valor) { return std::to_string(valor); }

std::string FloatSQL(double valor) {
  if (!std::isfinite(valor)) return "Null";
  // Zero is returned first because to_chars gives it exponent 0 and the magnitude test below would
  // send it to exponent form as "0E0"; -0.0 also compares equal here and gives "0".
  if (valor == 0) return "0";

  // Fifteen significant digits in scientific form, written without regard to
  // the C locale; the digits and the decimal exponent are then laid out by hand.
  char buf[64];
  // Precision 14 after the point gives 15 significant digits. For 25.9 the text is
  // "2.59000000000000e+01": digits become "259" once trailing zeros are dropped, the exponent is
  // 1, so two integer digits and the output is 25.9.
  auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::scientific, 14);
  const std::string_view cientifico(buf, static_cast<size_t>(fim - buf));
  const size_t pos_e = cientifico.find('e');
  const bool negativo = cientifico.front() == '-';
  std::string digitos;
  for (char c : cientifico.substr(0, pos_e)) {
    if (c >= '0' && c <= '9') digitos += c;
  }
  const int expoente = std::atoi(std::string(cientifico.substr(pos_e + 1)).c_str());
  while (digitos.size() > 1 && digitos.back() == '0') digitos.pop_back();

  std::string saida = negativo ? "-" : "";
  // For 1e20 the digits are "1" and the exponent is 20, so 21 integer digits exceed 15 and the
  // output is "1E20".
  if (expoente + 1 > 15 || std::fabs(valor) < 0.00001) {
    saida += digitos[0];
    if (digitos.size() > 1) saida += "." + digitos.substr(1);
    saida += "E" + std::to_string(expoente);
    return saida;
  }
  if (expoente < 0) {
    // For 0.001 the digits are "1" and the exponent is -3, so two zeros go after "0." and the
    // output is "0.001".
    saida += "0." + std::string(static_cast<size_t>(-expoente - 1), '0') + digitos;
    return saida;
  }
  const size_t inteiros = static_cast<size_t>(expoente) + 1;
  if (digitos.size() <= inteiros) {
    // For 30 the digits are "3" and the exponent is 1, so one zero fills the second integer place
    // and the output is "30".
    saida += digitos + std::string(inteiros - digitos.size(), '0');
  } else {
    saida += digitos.substr(0, inteiros) + "." + digitos.substr(inteiros);
  }
  return saida;
}

std::string DataSQL(TDateTime data) {
  if (data.valor <= 0) return "Null";
  return "'" + FormatDateTime("dd/mm/yyyy", data) + "'";
}

std::string HoraSQL(TDateTime data) { return "'" + FormatDateTime("hh:nn:ss", data) + "'"; }

std::string DataHoraSQL(TDateTime data) {
  return "'" + FormatDateTime("dd/mm/yyyy hh:nn:ss", data) + "'";
}

}  // namespace tarvo::storage
