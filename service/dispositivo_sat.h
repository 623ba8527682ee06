// The service's Dispositivo over the real SAT device component: start-up's
// requests become the component's settings and commands, and the
// component's events reach the service's nfSat* handlers.
#ifndef TARVO_SERVICE_DISPOSITIVO_SAT_H_
#define TARVO_SERVICE_DISPOSITIVO_SAT_H_

#include <string>

#include "sat/fisc_sat.h"
#include "service/dispositivo.h"

namespace tarvo::service {

class TTarvoSat;

class DispositivoSat final : public Dispositivo {
 public:
  // Applies the service's load-time settings to `nfSat`, which must outlive
  // this object.
  explicit DispositivoSat(sat::TFiscSAT& nfSat);
  DispositivoSat(const DispositivoSat&) = delete;
  DispositivoSat& operator=(const DispositivoSat&) = delete;

  // Routes the component's events to `servico`'s handlers; `servico` must
  // outlive every later device command.
  void ConectaEventos(TTarvoSat& servico);

  std::string DefineBiblioteca(const std::string& nome_dll) override;
  void DefinePastasCFe(const std::string& pasta) override;
  void Configura(const ConfiguracaoDispositivo& config) override;
  void Inicializa() override;
  std::string ConsultarStatusOperacional() override;

  sat::TFiscSAT& nfSat() { return nfSat_; }

 private:
  sat::TFiscSAT& nfSat_;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_DISPOSITIVO_SAT_H_
