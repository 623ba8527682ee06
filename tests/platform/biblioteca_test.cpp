// Loading a shared library and resolving its symbols.
#include "platform/biblioteca.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/erro.h"

namespace tarvo {
namespace {

#if defined(_WIN32)
// Each platform uses a library the system provides, together with a symbol that library exports.
constexpr char kBibliotecaSistema[] = "kernel32.dll";
constexpr char kSimbolo[] = "GetTickCount";
#else
constexpr char kBibliotecaSistema[] = "libm.so.6";
constexpr char kSimbolo[] = "cos";
#endif

TEST(BibliotecaTest, CarregaResolveELibera) {
  Biblioteca b = Biblioteca::Carrega(kBibliotecaSistema);
  ASSERT_TRUE(b.Carregada());
  EXPECT_NE(b.Simbolo(kSimbolo), nullptr);
  EXPECT_EQ(b.Simbolo("FuncaoQueNaoExiste"), nullptr);

  // A moved-from Biblioteca reports not loaded and resolves nothing. Libera can also be called
  // twice.
  Biblioteca movida = std::move(b);
  EXPECT_FALSE(b.Carregada());
  EXPECT_EQ(b.Simbolo(kSimbolo), nullptr);
  EXPECT_NE(movida.Simbolo(kSimbolo), nullptr);
  movida.Libera();
  EXPECT_FALSE(movida.Carregada());
  movida.Libera();
}

TEST(BibliotecaTest, ArquivoAusenteTrazOTextoDoSistema) {
  try {
    Biblioteca::Carrega("/nao/existe/libnada.so");
    FAIL() << "carregou uma biblioteca inexistente";
  } catch (const Erro& e) {
    // what() holds a fixed message with the path, and detalhe carries the operating system's text.
    EXPECT_STREQ(e.what(), "Não foi possível carregar a biblioteca: /nao/existe/libnada.so");
    EXPECT_FALSE(e.detalhe().empty());
  }
}

TEST(BibliotecaTest, ArquivoQueNaoEBiblioteca) {
  // The text file exists but is not a library, so loading it also throws Erro.
  EXPECT_THROW(Biblioteca::Carrega(TARVO_TEST_DATA "/../CMakeLists.txt"), Erro);
}

}  // namespace
}  // namespace tarvo
