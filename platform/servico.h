// Running the process as the system's service. On Linux the service runs in
// the foreground (under systemd) until SIGTERM or SIGINT; on Windows it runs
// under the service control manager, or, started from a console, until
// Ctrl+C.
#ifndef TARVO_PLATFORM_SERVICO_H_
#define TARVO_PLATFORM_SERVICO_H_

#include <functional>
#include <string>
#include <vector>

namespace tarvo {

// Runs the service named `nome`: calls `executar` on the calling thread (the
// service's loop, which returns once `parar` has taken effect) and calls
// `parar` from another thread when the system asks the service to stop.
// `parar` must be safe to call from any thread, and more than once. Returns
// the process exit status; throws tarvo::Erro when the service cannot be
// hosted at all.
int RodaServico(const std::string& nome, const std::function<void()>& executar,
                const std::function<void()>& parar);

// What the installation sets besides the command line.
struct AjustesServico {
  std::string descricao;
  // Restarts after the first failures, each after `espera_reinicio_ms`; the
  // failure count starts again after `zera_falhas_s` without a failure.
  int reinicios = 3;
  int espera_reinicio_ms = 60000;
  int zera_falhas_s = 86400;
  // Automatic start a little after the system's other services.
  bool inicio_atrasado = true;
};

// Registers the service `nome` (also its display name) to run `linha_comando`
// at system start, with `ajustes`. Throws tarvo::Erro with the system's
// message when the service cannot be created; a setting of `ajustes` the
// system refuses leaves the service installed and is returned as one message
// each.
std::vector<std::string> InstalaServico(const std::string& nome, const std::string& linha_comando,
                                        const AjustesServico& ajustes);
// Removes the service `nome` with all its settings. Throws tarvo::Erro with
// the system's message.
void RemoveServico(const std::string& nome);

}  // namespace tarvo

#endif  // TARVO_PLATFORM_SERVICO_H_
