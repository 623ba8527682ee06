// Small text helpers shared by the device driver's sources.
#ifndef TARVO_SAT_TEXTO_H_
#define TARVO_SAT_TEXTO_H_

#include <string>
#include <string_view>

namespace tarvo::sat {

// `texto` without leading and trailing blanks and control characters.
std::string_view Apara(std::string_view texto);

// The decimal integer in `texto` (blanks around it and a sign allowed), or
// `padrao` when the text is not one or does not fit an int.
int ComoInteiro(std::string_view texto, int padrao = 0);

// Only the digits of `texto`.
std::string SoDigitos(std::string_view texto);

// True when `texto` is not empty and holds only the digits 0-9.
bool SoNumeros(std::string_view texto);

}  // namespace tarvo::sat

#endif  // TARVO_SAT_TEXTO_H_
