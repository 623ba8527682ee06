// A recording fake of the store database for unit tests. It keeps every
// statement text in the order received, answers queries from rows the test
// scripts, and refuses statements on demand with a given message, as a
// server would. Header-only; not thread-safe.
#ifndef TARVO_TESTS_FAKES_BANCO_FAKE_H_
#define TARVO_TESTS_FAKES_BANCO_FAKE_H_

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/banco.h"
#include "storage/valor.h"

namespace tarvo::storage {

class BancoFake : public Banco {
 public:
  // A GravarLinha call as received.
  struct LinhaGravada {
    std::string tabela;
    Campos chave;
    Campos valores;
  };

  explicit BancoFake(Motor motor = Motor::SqlServer) : motor_(motor) {}

  // --- Scripting -----------------------------------------------------------------

  // Every later query whose text contains `trecho` returns these rows (the
  // most recent matching answer wins). A query without an answer returns no
  // row and no column.
  void Responde(std::string trecho, std::vector<std::string> colunas,
                std::vector<std::vector<Valor>> linhas = {}) {
    respostas_.push_back({std::move(trecho), std::move(colunas), std::move(linhas)});
  }
  // The next statement of any kind (Executar, Consultar, ExecutarScript,
  // GravarLinha) is recorded and then refused with ErroBanco(mensagem).
  void RecusaProximo(std::string mensagem) { recusa_proximo_ = std::move(mensagem); }
  // Every later statement whose text contains `trecho` is recorded and refused.
  void Recusa(std::string trecho, std::string mensagem) {
    recusas_.emplace_back(std::move(trecho), std::move(mensagem));
  }
  // Abrir throws ErroBanco(mensagem) until RecusaAbrir(std::nullopt).
  void RecusaAbrir(std::optional<std::string> mensagem) { recusa_abrir_ = std::move(mensagem); }
  // Simulates a dropped connection.
  void Derruba() { conectado_ = false; }

  // --- What happened ---------------------------------------------------------------

  // Texts of Executar, Consultar and ExecutarScript, in order; GravarLinha
  // adds "GravarLinha <tabela>".
  const std::vector<std::string>& comandos() const { return comandos_; }
  const std::vector<LinhaGravada>& linhas_gravadas() const { return linhas_gravadas_; }
  // Timeout of the last ExecutarScript.
  int timeout_script() const { return timeout_script_; }
  int aberturas() const { return aberturas_; }
  void LimpaComandos() { comandos_.clear(); }

  // --- Banco -------------------------------------------------------------------------

  Motor motor() const override { return motor_; }

  void Abrir() override {
    conectado_ = false;
    ++aberturas_;
    if (recusa_abrir_) throw ErroBanco(*recusa_abrir_);
    conectado_ = true;
  }
  void Fechar() noexcept override { conectado_ = false; }
  bool Conectado() const override { return conectado_; }

  void Executar(const std::string& sql) override { Recebe(sql); }

  std::unique_ptr<Consulta> Consultar(const std::string& sql) override {
    Recebe(sql);
    for (auto it = respostas_.rbegin(); it != respostas_.rend(); ++it) {
      if (sql.find(it->trecho) != std::string::npos) {
        return std::make_unique<ConsultaMemoria>(it->colunas, it->linhas);
      }
    }
    return std::make_unique<ConsultaMemoria>(std::vector<std::string>{},
                                             std::vector<std::vector<Valor>>{});
  }

  void ExecutarScript(const std::string& script, int timeout_segundos) override {
    timeout_script_ = timeout_segundos;
    Recebe(script);
  }

  void GravarLinha(const std::string& tabela, const Campos& chave,
                   const Campos& valores) override {
    Recebe("GravarLinha " + tabela);
    linhas_gravadas_.push_back({tabela, chave, valores});
  }

 private:
  struct Resposta {
    std::string trecho;
    std::vector<std::string> colunas;
    std::vector<std::vector<Valor>> linhas;
  };

  void Recebe(const std::string& texto) {
    comandos_.push_back(texto);
    if (recusa_proximo_) {
      const std::string mensagem = std::move(*recusa_proximo_);
      recusa_proximo_.reset();
      throw ErroBanco(mensagem);
    }
    for (const auto& [trecho, mensagem] : recusas_) {
      if (texto.find(trecho) != std::string::npos) throw ErroBanco(mensagem);
    }
  }

  Motor motor_;
  bool conectado_ = false;
  int aberturas_ = 0;
  int timeout_script_ = 0;
  std::vector<std::string> comandos_;
  std::vector<LinhaGravada> linhas_gravadas_;
  std::vector<Resposta> respostas_;
  std::vector<std::pair<std::string, std::string>> recusas_;
  std::optional<std::string> recusa_proximo_;
  std::optional<std::string> recusa_abrir_;
};

}  // namespace tarvo::storage

#endif  // TARVO_TESTS_FAKES_BANCO_FAKE_H_
