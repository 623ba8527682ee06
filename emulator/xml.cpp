/*
 * Wraps rapidxml for reading and builds XML output as plain text. DocumentoXml copies the input
 * into its own buffer and parses it in place, so every NoXml pointer stays valid only while that
 * document lives. The read helpers accept null nodes and return nullptr or nullopt, which lets
 * callers chain lookups without checks. EscritorXml appends tags in call order, so callers must
 * balance Abre with Fecha themselves. BlocoAssinatura uses the same writer to build a signature
 * element whose values come from a seed.
 */
#include "emulator/xml.h"

#include <cstring>
#include <stdexcept>

#include "emulator/texto.h"

namespace tarvo::emulator {

DocumentoXml::DocumentoXml(std::string_view texto)
    : buffer_(texto.begin(), texto.end()), documento_(new rapidxml::xml_document<char>) {
  // rapidxml needs a zero-terminated buffer, and in-place parsing writes into it, so a private
  // copy is used.
  buffer_.push_back('\0');
  try {
    documento_->parse<rapidxml::parse_validate_closing_tags>(buffer_.data());
  } catch (const rapidxml::parse_error& e) {
    // Reports the byte offset of the error within the input.
    const auto posicao = e.where<char>() - buffer_.data();
    throw std::runtime_error(std::string(e.what()) + " na posição " + std::to_string(posicao));
  }
}

NoXml* DocumentoXml::Raiz() const { return documento_->first_node(); }

NoXml* Filho(const NoXml* no, std::string_view nome) {
  if (no == nullptr) return nullptr;
  return no->first_node(nome.data(), nome.size());
}

// Expects a non-null node, and returns the next sibling that has the same name.
NoXml* Proximo(const NoXml* no) {
  return no->next_sibling(no->name(), no->name_size());
}

std::optional<std::string> ValorFilho(const NoXml* no, std::string_view nome) {
  const NoXml* filho = Filho(no, nome);
  if (filho == nullptr) return std::nullopt;
  // The element's text is trimmed with Apara; a missing element gives nullopt, while an empty
  // element gives a string.
  return Apara(std::string_view(filho->value(), filho->value_size()));
}

std::optional<std::string> AtributoDe(const NoXml* no, std::string_view nome) {
  if (no == nullptr) return std::nullopt;
  const rapidxml::xml_attribute<char>* a = no->first_attribute(nome.data(), nome.size());
  if (a == nullptr) return std::nullopt;
  return std::string(a->value(), a->value_size());
}

// Neither the name nor the attribute text is escaped, so attribute values must come from Atributo.
void EscritorXml::Abre(std::string_view nome, std::string_view atributos) {
  texto_ += '<';
  texto_ += nome;
  texto_ += atributos;
  texto_ += '>';
}

void EscritorXml::Fecha(std::string_view nome) {
  texto_ += "</";
  texto_ += nome;
  texto_ += '>';
}

// The value is escaped, and empty values still produce the element.
void EscritorXml::Campo(std::string_view nome, std::string_view valor) {
  Abre(nome);
  texto_ += EscapaXml(valor);
  Fecha(nome);
}

void EscritorXml::CampoSe(std::string_view nome, std::string_view valor) {
  if (!valor.empty()) Campo(nome, valor);
}

std::string Atributo(std::string_view nome, std::string_view valor) {
  return " " + std::string(nome) + "=\"" + EscapaXml(valor) + "\"";
}

std::string BlocoAssinatura(std::string_view id, uint64_t semente) {
  const char* const kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
  EscritorXml x;
  x.Abre("Signature", Atributo("xmlns", "http://www.w3.org/2000/09/xmldsig#"));
  x.Abre("SignedInfo");
  x.Bruto("<CanonicalizationMethod" + Atributo("Algorithm", kC14n) + "/>");
  x.Bruto("<SignatureMethod" + Atributo("Algorithm", "http://www.w3.org/2000/09/xmldsig#rsa-sha1") + "/>");
  x.Abre("Reference", Atributo("URI", "#" + std::string(id)));
  x.Abre("Transforms");
  x.Bruto("<Transform" +
          Atributo("Algorithm", "http://www.w3.org/2000/09/xmldsig#enveloped-signature") + "/>");
  x.Bruto("<Transform" + Atributo("Algorithm", kC14n) + "/>");
  x.Fecha("Transforms");
  x.Bruto("<DigestMethod" + Atributo("Algorithm", "http://www.w3.org/2000/09/xmldsig#sha1") + "/>");
  // The digest comes from `semente` and the signature value from `semente + 1`, so the two differ.
  x.Campo("DigestValue", CodificaBase64(BytesDeSemente(semente, 20)));
  x.Fecha("Reference");
  x.Fecha("SignedInfo");
  x.Campo("SignatureValue", CodificaBase64(BytesDeSemente(semente + 1, 256)));
  x.Abre("KeyInfo");
  x.Abre("X509Data");
  x.Campo("X509Certificate",
          CodificaBase64("CERTIFICADO DE TESTE DO EMULADOR SAT - SEM VALOR FISCAL " +
                         BytesDeSemente(0x5A7, 48)));
  x.Fecha("X509Data");
  x.Fecha("KeyInfo");
  x.Fecha("Signature");
  return x.Texto();
}

}  // namespace tarvo::emulator
