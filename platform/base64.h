// Standard Base64 (RFC 4648 alphabet, "=" padding).
#ifndef TARVO_PLATFORM_BASE64_H_
#define TARVO_PLATFORM_BASE64_H_

#include <string>
#include <string_view>

namespace tarvo {

std::string CodificaBase64(std::string_view bytes);

// Decodes `texto`, ignoring CR, LF, blanks and tabs; false (and `saida`
// undefined) when a character is outside the alphabet or the padding is
// wrong.
bool DecodificaBase64(std::string_view texto, std::string& saida);

}  // namespace tarvo

#endif  // TARVO_PLATFORM_BASE64_H_
