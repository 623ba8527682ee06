// The clock every part of the service reads the time from, and its sleep.
// Injected so tests can stand at midnight, on 30 June or in 2027, and so the
// service's waits take no real time under test.
#ifndef TARVO_PLATFORM_RELOGIO_H_
#define TARVO_PLATFORM_RELOGIO_H_

#include <cstdint>

#include "platform/data_hora.h"

namespace tarvo {

class Relogio {
 public:
  virtual ~Relogio() = default;
  // The current local date and time.
  virtual TDateTime Agora() const = 0;
  // Blocks the calling thread for `milissegundos`.
  virtual void Dormir(int milissegundos) = 0;
};

// The machine's local time and a real sleep. Thread-safe.
class RelogioSistema final : public Relogio {
 public:
  TDateTime Agora() const override;
  void Dormir(int milissegundos) override;
};

// A clock that stands where the test puts it; Dormir advances it instead of
// blocking, and counts the time slept. Not thread-safe.
class RelogioManual final : public Relogio {
 public:
  explicit RelogioManual(TDateTime inicio = EncodeDateTime(2026, 12, 9, 14, 5, 31))
      : agora_(inicio) {}

  TDateTime Agora() const override { return agora_; }
  void Dormir(int milissegundos) override {
    dormido_ms_ += milissegundos;
    Avancar(milissegundos);
  }

  void Definir(TDateTime agora) { agora_ = agora; }
  void Avancar(int64_t milissegundos) {
    agora_.valor += static_cast<double>(milissegundos) / 86400000.0;
  }
  // Total time passed to Dormir since construction.
  int64_t dormido_ms() const { return dormido_ms_; }

 private:
  TDateTime agora_;
  int64_t dormido_ms_ = 0;
};

}  // namespace tarvo

#endif  // TARVO_PLATFORM_RELOGIO_H_
