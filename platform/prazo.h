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
#include <deque>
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
// Runs `chamada` and then `conclusao` on an idle worker thread, starting a
// new one when none is idle; the worker counts as idle again before
// `conclusao` runs, so a caller woken by it finds the worker free. Workers
// never end; see prazo.cpp.
void NoTrabalhador(std::function<void()> chamada, std::function<void()> conclusao);
}  // namespace detalhe_prazo

// Runs `chamada` on a worker thread and waits for it at most `prazo`, looking
// at `interrompe` (when given; it must outlive the wait only) every 50 ms.
// Concluida: the value is returned, or the call's exception is rethrown here.
// PrazoEsgotado or Interrompida: no value; the call goes on by itself and
// its result, when it comes, is destroyed on its thread. Throws
// std::system_error when a needed worker thread cannot be started.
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
    // Written and read by the worker only.
    std::optional<T> valor_obtido;
    std::exception_ptr erro_obtido;
  };
  auto estado = std::make_shared<Estado>();
  detalhe_prazo::NoTrabalhador(
      [estado, chamada = std::move(chamada)] {
        try {
          estado->valor_obtido.emplace(chamada());
        } catch (...) {
          estado->erro_obtido = std::current_exception();
        }
      },
      [estado] {
        std::unique_lock trava(estado->m);
        if (estado->abandonada) {
          trava.unlock();
          estado->valor_obtido.reset();
          --detalhe_prazo::Abandonadas();
          return;
        }
        // Handed over whole: the worker keeps no share of the value or of
        // the exception, so the caller alone destroys them.
        if (estado->valor_obtido) estado->valor.emplace(std::move(*estado->valor_obtido));
        estado->valor_obtido.reset();
        estado->erro = std::move(estado->erro_obtido);
        estado->pronta = true;
        estado->cv.notify_one();
      });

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
  // Taken out of the shared state, which the worker may be the last to
  // release.
  std::exception_ptr erro = std::move(estado->erro);
  std::optional<T> valor = std::move(estado->valor);
  trava.unlock();
  if (erro) std::rethrow_exception(erro);
  return {FimEspera::Concluida, std::move(valor)};
}

}  // namespace tarvo

#endif  // TARVO_PLATFORM_PRAZO_H_
