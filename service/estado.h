// The values the service keeps for the whole run: what start-up read, the
// queue's state and the device's last status. Plain values; one object per
// service, read and written on its one working thread.
#ifndef TARVO_SERVICE_ESTADO_H_
#define TARVO_SERVICE_ESTADO_H_

#include <string>

#include "platform/data_hora.h"
#include "sat/resposta.h"

namespace tarvo::service {

// The service's version, logged at start and written into every result row.
inline constexpr int kVersaoServico = 300;

// The device's last status as the flows use it and as it is published in
// nfe_sat_cfg.
struct ValoresStatus {
  std::string SatSerie;
  std::string SatStatus;
  std::string LanStatus;
  int UltimoCupomSat = 0;
  int UltimoCupomSefaz = 0;
  TDateTime DataUltimoCupom;
  TDateTime DataUltimaComunicacao;
  TDateTime DataUltimoStatus;
  // Key of the device's last CF-e (44 digits) and the number inside it.
  std::string ChaveUltimoCFe;
  int NumeroUltimoCFe = 0;
};

// How the row in hand came out, as the flows leave it for the write-back.
struct Desfecho {
  // The device answer that decided the row; when unset the write-back takes
  // the device's last answer.
  bool tem_resposta = false;
  sat::TFiscSATResposta resposta;
  // False when the device issued the row's document but it could not be
  // read back: the document model then holds another one, and the
  // write-back records `chave` and `numero` instead of the model's.
  bool documento_no_modelo = true;
  std::string chave;
  int numero = 0;
  // The last error a flow caught for the row (empty when none).
  std::string erro;
};

// The row in hand, as the dispatcher claimed it.
struct LinhaAtual {
  std::string tipo;          // FLG_TIPO's first character
  std::string cod_vnd_nota;  // as read
  std::string id;            // mobile point of sale's identifier, or empty
  int nota = 0;              // the note number a sale is sent under
};

struct EstadoServico {
  // --- Read at start-up ----------------------------------------------------
  bool StatusPendente = false;
  std::string NomeDllSat;
  bool GravarLogSat = false;
  int NumeroCaixa = 0;
  std::string CodigoAtivacao;
  std::string AssinaturaAC;
  int CodUf = 0;
  std::string CnpjLoja;
  std::string IeLoja;
  std::string CnpjSoftwareHouse;
  std::string ChaveAcessoValidador;
  std::string ChaveRequisicao;

  // --- The queue -----------------------------------------------------------
  // Session number of the device's current or last command; reset to 0
  // before each row.
  int SessaoAtual = 0;
  // The sale went through the busy-device wait.
  bool AguardouProcessamento = false;
  // cod_vnd_nota of the row in hand, as text.
  std::string CodVndNotaAtual;
  // Day of the last archive-database check (0 before the first).
  TDateTime DataVerificacaoXml;
  // The outcome of the row in hand; reset before each row.
  Desfecho desfecho;
  LinhaAtual linha;
  // Set by a flow just before the command that may issue a document: the
  // next session number drawn is then journaled with the row and the
  // device's last CF-e number (`voo_ultimo_cfe`, -1 when unknown).
  bool voo_armado = false;
  int voo_ultimo_cfe = -1;

  // --- The device's last status --------------------------------------------
  ValoresStatus status;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_ESTADO_H_
