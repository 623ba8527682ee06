// The mobile point of sale's JSON sale record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "storage/cupom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  // Only ErroConversao is caught, so any other exception escapes and ends the run as a finding.
  try {
    const tarvo::storage::TCupom cupom = tarvo::storage::LeCupom(
        std::string_view(reinterpret_cast<const char*>(dados), tamanho));
    // Each item is looked up by its own key.
    for (const auto& item : cupom.itens) cupom.AchaItem(item.item);
    cupom.AchaItem(-1);
  } catch (const tarvo::storage::ErroConversao&) {
  }
  return 0;
}
