// The emulator's sale-data parser and completion on any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "emulator/venda.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  // Static, so the configuration and the fixed issue data are built once and shared by every run,
  // leaving the input bytes as the only variable.
  static const tarvo::emulator::Configuracao config;
  static const tarvo::emulator::DadosEmissao emissao{"900004019", 42,
                                                     tarvo::emulator::Momento{2026, 12, 12, 14, 5, 9}};
  // The result is discarded; only crashes and sanitizer reports count.
  tarvo::emulator::CompletaVenda(std::string_view(reinterpret_cast<const char*>(dados), tamanho),
                                 config, emissao);
  return 0;
}
