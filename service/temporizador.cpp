/*
 * Schedules each tick as one asio async wait tagged with a generation number; Arma and Desabilita
 * bump geracao_, so a completion left from a cancelled or re-timed wait never calls the handler.
 */
#include "service/temporizador.h"

#include <chrono>

namespace tarvo::service {

Temporizador::Temporizador(asio::io_context& io, int intervalo_ms, bool habilitado,
                           std::function<void()> ao_disparar)
    : timer_(io), intervalo_ms_(intervalo_ms), ao_disparar_(std::move(ao_disparar)) {
  if (habilitado) Habilita();
}

void Temporizador::Habilita() {
  if (habilitado_) return;
  habilitado_ = true;
  Arma();
}

void Temporizador::Desabilita() {
  if (!habilitado_) return;
  habilitado_ = false;
  ++geracao_;
  timer_.cancel();
}

void Temporizador::DefineIntervalo(int intervalo_ms) {
  if (intervalo_ms == intervalo_ms_) return;
  intervalo_ms_ = intervalo_ms;
  if (habilitado_) Arma();
}

void Temporizador::Arma() {
  const uint64_t geracao = ++geracao_;
  timer_.expires_after(std::chrono::milliseconds(intervalo_ms_));
  timer_.async_wait([this, geracao](const std::error_code& erro) {
    // cancel() and expires_after() hand a pending wait an error, but a completion already queued
    // may arrive without one; the generation and enabled checks drop it.
    if (erro || geracao != geracao_ || !habilitado_) return;
    ao_disparar_();
    // The handler may have re-armed (or disabled) the timer itself.
    if (habilitado_ && geracao == geracao_) Arma();
  });
}

}  // namespace tarvo::service
