// XML reading (on rapidxml) and writing helpers of the emulator.
#ifndef TARVO_EMULATOR_XML_H_
#define TARVO_EMULATOR_XML_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rapidxml.hpp"

namespace tarvo::emulator {

using NoXml = rapidxml::xml_node<char>;

// A parsed XML document; owns its text buffer. Not copyable.
class DocumentoXml {
 public:
  // Parses `texto`; throws std::runtime_error with the parser's reason and
  // the byte offset when it is not well-formed XML.
  explicit DocumentoXml(std::string_view texto);
  DocumentoXml(const DocumentoXml&) = delete;
  DocumentoXml& operator=(const DocumentoXml&) = delete;

  // The document element, or null.
  NoXml* Raiz() const;

 private:
  std::vector<char> buffer_;
  std::unique_ptr<rapidxml::xml_document<char>> documento_;
};

// The first child element of `no` named `nome`, or null (null `no` too).
NoXml* Filho(const NoXml* no, std::string_view nome);

// The next sibling element of `no` named like it, or null.
NoXml* Proximo(const NoXml* no);

// The trimmed text of the child element `nome`; nothing when absent.
std::optional<std::string> ValorFilho(const NoXml* no, std::string_view nome);

// The value of attribute `nome`; nothing when absent.
std::optional<std::string> AtributoDe(const NoXml* no, std::string_view nome);

// Builds XML text element by element, without blanks between elements.
class EscritorXml {
 public:
  // Opens an element; `atributos` is written as given (use Atributo()).
  void Abre(std::string_view nome, std::string_view atributos = "");
  void Fecha(std::string_view nome);
  // An element holding `valor`, escaped.
  void Campo(std::string_view nome, std::string_view valor);
  // Campo() only when `valor` is not empty.
  void CampoSe(std::string_view nome, std::string_view valor);
  void Bruto(std::string_view texto) { texto_ += texto; }
  const std::string& Texto() const { return texto_; }

 private:
  std::string texto_;
};

// ` nome="valor"` with the value escaped.
std::string Atributo(std::string_view nome, std::string_view valor);

// The XML signature block of a document whose Id is `id`, with placeholder
// digest, signature and certificate drawn from `semente`.
std::string BlocoAssinatura(std::string_view id, uint64_t semente);

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_XML_H_
