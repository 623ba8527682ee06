/*
 * Exercises the file helpers against a scratch folder under the system temp directory. The folder
 * is named from the run's random seed and the test name so that runs and tests do not share it.
 * The fixture deletes it both before and after each test.
 */
#include "platform/arquivos.h"

#include <gtest/gtest.h>

#include "platform/erro.h"

namespace tarvo {
namespace {

class ArquivosTest : public testing::Test {
 protected:
  void SetUp() override {
    raiz_ = TextoCaminho(std::filesystem::temp_directory_path() /
                         ("tarvo_arquivos_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                          "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(Caminho(raiz_));
  }
  void TearDown() override { std::filesystem::remove_all(Caminho(raiz_)); }
  std::string raiz_;
};

TEST_F(ArquivosTest, CriaPastaComPaisEUmNivel) {
  const std::string funda = JuntaCaminho(JuntaCaminho(raiz_, "LOG"), "DEZ2026");
  // CriaPastaUmNivel creates only the last level, so it fails without a parent. CriaPasta creates
  // every missing level and also succeeds when the folder exists.
  EXPECT_FALSE(CriaPastaUmNivel(funda));  // parent missing
  EXPECT_TRUE(CriaPasta(funda));
  EXPECT_TRUE(PastaExiste(funda));
  EXPECT_TRUE(CriaPasta(funda));  // already there
  EXPECT_TRUE(CriaPastaUmNivel(JuntaCaminho(raiz_, "Ação")));
}

TEST_F(ArquivosTest, GravaLeEAcrescenta) {
  ASSERT_TRUE(CriaPasta(raiz_));
  const std::string arq = JuntaCaminho(raiz_, "a.txt");
  EXPECT_FALSE(ArquivoExiste(arq));
  // Appending creates the file when it is absent. GravaArquivo then replaces the content, and an
  // embedded NUL byte survives.
  EXPECT_TRUE(AcrescentaArquivo(arq, "um\r\n"));
  EXPECT_TRUE(AcrescentaArquivo(arq, "dois\r\n"));
  EXPECT_EQ(LeArquivo(arq), "um\r\ndois\r\n");
  GravaArquivo(arq, std::string("\0x", 2));
  EXPECT_EQ(LeArquivo(arq), std::string("\0x", 2));
  EXPECT_THROW(LeArquivo(JuntaCaminho(raiz_, "nada")), Erro);
  // Appending does not create missing folders; it reports failure instead of throwing.
  EXPECT_FALSE(AcrescentaArquivo(JuntaCaminho(JuntaCaminho(raiz_, "nao"), "x.log"), "x"));
}

TEST_F(ArquivosTest, SeparadoresEPastaDoPrograma) {
  // Either separator, when already at the end, is kept as it is.
  EXPECT_EQ(IncluiSeparador("a"), std::string("a") + kSeparadorPasta);
  EXPECT_EQ(IncluiSeparador("a/"), "a/");
  EXPECT_EQ(IncluiSeparador("a\\"), "a\\");
  EXPECT_EQ(JuntaCaminho("", "x"), "x");
  const std::string pasta = PastaPrograma();
  ASSERT_FALSE(pasta.empty());
  EXPECT_EQ(pasta.back(), kSeparadorPasta);
  EXPECT_TRUE(PastaExiste(pasta));
  // The program folder ends with the native separator and is a prefix of the executable's path.
  EXPECT_EQ(ExecutavelAtual().rfind(pasta, 0), 0u);
}

}  // namespace
}  // namespace tarvo
