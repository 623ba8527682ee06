// Running the process as the system's service. On Linux the service runs in
// the foreground (under systemd) until SIGTERM or SIGINT; on Windows it runs
// under the service control manager, or, started from a console, until
// Ctrl+C.
#ifndef TARVO_PLATFORM_SERVICO_H_
#define TARVO_PLATFORM_SERVICO_H_

#include <functional>
#include <string>

namespace tarvo {

// Runs the service named `nome`: calls `executar` on the calling thread (the
// service's loop, which returns once `parar` has taken effect) and calls
// `parar` from another thread when the system asks the service to stop.
// `parar` must be safe to call from any thread, and more than once. Returns
// the process exit status; throws tarvo::Erro when the service cannot be
// hosted at all.
int RodaServico(const std::string& nome, const std::function<void()>& executar,
                const std::function<void()>& parar);

// Registers the service `nome` (also its display name) to run `linha_comando`
// at system start. Throws tarvo::Erro with the system's message.
void InstalaServico(const std::string& nome, const std::string& linha_comando);
// Removes the service `nome`. Throws tarvo::Erro with the system's message.
void RemoveServico(const std::string& nome);

}  // namespace tarvo

#endif  // TARVO_PLATFORM_SERVICO_H_
