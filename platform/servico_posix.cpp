#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform/erro.h"
#include "platform/servico.h"

namespace tarvo {

int RodaServico(const std::string& nome, const std::function<void()>& executar,
                const std::function<void()>& parar) {
  // Blocked here, before any thread starts, so every thread inherits the
  // mask and only the watcher below receives the stop signals.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGTERM);
  sigaddset(&sinais, SIGINT);
  // They stay blocked afterwards: a second signal during the shutdown is
  // then ignored instead of killing the process half-way.
  if (pthread_sigmask(SIG_BLOCK, &sinais, nullptr) != 0) {
    throw Erro("Não foi possível preparar os sinais do serviço " + nome);
  }
  // A shell starts background jobs with SIGINT ignored; the service wants
  // it as a stop request wherever it was started from.
  signal(SIGINT, SIG_DFL);

  std::atomic<bool> encerrando{false};
  std::thread vigia([&] {
    int sinal = 0;
    sigwait(&sinais, &sinal);
    if (!encerrando.load()) parar();
  });

  try {
    executar();
  } catch (...) {
    encerrando = true;
    pthread_kill(vigia.native_handle(), SIGTERM);
    vigia.join();
    throw;
  }
  // The loop may also end by itself; wake the watcher so it can go.
  encerrando = true;
  pthread_kill(vigia.native_handle(), SIGTERM);
  vigia.join();
  return 0;
}

std::vector<std::string> InstalaServico(const std::string& nome, const std::string& linha_comando,
                                        const AjustesServico& ajustes) {
  throw Erro("Neste sistema o serviço " + nome +
             " é instalado pelo pacote .deb, com a unidade do systemd tarvosat.service");
}

void RemoveServico(const std::string& nome) {
  throw Erro("Neste sistema o serviço " + nome + " é removido pelo systemd (systemctl disable)");
}

}  // namespace tarvo
