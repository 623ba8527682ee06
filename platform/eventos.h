// The system's own event log, where administrators look for a service's
// start, stop and the faults that stop its work: the Windows Event Log under
// an event source. Other systems have no such log here (systemd's journal
// takes the service log's copy on standard error instead), so there the
// platform's log does nothing.
#ifndef TARVO_PLATFORM_EVENTOS_H_
#define TARVO_PLATFORM_EVENTOS_H_

#include <memory>
#include <string>
#include <string_view>

namespace tarvo {

// Writes events; a write that fails is dropped, never reported. Not
// thread-safe.
class EventosSistema {
 public:
  virtual ~EventosSistema() = default;
  // An information event (start, stop, recovery).
  virtual void Informacao(std::string_view texto) noexcept = 0;
  // An error event (a fault that stops the service's work).
  virtual void Falha(std::string_view texto) noexcept = 0;
};

// The platform's event log under the source `fonte`. Never throws; a log
// that cannot be opened writes nothing.
std::unique_ptr<EventosSistema> AbreEventosSistema(const std::string& fonte);

// Registers `fonte` as an event source of the Application log, its messages
// in `executavel`. Throws tarvo::Erro with the system's message; does
// nothing where there is no such log.
void RegistraFonteEventos(const std::string& fonte, const std::string& executavel);
// Removes the source; a source that is not registered is no error. Throws
// tarvo::Erro with the system's message.
void RemoveFonteEventos(const std::string& fonte);

}  // namespace tarvo

#endif  // TARVO_PLATFORM_EVENTOS_H_
