// The sale-data path through the writer: what the reader takes is written
// again in both forms, and the sale-data form the writer makes must read
// back. The first byte chooses the sale or the cancellation document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"
#include "platform/erro.h"

namespace {

template <typename Documento>
void IdaEVolta(const std::string& texto) {
  Documento doc;
  try {
    doc.SetXMLString(texto);
  } catch (const tarvo::Erro&) {
    return;
  }
  doc.GerarXML(false);
  const std::string dados_venda = doc.GerarXML(true);
  Documento de_novo;
  try {
    de_novo.SetXMLString(dados_venda);
  } catch (const tarvo::Erro& e) {
    std::fprintf(stderr, "o texto gerado não foi lido: %s\n%s\n", e.what(), dados_venda.c_str());
    std::abort();
  }
  de_novo.GerarXML(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho == 0) return 0;
  const std::string texto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
  if (dados[0] & 1) {
    IdaEVolta<tarvo::cfe::TCFeCanc>(texto);
  } else {
    IdaEVolta<tarvo::cfe::TCFe>(texto);
  }
  return 0;
}
