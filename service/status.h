// The status flow: asks the device for its operational status, keeps the
// figures the other flows need (above all the number of the device's last
// CF-e) and, when asked to, publishes them in nfe_sat_cfg for the point of
// sale. Runs on the service's working thread; never lets an error escape.
#ifndef TARVO_SERVICE_STATUS_H_
#define TARVO_SERVICE_STATUS_H_

#include <string>
#include <string_view>

#include "platform/relogio.h"
#include "sat/fisc_sat.h"
#include "service/conexao.h"
#include "service/estado.h"
#include "service/log.h"

namespace tarvo::service {

class FluxoStatus {
 public:
  // Every collaborator must outlive the flow.
  // The status values live in `estado.status`; a caught error is also left
  // in `estado.desfecho.erro`.
  FluxoStatus(ConexaoLoja& conexao, sat::TFiscSAT& nfSat, LogServico& log, const Relogio& relogio,
              EstadoServico& estado);
  FluxoStatus(const FluxoStatus&) = delete;
  FluxoStatus& operator=(const FluxoStatus&) = delete;

  // Queries the status; with `Gravar` publishes the result (or the
  // device-off values) in nfe_sat_cfg. True when the device answered 10000.
  bool EnviarStatus(bool Gravar);
  // Copies the component's last status into the kept values.
  void CarregaStatus();
  // The two updates of nfe_sat_cfg (no WHERE: the table has one row).
  void GravaStatusOperacional();
  void GravaStatusErro();

 private:
  ConexaoLoja& conexao_;
  sat::TFiscSAT& nfSat_;
  LogServico& log_;
  const Relogio& relogio_;
  EstadoServico& estado_;
  ValoresStatus& status_;
};

// The `Indice`-th field (from 1) of `Text` split at `Separador`; empty when
// the text has fewer fields.
std::string TextInPipe(std::string_view Text, int Indice, char Separador);

// The text published for the device's operating state: the five known
// states by name, any other number as "DESCONHECIDO (n)".
std::string TextoEstadoOperacao(sat::TFiscSATEstadoOperacao estado);

// The CF-e number inside a 44-digit key (characters 32 to 37). Throws
// tarvo::Erro when the key is too short or those characters are no number.
int NumeroDaChave(std::string_view chave);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_STATUS_H_
