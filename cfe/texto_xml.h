// How document texts reach the readers, alike for the sale and the
// cancellation documents: the bytes of a file become the byte string the
// models take (LoadFromFile), and a byte string becomes the UTF-8 text the
// readers search (SetXMLString). Pure functions, thread-safe.
#ifndef TARVO_CFE_TEXTO_XML_H_
#define TARVO_CFE_TEXTO_XML_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::cfe {

// Whether the first 50 characters of `texto`, lower-cased, hold "encoding"
// and, after it, "utf-8".
bool DeclaraUtf8(std::string_view texto);

// The byte string a file's bytes stand for. Text behind a byte-order mark
// (UTF-8, UTF-16 little- or big-endian) is decoded and then kept as UTF-8
// when its declaration says UTF-8, or turned into the Windows-1252 code page
// otherwise (a character the code page lacks becomes "?"); text without a
// mark is taken as it is. Lines are joined with CR LF after each one.
std::string TextoDoArquivo(std::string_view bytes);

// TextoDoArquivo of the file's bytes; throws tarvo::Erro naming the file
// when it cannot be read.
std::string LeArquivoXml(const std::string& arquivo);

// The UTF-8 text a reader searches for the byte string `bytes`: when the
// declaration says UTF-8, the bytes themselves (through the code page when
// they are not valid UTF-8), without a byte-order mark and without the
// declaration; otherwise the bytes decoded from the code page.
std::string TextoParaLeitura(std::string_view bytes);

// The same text as a part of `bytes`, when it is one (valid UTF-8 declared
// as such, its declaration, if any, at the start); nullopt when the text
// must be converted or cut.
std::optional<std::string_view> TextoParaLeituraSemCopia(std::string_view bytes);

// Reads the byte string `bytes` into a document with `leitor` (a TCFeR or a
// TCFeCancR): in place when the text can be searched as it is, otherwise from
// its decoded copy. The reading alerts go to `alertas`, also when reading
// throws. `bytes` must outlive the call.
template <class LeitorDeDocumento>
void LeTextoComAlertas(LeitorDeDocumento& leitor, std::string_view bytes,
                       std::vector<std::string>& alertas) {
  if (const auto texto = TextoParaLeituraSemCopia(bytes)) {
    leitor.Leitor().SetArquivoExterno(*texto);
  } else {
    leitor.Leitor().SetArquivo(TextoParaLeitura(bytes));
  }
  try {
    leitor.LerXml();
  } catch (...) {
    alertas = leitor.Leitor().Alertas();
    throw;
  }
  alertas = leitor.Leitor().Alertas();
}

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_TEXTO_XML_H_
