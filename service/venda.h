// The sale flow: turns a queued sale (the point of sale's CF-e sale data)
// into an authorised CF-e. It checks that the device answers, recognises a
// sale the device already made in an earlier attempt whose answer was lost,
// records the device's CF-e counter before and after sending, sends, waits
// while the device is busy and looks the sale's session up when the answer
// is missing. It decides success or failure only; the dispatcher writes the
// outcome. Also the session lookup and the note numbers of mobile sales.
//
// Runs on the service's working thread; never lets an error escape.
#ifndef TARVO_SERVICE_VENDA_H_
#define TARVO_SERVICE_VENDA_H_

#include <string>
#include <string_view>

#include "platform/relogio.h"
#include "sat/fisc_sat.h"
#include "service/conexao.h"
#include "service/estado.h"
#include "service/log.h"
#include "service/status.h"
#include "storage/banco.h"

namespace tarvo::service {

class FluxoVenda {
 public:
  // Every collaborator must outlive the flow. `relogio` also times the busy
  // wait.
  FluxoVenda(ConexaoLoja& conexao, sat::TFiscSAT& nfSat, LogServico& log, Relogio& relogio,
             FluxoStatus& status, EstadoServico& estado);
  FluxoVenda(const FluxoVenda&) = delete;
  FluxoVenda& operator=(const FluxoVenda&) = delete;

  // Sends the sale `Xml` (UTF-8) of note `Cupom`; `CfeBef` is the row's
  // cfe_sat_bef (0 when never sent). True when the sale counts as made;
  // estado.desfecho says where its document is.
  bool EnviarVenda(int Cupom, const std::string& Xml, int CfeBef);
  // True when a queue row of another sale than `Cupom` holds `Cfe` as its
  // sat_cfe. Throws the database's error.
  bool AchaCfe(int Cupom, int Cfe);
  void GravaCfeBef(int cupom, int cfe);
  void GravaCfeAft(int cupom, int cfe);
  // Asks the device for the answer of session `Num`; true when it was an
  // authorised sale (6000) or cancellation (7000), now in the models.
  bool ConsultarSessao(int Num);

  // After the device issued the row's document without handing it over
  // readably (a busy answer, a sale already made in an earlier attempt, a
  // garbled answer), fetches it: the last fiscal session when the library
  // offers that lookup, else session `sessao` (0: none known). Only a
  // document whose key is `chave` (44 digits) is taken; otherwise
  // estado.desfecho keeps `chave` and its number for the write-back. True
  // when the model now holds the document.
  bool BuscaDocumentoEmitido(int sessao, const std::string& chave, bool cancelamento);

  // The busy wait after a command that may issue a document (a sale or a
  // cancellation) was answered busy: the status is queried every pause, up
  // to 30 times, and as soon as the device's last CF-e number passes
  // `cfe_anterior` the document is fetched (BuscaDocumentoEmitido) and the
  // result is true. Sets AguardouProcessamento.
  bool AguardaProcessamento(int cfe_anterior, int sessao, bool cancelamento);

  // Sets the pause between the status queries of the busy wait (2000 ms
  // unless configured).
  void DefineIntervaloEspera(int ms) { intervalo_espera_ms_ = ms; }

 private:
  // Leaves the answer now held as the one that decided the row.
  void RespostaDecisiva();

  ConexaoLoja& conexao_;
  sat::TFiscSAT& nfSat_;
  LogServico& log_;
  Relogio& relogio_;
  FluxoStatus& status_;
  EstadoServico& estado_;
  int intervalo_espera_ms_ = 2000;
};

// Logs a device answer that did not confirm the row's command: the answer,
// its code and the decoded answer as one entry, then "Transação não
// confirmada!".
void RegistraNaoConfirmada(LogServico& log, const sat::TFiscSAT& nfSat);

// True for the device's busy codes: 4098 and 6098 to 18098 in steps of
// 1000.
bool SatProcessamento(int Codigo);

// The next free note number of series `Serie` in vnd_nota: after the
// highest note of that nf_serie, the first free of the next 101 numbers;
// when all are taken, the number after the highest in the series' million.
// Throws the database's error.
int ProximaNota(storage::Banco& banco, int Serie);

// Gives the mobile point of sale's row `sID` its note number; false when
// the statement was refused.
bool GravaNumeroCupom(ConexaoLoja& conexao, const std::string& sID, int Cupom);

// The 44-digit key a sale or cancellation answer (6000/7000) carries in its
// chaveConsulta field, without the letters "CFe"; empty when it has none.
std::string ChaveDaResposta(const sat::TFiscSATResposta& resposta);

// True when `chave_modelo` is the document `resposta` announces.
bool ModeloConfere(const std::string& chave_modelo, const sat::TFiscSATResposta& resposta);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_VENDA_H_
