// Small text helpers of the SAT emulator: field splitting, trimming, exact
// decimal amounts, XML escaping, Base64 and the access-key check digit.
// The emulator keeps these to itself so that it shares no code (and no
// fault) with the service it is used to test.
#ifndef TARVO_EMULATOR_TEXTO_H_
#define TARVO_EMULATOR_TEXTO_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::emulator {

// Splits `texto` at every `separador`, keeping empty fields.
std::vector<std::string> Separa(std::string_view texto, char separador);

// `texto` without leading and trailing blanks, tabs, CR and LF.
std::string Apara(std::string_view texto);

// True when `texto` is not empty and holds only the digits 0-9.
bool SoDigitos(std::string_view texto);

// The digits of `texto`, every other character dropped.
std::string Digitos(std::string_view texto);

// `texto` left-padded with "0" to `tamanho` characters.
std::string Zeros(std::string_view texto, size_t tamanho);
std::string Zeros(int64_t numero, size_t tamanho);

// Reads a non-negative decimal written with a point and at most `casas`
// decimals ("10", "10.5", "10.50") as an integer in units of 10^-casas;
// nothing when the text is not such a number or is too large.
std::optional<int64_t> LeDecimal(std::string_view texto, int casas);

// Writes `valor`, in units of 10^-casas, with a point and `casas` decimals.
std::string EscreveDecimal(int64_t valor, int casas);

// `a` * `b` / `divisor`, rounded half away from zero (or truncated when
// `truncar`); nothing on overflow. All values non-negative.
std::optional<int64_t> MultiplicaDivide(int64_t a, int64_t b, int64_t divisor,
                                        bool truncar = false);

// Escapes &, <, >, " and ' for element content and attribute values.
std::string EscapaXml(std::string_view texto);

// True when `texto` is well-formed UTF-8.
bool Utf8Valido(std::string_view texto);

// Standard Base64 with "=" padding.
std::string CodificaBase64(std::string_view bytes);
// Decodes standard Base64; nothing when the text is not Base64.
std::optional<std::string> DecodificaBase64(std::string_view texto);

// Check digit of the first 43 digits of an access key: weights 2..9 from the
// right, 11 minus the remainder of 11, and 0 when that gives 10 or 11.
int DigitoChave(std::string_view digitos43);

// A deterministic 64-bit mix of `texto` (FNV-1a), for codes and
// placeholder signatures that must look random but repeat in tests.
uint64_t Espalha(std::string_view texto);

// `quantidade` pseudo-random bytes drawn from `semente`.
std::string BytesDeSemente(uint64_t semente, size_t quantidade);

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_TEXTO_H_
