// The work-queue dispatcher: the queue timer's handler. Each tick makes sure
// the half-year's archive database exists (once a day), finishes a
// write-back left pending, runs a due status query, takes at most one row
// of nfe_sat_documento still waiting ('F'), claims it ('P'), hands it by its
// FLG_TIPO to the sale, cancellation, status or session-lookup flow, and
// writes the outcome back ('C', 'E' or 'R'), for rows of the mobile point of
// sale also into the store's sale tables and the archive.
//
// Runs on the service's working thread; nothing a row does escapes a tick.
#ifndef TARVO_SERVICE_DESPACHANTE_H_
#define TARVO_SERVICE_DESPACHANTE_H_

#include <optional>
#include <string>

#include "platform/relogio.h"
#include "sat/fisc_sat.h"
#include "service/cancelamento.h"
#include "service/conexao.h"
#include "service/diario.h"
#include "service/estado.h"
#include "service/log.h"
#include "service/status.h"
#include "service/venda.h"
#include "storage/banco.h"
#include "storage/registro.h"

namespace tarvo::service {

class Despachante {
 public:
  // Every collaborator must outlive the dispatcher. `diario` keeps the
  // outcome of a row between the device's answer and its write-back.
  // `pasta_raiz` is the root folder (of the archive databases' files); the
  // text it refers to may change between ticks.
  Despachante(ConexaoLoja& conexao, sat::TFiscSAT& nfSat, LogServico& log, Relogio& relogio,
              EstadoServico& estado, FluxoStatus& status, FluxoVenda& venda,
              FluxoCancelamento& cancelamento, const Diario& diario,
              const std::string& pasta_raiz);
  Despachante(const Despachante&) = delete;
  Despachante& operator=(const Despachante&) = delete;

  // One tick (the caller disables the queue timer around it). Never throws.
  void tmSatTimer() noexcept;

  // Replaces documento_xml of the row in hand (still 'P'); true when done
  // or when no such row exists. Logs and returns false on an error.
  bool AtualizaXml(const Resultado& r);

  // The outcome of the row in hand, from the device's models and the
  // flows' verdict.
  Resultado ResultadoDaLinha(bool Ok, char Tipo, const std::string& id);
  // Writes `r` into its row: the document, the result columns and, for a
  // mobile sale, its note number. True when every statement landed.
  bool GravaResultado(const Resultado& r);

 private:
  void Tick();
  // Finishes a write-back left pending; true when none is left.
  bool ConcluiPendente();
  // Journals and writes `r`, then runs what follows a landed write-back.
  void Conclui(const Resultado& r);
  // What follows the landed write-back of `r`: for a mobile row its sale
  // tables, the journal kept until they are written; then the journal is
  // emptied. False when left for the next tick.
  bool DepoisDaGravacao(Resultado r);
  // Whether the write-back of `r` is followed by the mobile point of sale's
  // sale tables.
  static bool ComMovimento(const Resultado& r);
  // After the write-back of a mobile point of sale's row: the sale's
  // archive and movement, or the cancellation's archive and flags, the
  // tables in one transaction. False when the database refused the
  // transaction (to be tried again).
  bool Android(const Resultado& r);
  // The daily check of the half-year's archive database; a failure is
  // logged and tried again a minute later at the earliest.
  void VerificaBancoXml();
  void ProcessaLinha(const storage::Consulta& linha);
  // Resolves a row whose device command a stop or crash interrupted, from
  // the device's numbering: written back as done with the document the
  // device issued, as failed when it issued none, or left 'P' (logged)
  // when that cannot be told.
  void Recupera(const EmVoo& em_voo);
  // The mobile point of sale's data of `linha` (sent under note `nota`).
  void CompletaMovel(Resultado& r, const storage::Consulta& linha, int nota) const;
  // The WHERE clause that names the row in hand in state `estado`.
  std::string CondicaoLinha(const std::string& cod_vnd_nota, const std::string& id,
                            char estado, bool com_espaco) const;

  ConexaoLoja& conexao_;
  sat::TFiscSAT& nfSat_;
  LogServico& log_;
  Relogio& relogio_;
  EstadoServico& estado_;
  FluxoStatus& status_;
  FluxoVenda& venda_;
  FluxoCancelamento& cancelamento_;
  const Diario& diario_;
  const std::string& pasta_raiz_;
  storage::GravaLogFn grava_log_;
  // The archive check after a failure waits until then.
  TDateTime proxima_verificacao_xml_;
  // A write-back that has not landed yet; loaded from the journal at the
  // first tick.
  std::optional<Resultado> pendente_;
  bool diario_lido_ = false;
  // Consecutive refused commits of a mobile row's sale tables.
  int confirmacoes_recusadas_ = 0;
};

// The failure state of a device message: 'R' when it speaks of a rejection
// ("Rejeição", accents and case ignored), 'E' otherwise.
char EstadoFalha(const std::string& mensagem);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_DESPACHANTE_H_
