#include "cfe/texto_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::cfe {
namespace {

// The bytes of `texto` (UTF-8) in UTF-16 behind its byte-order mark.
std::string Utf16ComMarca(const std::string& texto, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t c : Utf8ParaUtf16(texto)) {
    const char alto = static_cast<char>(c >> 8);
    const char baixo = static_cast<char>(c & 0xFF);
    bytes += little_endian ? baixo : alto;
    bytes += little_endian ? alto : baixo;
  }
  return bytes;
}

// A sale and a cancellation file, in every encoding a file may come in, with
// and without a UTF-8 declaration, read through each model's LoadFromFile:
// the accented name is read once, never decoded twice.
TEST(TextoXmlTest, ArquivoComMarcaDeOrdemLidoIgualNosDoisDocumentos) {
  const std::string nome = "José Ação";
  const std::string venda = "<CFe><infCFe versao=\"0.08\"><ide><nserieSAT>1</nserieSAT></ide>"
                            "<emit><xNome>" + nome + "</xNome></emit></infCFe></CFe>";
  const std::string canc = "<CFeCanc><infCFe chCanc=\"CFe1\"><emit><xNome>" + nome +
                           "</xNome></emit></infCFe></CFeCanc>";
  const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  struct Codificacao {
    const char* nome;
    std::string (*bytes)(const std::string&);
  };
  const Codificacao codificacoes[] = {
      {"UTF-8 com marca", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
      {"UTF-16LE com marca", [](const std::string& t) { return Utf16ComMarca(t, true); }},
      {"UTF-16BE com marca", [](const std::string& t) { return Utf16ComMarca(t, false); }},
      {"página de código sem marca", [](const std::string& t) { return Utf8ParaAnsi(t); }},
  };
  const std::string arquivo = JuntaCaminho(testing::TempDir(), "texto_xml_marca.xml");
  for (const Codificacao& c : codificacoes) {
    for (const bool declara : {false, true}) {
      // A code-page file declared UTF-8 is another case (read through the
      // code page as a fallback); here the declaration tells the truth.
      if (declara && std::string(c.nome) == "página de código sem marca") continue;
      SCOPED_TRACE(std::string(c.nome) + (declara ? ", declarado UTF-8" : ", sem declaração"));
      GravaArquivo(arquivo, c.bytes((declara ? declaracao : "") + venda));
      TCFe cfe;
      ASSERT_TRUE(cfe.LoadFromFile(arquivo));
      EXPECT_EQ(cfe.Emit.xNome, nome);

      GravaArquivo(arquivo, c.bytes((declara ? declaracao : "") + canc));
      TCFeCanc cancelamento;
      ASSERT_TRUE(cancelamento.LoadFromFile(arquivo));
      EXPECT_EQ(cancelamento.Emit.xNome, nome);
      EXPECT_EQ(cancelamento.infCFe.chCanc, "CFe1");
      // Both keep the same bytes: what TextoDoArquivo makes of the file.
      EXPECT_EQ(cancelamento.XMLOriginal(), LeArquivoXml(arquivo));
    }
  }
}

TEST(TextoXmlTest, TextoParaLeituraSemCopiaQuandoPossivel) {
  const std::string declarado = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>é</CFe>";
  ASSERT_TRUE(TextoParaLeituraSemCopia(declarado).has_value());
  EXPECT_EQ(*TextoParaLeituraSemCopia(declarado), "<CFe>é</CFe>");
  EXPECT_EQ(TextoParaLeitura(declarado), "<CFe>é</CFe>");
  // Code-page bytes, an invalid UTF-8 text under the declaration and a
  // declaration after other text need a converted copy.
  EXPECT_FALSE(TextoParaLeituraSemCopia("<CFe>\xE9</CFe>").has_value());
  const std::string invalido = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>\xE9</CFe>";
  EXPECT_FALSE(TextoParaLeituraSemCopia(invalido).has_value());
  EXPECT_EQ(TextoParaLeitura(invalido), "<CFe>é</CFe>");
  const std::string depois = " <?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe/>";
  EXPECT_FALSE(TextoParaLeituraSemCopia(depois).has_value());
  EXPECT_EQ(TextoParaLeitura(depois), " <CFe/>");
}

TEST(TextoXmlTest, LinhasJuntadasComCrLf) {
  EXPECT_EQ(TextoDoArquivo("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(TextoDoArquivo("a\n"), "a\r\n");
  EXPECT_EQ(TextoDoArquivo(""), "");
  EXPECT_EQ(TextoDoArquivo(std::string(100000, 'x')).size(), 100002u);
}

}  // namespace
}  // namespace tarvo::cfe
