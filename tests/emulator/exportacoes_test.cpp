// The device library as the service sees it: the built library loaded by
// path, its exports resolved by name and called with the device calling
// convention, configured through the environment.
#include "emulator/exportacoes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "emulator/amostras.h"
#include "emulator/texto.h"
#include "platform/biblioteca.h"

namespace tarvo::emulator {
namespace {

namespace fs = std::filesystem;

// An empty value unsets the variable on both platforms, so SetUp and TearDown pass "" to clear
// leftovers.
void DefineAmbiente(const char* nome, const std::string& valor) {
#ifdef _WIN32
  _putenv_s(nome, valor.c_str());
#else
  if (valor.empty()) {
    unsetenv(nome);
  } else {
    setenv(nome, valor.c_str(), 1);
  }
#endif
}

void Grava(const fs::path& caminho, const std::string& texto) {
  // The file is written in binary and replaces any earlier contents.
  std::ofstream(caminho, std::ios::binary | std::ios::trunc) << texto;
}

// The exports used here, resolved from the loaded library.
struct Exportacoes {
  using Venda = const char*(SATEMU_CONVENCAO*)(int, const char*, const char*);
  using Cancela = const char*(SATEMU_CONVENCAO*)(int, const char*, const char*, const char*);
  using Codigo = const char*(SATEMU_CONVENCAO*)(int, const char*);
  using Sessao = const char*(SATEMU_CONVENCAO*)(int, const char*, int);
  using SoSessao = const char*(SATEMU_CONVENCAO*)(int);

  // The library is loaded from the TARVO_SATEMU path, and each export is cast to its signature.
  // The Biblioteca object lives in the struct alongside the pointers resolved from it, and SetUp
  // asserts that none of them is null.
  Exportacoes() : biblioteca(tarvo::Biblioteca::Carrega(TARVO_SATEMU)) {
    EnviarDadosVenda = reinterpret_cast<Venda>(biblioteca.Simbolo("EnviarDadosVenda"));
    CancelarUltimaVenda = reinterpret_cast<Cancela>(biblioteca.Simbolo("CancelarUltimaVenda"));
    ConsultarStatusOperacional =
        reinterpret_cast<Codigo>(biblioteca.Simbolo("ConsultarStatusOperacional"));
    ConsultarNumeroSessao = reinterpret_cast<Sessao>(biblioteca.Simbolo("ConsultarNumeroSessao"));
    ConsultarSAT = reinterpret_cast<SoSessao>(biblioteca.Simbolo("ConsultarSAT"));
  }

  tarvo::Biblioteca biblioteca;
  Venda EnviarDadosVenda = nullptr;
  Cancela CancelarUltimaVenda = nullptr;
  Codigo ConsultarStatusOperacional = nullptr;
  Sessao ConsultarNumeroSessao = nullptr;
  SoSessao ConsultarSAT = nullptr;
};

TEST(ExportacoesNomesTest, DezesseisExportacoesSemDecoracao) {
  const tarvo::Biblioteca biblioteca = tarvo::Biblioteca::Carrega(TARVO_SATEMU);
  // Each of the 16 exports must resolve by its exact name.
  for (const char* nome :
       {"AssociarAssinatura", "AtivarSAT", "AtualizarSoftwareSAT", "BloquearSAT",
        "CancelarUltimaVenda", "ComunicarCertificadoICPBRASIL", "ConfigurarInterfaceDeRede",
        "ConsultarNumeroSessao", "ConsultarSAT", "ConsultarStatusOperacional", "DesbloquearSAT",
        "EnviarDadosVenda", "ExtrairLogs", "TesteFimAFim", "TrocarCodigoDeAtivacao",
        "ConsultarUltimaSessaoFiscal"}) {
    SCOPED_TRACE(nome);
    EXPECT_NE(biblioteca.Simbolo(nome), nullptr);
  }
}

class ExportacoesTest : public testing::Test {
 protected:
  void SetUp() override {
    pasta_ = fs::temp_directory_path() /
             ("satemu-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    // The settings fix the clock and the serial, and give a relative state path that ends up
    // inside this folder.
    Grava(pasta_ / "satemu.ini",
          "arquivo_estado=estado\nrelogio=20261212093000\nnumero_serie=900007777\n");
    DefineAmbiente("TARVO_SATEMU_CONFIG", (pasta_ / "satemu.ini").string());
    // Script and clock overrides are cleared so another test's values do not leak into this one.
    DefineAmbiente("TARVO_SATEMU_SCRIPT", "");
    DefineAmbiente("TARVO_SATEMU_RELOGIO", "");
    ASSERT_NE(sat_.EnviarDadosVenda, nullptr);
    ASSERT_NE(sat_.CancelarUltimaVenda, nullptr);
    ASSERT_NE(sat_.ConsultarStatusOperacional, nullptr);
    ASSERT_NE(sat_.ConsultarNumeroSessao, nullptr);
    ASSERT_NE(sat_.ConsultarSAT, nullptr);
  }
  void TearDown() override {
    DefineAmbiente("TARVO_SATEMU_CONFIG", "");
    DefineAmbiente("TARVO_SATEMU_SCRIPT", "");
    DefineAmbiente("TARVO_SATEMU_RELOGIO", "");
    fs::remove_all(pasta_);
  }
  fs::path pasta_;
  Exportacoes sat_;
};

TEST_F(ExportacoesTest, VendaConsultaEStatusPelasExportacoes) {
  const std::string xml = teste::VendaAmostra{}.Xml();
  const std::string venda = sat_.EnviarDadosVenda(1, "12345678", xml.c_str());
  std::vector<std::string> campos = Separa(venda, '|');
  ASSERT_EQ(campos.size(), 12u) << venda;
  EXPECT_EQ(campos[1], "06000");
  EXPECT_EQ(campos[7], "20261212093000");
  // 3 + 22 skips the "CFe" prefix and lands on the 9-digit serial inside the key.
  EXPECT_EQ(campos[8].substr(3 + 22, 9), "900007777");
  EXPECT_EQ(std::string(sat_.ConsultarNumeroSessao(2, "12345678", 1)), venda);
  campos = Separa(sat_.ConsultarStatusOperacional(3, "12345678"), '|');
  ASSERT_EQ(campos.size(), 28u);
  EXPECT_EQ(campos[5], "900007777");
  // Adding 4 skips "|CFe" and leaves the 44 digits of the sale's key.
  EXPECT_EQ(campos[20], venda.substr(venda.find("|CFe") + 4, 44));
  EXPECT_EQ(std::string(sat_.ConsultarSAT(4)), "4|08000|SAT em operação||");

  // A null activation code is an empty one.
  EXPECT_EQ(std::string(sat_.EnviarDadosVenda(5, nullptr, nullptr)), "5|06001|0000|Código de ativação inválido||");

  // The script and the clock are taken up at the next call; the numbering continues.
  Grava(pasta_ / "roteiro", "EnviarDadosVenda busy\n");
  // The new environment takes effect at the next call without reloading the library. The busy sale
  // uses no number, so the next sale is 000002 at 10:00:00.
  DefineAmbiente("TARVO_SATEMU_SCRIPT", (pasta_ / "roteiro").string());
  DefineAmbiente("TARVO_SATEMU_RELOGIO", "20261212100000");
  EXPECT_EQ(std::string(sat_.EnviarDadosVenda(6, "12345678", xml.c_str())),
            "6|06098|0000|SAT em processamento. Tente novamente.||");
  campos = Separa(sat_.EnviarDadosVenda(7, "12345678", xml.c_str()), '|');
  ASSERT_EQ(campos.size(), 12u);
  EXPECT_EQ(campos[7], "20261212100000");
  EXPECT_EQ(campos[8].substr(3 + 31, 6), "000002");
  // The key from field 8 keeps its prefix, as both CancelarUltimaVenda and PedidoCancelamento
  // expect.
  EXPECT_EQ(Separa(sat_.CancelarUltimaVenda(8, "12345678", campos[8].c_str(),
                                       teste::PedidoCancelamento(campos[8]).c_str()), '|')[1],
            "07000");
}

TEST_F(ExportacoesTest, EstadoApagadoComecaDispositivoNovo) {
  // The settings are rewritten before any call, and the sub/pasta folders do not exist beforehand.
  Grava(pasta_ / "satemu.ini", "arquivo_estado=sub/pasta/estado\nrelogio=20261212093000\n");
  const std::string xml = teste::VendaAmostra{}.Xml();
  EXPECT_EQ(Separa(sat_.EnviarDadosVenda(1, "12345678", xml.c_str()), '|')[8].substr(3 + 31, 6), "000001");
  EXPECT_EQ(Separa(sat_.EnviarDadosVenda(2, "12345678", xml.c_str()), '|')[8].substr(3 + 31, 6), "000002");
  // With both files gone, the next call starts a fresh device: numbering restarts at 000001 and
  // session 1 is unknown.
  fs::remove(pasta_ / "sub/pasta/estado");
  fs::remove(pasta_ / "sub/pasta/estado.sessoes");
  EXPECT_EQ(Separa(sat_.EnviarDadosVenda(3, "12345678", xml.c_str()), '|')[8].substr(3 + 31, 6), "000001");
  EXPECT_EQ(Separa(sat_.ConsultarNumeroSessao(4, "12345678", 1), '|')[1], "11003");
}

TEST_F(ExportacoesTest, ConfiguracaoInvalidaRespondeErro) {
  // A bad settings file becomes an error answer of each command's own form that carries the
  // ErroEmulador message.
  Grava(pasta_ / "satemu.ini", "numero_serie=12\n");
  EXPECT_EQ(std::string(sat_.ConsultarStatusOperacional(9, "12345678")),
            "9|10099|Erro desconhecido: configuração do emulador, linha 1: numero_serie deve ter de 9 a 9 dígitos||");
  EXPECT_EQ(std::string(sat_.EnviarDadosVenda(10, "12345678", "")),
            "10|06099|0000|Erro desconhecido: configuração do emulador, linha 1: numero_serie deve ter de 9 a 9 dígitos||");
  // Correct settings work again at the next call.
  Grava(pasta_ / "satemu.ini", "arquivo_estado=estado\n");
  EXPECT_EQ(Separa(sat_.ConsultarStatusOperacional(11, "12345678"), '|')[1], "10000");
}

}  // namespace
}  // namespace tarvo::emulator
