// A blocking call that the caller may stop waiting for: the call runs on a
// thread of its own while the caller waits until it ends, until a deadline
// passes, or until a stop flag turns true. A call given up on carries on
// alone and destroys its own result when it ends, so it must own (by value)
// everything it touches. Used for driver calls that cannot be cancelled,
// such as opening a database connection to a server that does not answer.
#ifndef TARVO_PLATFORM_PRAZO_H_
#define TARVO_PLATFORM_PRAZO_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace tarvo {

enum class FimEspera { Concluida, PrazoEsgotado, Interrompida };

// How many calls given up on by ExecutaComPrazo are still running.
int ChamadasAbandonadas();

namespace detalhe_prazo {
std::atomic<int>& Abandonadas();
}  // namespace detalhe_prazo

// Runs `chamada` on a new thread and waits for it at most `prazo`, looking
// at `interrompe` (when given; it must outlive the wait only) every 50 ms.
// Concluida: the value is returned, or the call's exception is rethrown here.
// PrazoEsgotado or Interrompida: no value; the call goes on by itself and
// its result, when it comes, is destroyed on its thread. Throws
// std::system_error when no thread can be started.
template <typename T>
std::pair<FimEspera, std::optional<T>> ExecutaComPrazo(std::function<T()> chamada,
                                                       std::chrono::milliseconds prazo,
                                                       const std::atomic<bool>* interrompe) {
  struct Estado {
    std::mutex m;
    std::condition_variable cv;
    bool pronta = false;
    bool abandonada = false;
    std::optional<T> valor;
    std::exception_ptr erro;
  };
  auto estado = std::make_shared<Estado>();
  std::thread([estado, chamada = std::move(chamada)] {
    std::optional<T> valor;
    std::exception_ptr erro;
    try {
      valor.emplace(chamada());
    } catch (...) {
      erro = std::current_exception();
    }
    std::unique_lock trava(estado->m);
    if (estado->abandonada) {
      trava.unlock();
      valor.reset();
      --detalhe_prazo::Abandonadas();
      return;
    }
    if (valor) estado->valor.emplace(std::move(*valor));
    estado->erro = erro;
    estado->pronta = true;
    estado->cv.notify_one();
  }).detach();

  constexpr std::chrono::milliseconds kPasso(50);
  const auto limite = std::chrono::steady_clock::now() + prazo;
  std::unique_lock trava(estado->m);
  FimEspera fim = FimEspera::Concluida;
  while (!estado->pronta) {
    if (interrompe != nullptr && interrompe->load()) {
      fim = FimEspera::Interrompida;
      break;
    }
    const auto agora = std::chrono::steady_clock::now();
    if (agora >= limite) {
      fim = FimEspera::PrazoEsgotado;
      break;
    }
    estado->cv.wait_until(trava, std::min(limite, agora + kPasso));
  }
  if (!estado->pronta) {
    estado->abandonada = true;
    ++detalhe_prazo::Abandonadas();
    return {fim, std::nullopt};
  }
  if (estado->erro) std::rethrow_exception(estado->erro);
  return {FimEspera::Concluida, std::move(*estado->valor)};
}

}  // namespace tarvo

#endif  // TARVO_PLATFORM_PRAZO_H_
