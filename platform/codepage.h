// Text conversions. Text inside the service is UTF-8; the "ANSI code page"
// of stored files, the log and the device's byte strings is Windows-1252 on
// every platform, so behaviour is the same everywhere.
#ifndef TARVO_PLATFORM_CODEPAGE_H_
#define TARVO_PLATFORM_CODEPAGE_H_

#include <string>
#include <string_view>

namespace tarvo {

// UTF-8 text to Windows-1252 bytes; a character the code page lacks becomes
// "?", and so does each byte of an invalid UTF-8 sequence.
std::string Utf8ParaAnsi(std::string_view utf8);

// Windows-1252 bytes to UTF-8 text. Never fails: the five bytes the code page
// leaves undefined map to the control characters of the same value.
std::string AnsiParaUtf8(std::string_view ansi);

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or values
// past U+10FFFF).
bool Utf8Valido(std::string_view bytes);

// Decodes the UTF-8 character at `i` and advances past it; an invalid or
// truncated sequence gives U+FFFD and advances one byte.
char32_t ProximoCaractereUtf8(std::string_view texto, size_t& i);

// UTF-8 <-> UTF-16 (for the operating system's wide interfaces). Invalid
// input sequences become U+FFFD.
std::u16string Utf8ParaUtf16(std::string_view utf8);
std::string Utf16ParaUtf8(std::u16string_view utf16);

// ASCII-only case changes (other bytes are left alone), as the protocol's
// comparisons of tags, keys and code words need.
std::string MaiusculasAscii(std::string_view texto);
std::string MinusculasAscii(std::string_view texto);

// Upper case of UTF-8 text for the Latin-1 letters as well (á -> Á, ç -> Ç),
// as the log's and the INI file's comparisons on Portuguese words need.
std::string Maiusculas(std::string_view utf8);

}  // namespace tarvo

#endif  // TARVO_PLATFORM_CODEPAGE_H_
