// Text helpers of the store's statements and messages. Text is UTF-8; both
// work character by character and never fail.
#ifndef TARVO_STORAGE_STRINGS_H_
#define TARVO_STORAGE_STRINGS_H_

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::storage {

// Replaces the accented letters of "àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜ" by the
// letters at the same positions of "aaeouaoaeioucuAAEOUAOAEIOUCU"; every
// other character (è, ñ, ä...) and any invalid byte stays as it is, so the
// result has as many characters as the text.
std::string RemoveAcentos(std::string_view texto);

// Only the characters "0" to "9" of the text, in their order.
std::string SoNumeros(std::string_view texto);

// The whole text as a 32-bit decimal integer: an optional sign and digits,
// blanks around them allowed. nullopt for anything else (empty text, letters,
// a decimal point, a value outside the 32-bit range).
std::optional<int> InteiroDoTexto(std::string_view texto);

// The first `n` characters of the UTF-8 text (the whole text when shorter).
std::string PrimeirosCaracteres(std::string_view texto, size_t n);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_STRINGS_H_
