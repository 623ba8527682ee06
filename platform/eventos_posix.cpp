/*
 * Gives the event-log interface a version that drops every event, and makes registering or
 * removing a source do nothing, for systems that have no such log.
 */
#include "platform/eventos.h"

namespace tarvo {

namespace {

class SemEventos final : public EventosSistema {
 public:
  void Informacao(std::string_view) noexcept override {}
  void Falha(std::string_view) noexcept override {}
};

}  // namespace

std::unique_ptr<EventosSistema> AbreEventosSistema(const std::string&) {
  return std::make_unique<SemEventos>();
}

void RegistraFonteEventos(const std::string&, const std::string&) {}

void RemoveFonteEventos(const std::string&) {}

}  // namespace tarvo
