// A periodic timer on an asio event loop, used as the service's three timers:
// while enabled it calls its handler every interval, on the loop's thread.
// The handler may disable, re-enable or re-time its own timer; re-enabling
// counts the interval again from that moment. Not thread-safe: use it from
// the loop's thread only.
#ifndef TARVO_SERVICE_TEMPORIZADOR_H_
#define TARVO_SERVICE_TEMPORIZADOR_H_

#include <cstdint>
#include <functional>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

namespace tarvo::service {

class Temporizador {
 public:
  // `io` must outlive the timer. A timer created enabled starts counting now.
  Temporizador(asio::io_context& io, int intervalo_ms, bool habilitado,
               std::function<void()> ao_disparar);
  Temporizador(const Temporizador&) = delete;
  Temporizador& operator=(const Temporizador&) = delete;

  bool Habilitado() const { return habilitado_; }
  // Starts counting an interval; no change when already enabled.
  void Habilita();
  // Stops the timer; a tick already due is dropped.
  void Desabilita();

  int Intervalo() const { return intervalo_ms_; }
  // Changes the interval; an enabled timer starts counting again.
  void DefineIntervalo(int intervalo_ms);

 private:
  void Arma();

  asio::steady_timer timer_;
  int intervalo_ms_;
  bool habilitado_ = false;
  // Bumped on every arm and disarm, so a stale completion does nothing.
  uint64_t geracao_ = 0;
  std::function<void()> ao_disparar_;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_TEMPORIZADOR_H_
