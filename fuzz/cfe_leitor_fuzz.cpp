// The CF-e reader on any bytes: the first byte chooses the sale or the
// cancellation document, the rest is the document text as the device or a
// file hands it over.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"
#include "cfe/texto_xml.h"
#include "platform/erro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  if (tamanho == 0) return 0;
  const bool cancelamento = dados[0] & 1;
  const bool de_arquivo = dados[0] & 2;
  std::string texto(reinterpret_cast<const char*>(dados) + 1, tamanho - 1);
  if (de_arquivo) texto = tarvo::cfe::TextoDoArquivo(texto);
  try {
    if (cancelamento) {
      tarvo::cfe::TCFeCanc canc;
      canc.SetXMLString(texto);
      canc.GetAsXMLString();
    } else {
      tarvo::cfe::TCFe cfe;
      cfe.SetXMLString(texto);
      cfe.GetAsXMLString();
    }
  } catch (const tarvo::Erro&) {
  }
  return 0;
}
