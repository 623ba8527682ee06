// The staff tools of the command line: the queue (list, show, requeue) and
// the status the service published, read from the store database the service
// itself uses (same INI file, same connection, same dialect). Each tool
// writes its result to `out`, its refusals and errors to `err`, and returns
// the process exit status; none of them throws. Not thread-safe.
#ifndef TARVO_SERVICE_FERRAMENTAS_H_
#define TARVO_SERVICE_FERRAMENTAS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/data_hora.h"
#include "platform/relogio.h"
#include "service/configuracao.h"
#include "storage/banco.h"

namespace tarvo::service {

// Exit statuses shared by the tools.
inline constexpr int kSaidaOk = 0;
// A refusal (a done row, a row in processing without --forcar, an ambiguous
// note), or a status older than two status periods.
inline constexpr int kSaidaRecusa = 1;
inline constexpr int kSaidaNaoEncontrada = 2;
// The store database could not be reached or refused a statement.
inline constexpr int kSaidaErroBanco = 3;

// The folder standing for the executable's: `opcao` made absolute, or the
// executable's own folder when empty. Ends with its separator.
std::string PastaHome(const std::string& opcao);

// The service's configuration as the service reads it from `home` (which
// ends with its separator). Throws tarvo::Erro when the INI file exists but
// cannot be read.
Configuracao ConfiguracaoDoHome(const std::string& home);

// The service's store connection for `cfg`, opened. Throws ErroBanco.
std::unique_ptr<storage::Banco> AbreBancoLoja(const Configuracao& cfg);

// One queue row as the tools show it. Numbers that are NULL (or whose column
// the table lacks) are nullopt.
struct LinhaFila {
  int64_t nota = 0;
  std::string tipo;
  std::string estado;
  std::optional<int64_t> codigo;
  std::string mensagem;
  std::optional<int64_t> cfe;
  std::string chave;
  TDateTime data_resposta;
  // Read by the full view only.
  std::string id;
  std::optional<int64_t> seq_cxa;
  std::optional<int64_t> sessao;
  std::optional<int64_t> sessao_consulta;
  std::optional<int64_t> versao;
  std::optional<int64_t> serie_sat;
  std::optional<int64_t> cfe_antes;
  std::optional<int64_t> cfe_depois;
  std::string xml;
};

struct FiltroFila {
  std::string estado;  // one of F P C E R, or empty for all
  int limite = 20;
};

// `tarvosat fila`: the latest rows, newest first, one a line or as a JSON
// array.
int ListaFila(storage::Banco& banco, const FiltroFila& filtro, bool json, std::ostream& out,
              std::ostream& err);

// `tarvosat fila mostrar NOTA`: every row of the note (a sale and its
// cancellation share it) in full, with the key fields of its document read
// through the CF-e reader; `tipo` (V X S C) narrows them. Not found: 2.
int MostraNota(storage::Banco& banco, int64_t nota, const std::string& tipo, bool json,
               std::ostream& out, std::ostream& err);

// `tarvosat fila reenviar NOTA`: puts an 'E' or 'R' row back to 'F' (its
// cfe_sat_bef kept); refuses a 'C' row, a 'P' row without `forcar` (after
// saying why), and a note with several rows unless `tipo` picks one. The
// update names the state it read, so a row the service changes meanwhile is
// left alone. One line says what changed.
int ReenviaNota(storage::Banco& banco, int64_t nota, const std::string& tipo, bool forcar,
                std::ostream& out, std::ostream& err);

// `tarvosat status`: the status the service last published in nfe_sat_cfg
// and its age. Exits 1 when it is older than two status periods
// (`periodo_ms` each) or was never published.
int MostraStatusPublicado(storage::Banco& banco, const Relogio& relogio, int periodo_ms,
                          bool json, std::ostream& out, std::ostream& err);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_FERRAMENTAS_H_
