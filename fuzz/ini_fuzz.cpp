// The INI reader on any bytes, and a lookup of every key the service reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  const auto ini = tarvo::service::ArquivoIni::DoTexto(
      std::string_view(reinterpret_cast<const char*>(dados), tamanho));
  static constexpr std::string_view kChaves[][2] = {
      {"DATABASE", "Privider"}, {"DATABASE", "DataSource"}, {"DATABASE", "Banco"},
      {"DATABASE", "Motor"},    {"DATABASE", "Arquivo"},    {"SAT", "NomeDll"},
      {"SAT", "Gravalog"},      {"PASTAS", "Raiz"},         {"TEMPOS", "Fila"},
      {"a", "b"},               {"", ""},
  };
  for (const auto& c : kChaves) ini.LeTexto(c[0], c[1], "padrao");
  return 0;
}
