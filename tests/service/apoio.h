// Helpers shared by the service tests: a fresh folder per test, the lines of
// a log file, and a connection the service may own over a fake the test keeps.
#ifndef TARVO_TESTS_SERVICE_APOIO_H_
#define TARVO_TESTS_SERVICE_APOIO_H_

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/banco_fake.h"
#include "platform/ambiente.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"
#include "platform/erro.h"
#include "service/configuracao.h"

namespace tarvo::service::teste {

// A new empty folder below the test temp dir, removed at the end; its path
// ends with the separator.
class PastaTemporaria {
 public:
  PastaTemporaria() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    caminho_ = std::filesystem::path(testing::TempDir()) /
               (std::string("tarvo_svc_") + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(caminho_);
    std::filesystem::create_directories(caminho_);
  }
  ~PastaTemporaria() {
    std::error_code ec;
    std::filesystem::permissions(caminho_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(caminho_, ec);
  }
  std::string str() const { return IncluiSeparador(TextoCaminho(caminho_)); }

 private:
  std::filesystem::path caminho_;
};

// The lines of a Windows-1252 file as UTF-8, split at CR LF, without the
// final empty one.
inline std::vector<std::string> LinhasArquivo(const std::string& arquivo) {
  std::vector<std::string> linhas;
  if (!ArquivoExiste(arquivo)) return linhas;
  const std::string texto = AnsiParaUtf8(LeArquivo(arquivo));
  size_t inicio = 0;
  while (inicio < texto.size()) {
    size_t fim = texto.find("\r\n", inicio);
    if (fim == std::string::npos) fim = texto.size();
    linhas.push_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 2;
  }
  return linhas;
}

// A Banco the service may own that forwards everything to a fake the test
// keeps, so the fake outlives every reconnection.
class BancoEncaminhado final : public storage::Banco {
 public:
  explicit BancoEncaminhado(storage::BancoFake& fake) : fake_(fake) {}
  storage::Motor motor() const override { return fake_.motor(); }
  void Abrir() override { fake_.Abrir(); }
  void Fechar() noexcept override { fake_.Fechar(); }
  bool Conectado() const override { return fake_.Conectado(); }
  void Executar(const std::string& sql) override { fake_.Executar(sql); }
  std::unique_ptr<storage::Consulta> Consultar(const std::string& sql) override {
    return fake_.Consultar(sql);
  }
  void ExecutarScript(const std::string& s, int t) override { fake_.ExecutarScript(s, t); }
  void GravarLinha(const std::string& t, const storage::Campos& c,
                   const storage::Campos& v) override {
    fake_.GravarLinha(t, c, v);
  }

 private:
  storage::BancoFake& fake_;
};

// The SAT emulator as this process's device: its settings and fault script
// live in `pasta` (which ends with a separator) for as long as this object
// does. A new folder is a new device.
class EmuladorTeste {
 public:
  explicit EmuladorTeste(const std::string& pasta, const std::string& ajustes = {})
      : pasta_(pasta) {
    // `ajustes` are further settings lines; the activation code is the
    // store's 12345678 unless they give another.
    const bool com_codigo = ajustes.find("codigo_ativacao=") != std::string::npos;
    GravaArquivo(pasta_ + "satemu.ini",
                 std::string("arquivo_estado=satemu.estado\n") +
                     (com_codigo ? "" : "codigo_ativacao=12345678\n") + ajustes);
    DefineVariavelAmbiente("TARVO_SATEMU_CONFIG", pasta_ + "satemu.ini");
    DefineVariavelAmbiente("TARVO_SATEMU_SCRIPT", pasta_ + "roteiro");
  }
  ~EmuladorTeste() {
    DefineVariavelAmbiente("TARVO_SATEMU_CONFIG", std::nullopt);
    DefineVariavelAmbiente("TARVO_SATEMU_SCRIPT", std::nullopt);
  }
  EmuladorTeste(const EmuladorTeste&) = delete;
  EmuladorTeste& operator=(const EmuladorTeste&) = delete;

  // Replaces the fault script; the emulator reads it again at its next call.
  void Roteiro(const std::string& texto) const { GravaArquivo(pasta_ + "roteiro", texto); }

 private:
  std::string pasta_;
};

}  // namespace tarvo::service::teste

#endif  // TARVO_TESTS_SERVICE_APOIO_H_
