// Base64 and the code-page conversions on any bytes: decoding never reads
// outside its input, and what is encoded or converted comes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base64.h"
#include "platform/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  const std::string_view bytes(reinterpret_cast<const char*>(dados), tamanho);
  std::string saida;
  tarvo::DecodificaBase64(bytes, saida);
  if (!tarvo::DecodificaBase64(tarvo::CodificaBase64(bytes), saida) || saida != bytes) std::abort();

  const std::string utf8 = tarvo::AnsiParaUtf8(bytes);
  if (!tarvo::Utf8Valido(utf8) || tarvo::Utf8ParaAnsi(utf8) != bytes) std::abort();
  tarvo::Utf8ParaAnsi(bytes);
  if (tarvo::Utf8Valido(bytes)) {
    if (tarvo::Utf16ParaUtf8(tarvo::Utf8ParaUtf16(bytes)) != bytes) std::abort();
    tarvo::Maiusculas(bytes);
    size_t i = 0;
    while (i < bytes.size()) tarvo::ProximoCaractereUtf8(bytes, i);
  }
  tarvo::MaiusculasAscii(bytes);
  return 0;
}
