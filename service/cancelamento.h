// The cancellation flow: cancels the device's last sale with the
// cancellation request the point of sale queued (a CFeCanc request holding
// the key of the sale in infCFe/chCanc). It decides success or failure
// only; the dispatcher writes the outcome. Runs on the service's working
// thread; never lets an error escape.
#ifndef TARVO_SERVICE_CANCELAMENTO_H_
#define TARVO_SERVICE_CANCELAMENTO_H_

#include <string>

#include "sat/fisc_sat.h"
#include "service/estado.h"
#include "service/log.h"
#include "service/status.h"
#include "service/venda.h"

namespace tarvo::service {

class FluxoCancelamento {
 public:
  // Every collaborator must outlive the flow; `venda` lends its session
  // lookup, `status` the device's numbering before the command.
  FluxoCancelamento(sat::TFiscSAT& nfSat, LogServico& log, FluxoStatus& status,
                    FluxoVenda& venda, EstadoServico& estado);
  FluxoCancelamento(const FluxoCancelamento&) = delete;
  FluxoCancelamento& operator=(const FluxoCancelamento&) = delete;

  // Sends the request `Xml` (UTF-8). True when the device authorised the
  // cancellation (7000); estado.desfecho says where its document is.
  bool EnviarCancelamento(const std::string& Xml);

 private:
  sat::TFiscSAT& nfSat_;
  LogServico& log_;
  FluxoStatus& status_;
  FluxoVenda& venda_;
  EstadoServico& estado_;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_CANCELAMENTO_H_
