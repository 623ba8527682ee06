#include "service/ini.h"

#include <gtest/gtest.h>

#include "platform/erro.h"

namespace tarvo::service {
namespace {

TEST(ArquivoIniTest, LeComoOWindows) {
  const ArquivoIni ini = ArquivoIni::DoTexto(
      "; comentario\r\n"
      "[database]\r\n"
      "  banco =  BancoLoja  \r\n"
      "BANCO=Segundo\r\n"
      "DataSource=.\\Tarvo=X\r\n"
      "Vazia=\r\n"
      "Aspas=\" com brancos \"\r\n"
      "Simples=  'C:\\Tarvo NFC'  \r\n"
      "Misturadas='x\"\r\n"
      "SoUma='\r\n"
      "Internas=a'b'\r\n"
      "sem igual\r\n"
      "[SAT]\n"
      "Gravalog = sim ; nao e comentario\n"
      "[Database]\n"
      "Banco=DaSecaoRepetida\n"
      "Outra=1\n");
  struct Caso {
    const char* secao;
    const char* chave;
    std::optional<std::string> valor;
  };
  const Caso casos[] = {
      {"DATABASE", "Banco", "BancoLoja"},           // case, blanks, first key wins
      {"Database", "datasource", ".\\Tarvo=X"},     // the rest of the line
      {"DATABASE", "Vazia", ""},
      {"DATABASE", "Aspas", " com brancos "},
      {"DATABASE", "Simples", "C:\\Tarvo NFC"},      // single quotes too, as Windows
      {"DATABASE", "Misturadas", "'x\""},             // only a matching pair
      {"DATABASE", "SoUma", "'"},
      {"DATABASE", "Internas", "a'b'"},
      {"DATABASE", "sem igual", std::nullopt},
      {"sat", "GRAVALOG", "sim ; nao e comentario"},
      {"DATABASE", "Outra", std::nullopt},           // the first section wins
      {"NADA", "Banco", std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.secao) + "/" + c.chave);
    EXPECT_EQ(ini.Valor(c.secao, c.chave), c.valor);
  }
  EXPECT_EQ(ini.LeTexto("SAT", "NomeDll", "padrao"), "padrao");
}

TEST(ArquivoIniTest, TextoWindows1252OuUtf8) {
  EXPECT_EQ(ArquivoIni::DoTexto("[Pastas]\nRaiz=C:\\Servi\xE7o\n").Valor("PASTAS", "Raiz"),
            "C:\\Servi\xC3\xA7o");
  EXPECT_EQ(ArquivoIni::DoTexto("\xEF\xBB\xBF[Pastas]\nRaiz=Servi\xC3\xA7o\n")
                .Valor("pastas", "raiz"),
            "Servi\xC3\xA7o");
  // Section and key names compare without case for accented letters too.
  EXPECT_EQ(ArquivoIni::DoTexto("[Configura\xC3\xA7\xC3\xA3o]\nx=1\n").Valor("CONFIGURA\xC3\x87\xC3\x83O", "X"),
            "1");
}

TEST(ArquivoIniTest, ArquivoIlegivelLancaErro) {
  EXPECT_THROW(ArquivoIni::DoArquivo("/nao/existe/TarvoSat.ini"), Erro);
  // Garbage is no error: it simply holds no key.
  EXPECT_EQ(ArquivoIni::DoTexto(std::string("\0\x01\xFF[\n=\n", 7)).Valor("", ""), std::nullopt);
}

}  // namespace
}  // namespace tarvo::service
