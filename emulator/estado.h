// What the emulated device keeps across restarts: its serial number, the
// CF-e counter, the last document and the last sale, the lock state, a
// changed activation code, and the answers of its recent sessions.
//
// The small state file is rewritten whole through a temporary file and a
// rename, so a crash leaves either the old or the new state. Session answers
// are appended one per line to a companion file (the state file's name plus
// ".sessoes"); a line cut short by a crash is ignored when read back.
// One process per state file; not thread-safe (the device serialises).
#ifndef TARVO_EMULATOR_ESTADO_H_
#define TARVO_EMULATOR_ESTADO_H_

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tarvo::emulator {

struct Sessao {
  int numero = 0;
  std::string comando;
  std::string resposta;
};

struct DadosEstado {
  std::string numero_serie;
  int64_t proximo_ncfe = 1;
  std::string codigo_ativacao;  // empty: the one of the settings
  int bloqueio = 0;             // ESTADO_OPERACAO, 0 unlocked
  // Last document issued (sale or cancellation).
  std::string ultima_chave;     // 44 digits
  std::string ultimo_momento;   // YYYYMMDDhhmmss
  // Last sale, the only one that can be cancelled.
  std::string venda_chave;
  std::string venda_momento;
  int64_t venda_vcfe = 0;       // cents
  std::string venda_dest;       // buyer CPF or CNPJ digits
  bool venda_cancelada = false;
  int ultima_sessao_fiscal = -1;

  bool operator==(const DadosEstado&) const = default;
};

class Estado {
 public:
  // `caminho` is the state file; at most `sessoes_guardadas` session
  // answers are kept.
  Estado(std::string caminho, int sessoes_guardadas);

  // Loads both files; a missing state file leaves `dados` as given. Throws
  // ErroEmulador for a state file that cannot be read or understood.
  void Carrega();

  // Rewrites the state file atomically; throws ErroEmulador on failure.
  void Grava() const;

  // Records the answer of session `numero` (a later answer of the same
  // number replaces it for lookups); throws ErroEmulador when it cannot be
  // written.
  void RegistraSessao(int numero, std::string_view comando, std::string_view resposta);

  // The latest recorded session of that number, or null.
  const Sessao* BuscaSessao(int numero) const;

  // True when `numero` is among the last `quantas` recorded sessions.
  bool SessaoRecente(int numero, size_t quantas) const;

  const std::string& Caminho() const { return caminho_; }
  const std::deque<Sessao>& Sessoes() const { return sessoes_; }

  DadosEstado dados;

 private:
  std::string CaminhoSessoes() const { return caminho_ + ".sessoes"; }
  void CompactaSessoes();

  std::string caminho_;
  size_t sessoes_guardadas_;
  std::deque<Sessao> sessoes_;
  size_t linhas_no_arquivo_ = 0;
};

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_ESTADO_H_
