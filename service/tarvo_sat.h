// The service object: one per process, alive for the whole run. It owns the
// store connection, the three timers and the queue's flows, keeps the
// service-wide values, runs the start-up sequence, drives the one device
// component and answers its events. The queue's work itself lives in the
// dispatcher and the flows (despachante.h, venda.h, status.h,
// cancelamento.h). Every method runs on the event loop's thread; none of
// them lets an error escape to the loop.
#ifndef TARVO_SERVICE_TARVO_SAT_H_
#define TARVO_SERVICE_TARVO_SAT_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <asio/io_context.hpp>

#include "platform/eventos.h"
#include "platform/relogio.h"
#include "sat/fisc_sat.h"
#include "service/cancelamento.h"
#include "service/conexao.h"
#include "service/configuracao.h"
#include "service/despachante.h"
#include "service/diario.h"
#include "service/estado.h"
#include "service/log.h"
#include "service/status.h"
#include "service/temporizador.h"
#include "service/venda.h"
#include "storage/banco.h"

namespace tarvo::service {

// The fixed CNPJ of the software house, sent as the device's ide_CNPJ.
inline constexpr char kCnpjSoftwareHouse[] = "27041583000155";

class TTarvoSat final : public ConexaoLoja {
 public:
  // Makes a store connection (not yet open) for a configuration; may throw.
  using FabricaBanco = std::function<std::unique_ptr<storage::Banco>(const Configuracao&)>;

  // `io`, `relogio`, `log` and `nfSat` must outlive the service object.
  // `home` is the program folder holding "TarvoSat.ini". The timer periods
  // are read from the INI file now, so the start-up timer has its configured
  // period; the status timer starts running at once. The component gets the
  // service's load-time settings and its events are routed to the nfSat*
  // handlers. `eventos` (may be nullptr, otherwise it must outlive the
  // service object) receives the start, the stop and the faults that stop
  // the work: the database unreachable at start-up, the device library not
  // loaded, the device locked.
  TTarvoSat(asio::io_context& io, Relogio& relogio, LogServico& log, sat::TFiscSAT& nfSat,
            FabricaBanco fabrica, std::string home, EventosSistema* eventos = nullptr);
  TTarvoSat(const TTarvoSat&) = delete;
  TTarvoSat& operator=(const TTarvoSat&) = delete;

  // Start request: logs the start and the version and arms the start-up
  // timer. Always succeeds.
  void ServiceStart();
  // Stop request: closes the connection.
  void ServiceStop();

  // Start-up: configuration, connection (re-armed at the start-up period
  // while the database is down), schema upkeep, the device's configuration
  // and library, the first status query, and the queue timer.
  void tmIniciaTimer();
  // The queue tick: the dispatcher's work, with the queue timer disabled
  // meanwhile and enabled again however the tick ends.
  void tmSatTimer();
  // Marks a status query with write-back as due.
  void tmStatusTimer();

  // Reads the INI file, chooses the user, logs the connection's target and
  // replaces the connection (closed) with one for the new configuration.
  void CarregaConfiguracao();
  // (Re)opens the connection and prepares its session (day-first dates on
  // SQL Server); on failure logs the error and reloads the configuration.
  // True when the connection is open afterwards.
  bool ConectaBanco() override;
  // The same, giving the connection error's message through `erro`.
  bool ConectaBanco(std::string* erro);
  // Creates the CF-e folder (one level) and hands it to the device.
  void ConfiguraPasta();
  // Runs a statement that returns no rows; an error is logged by its message
  // alone and gives false. Never throws.
  bool ExecutaComandoSQL(const std::string& sql) override;
  // Adds the service's own columns to nfe_sat_documento when missing.
  void VerificaEstrutura();

  // Writes one line to the service log.
  void GravaLog(std::string_view texto) { log_.GravaLog(texto); }

  // Handlers of the device component's events.
  void nfSatGravarLog(const std::string& linha, bool& tratado);
  void nfSatGetcodigoDeAtivacao(std::string& chave);
  void nfSatGetsignAC(std::string& chave);
  void nfSatGetNumeroSessao(int& numero_sessao);
  void nfSatConsultaStatusOperacional(std::string& retorno);
  void nfSatMensagemSEFAZ(int codigo, const std::string& mensagem);

  EstadoServico& estado() { return estado_; }
  const Configuracao& configuracao() const { return cfg_; }
  // The store connection. Throws tarvo::Erro before the first
  // CarregaConfiguracao.
  storage::Banco& Conexao() override;
  // The CF-e folder (root + "#NFC_XML").
  std::string PastaCFe() const;

  FluxoStatus& status() { return status_; }
  FluxoVenda& venda() { return venda_; }
  FluxoCancelamento& cancelamento() { return cancelamento_; }
  Despachante& despachante() { return despachante_; }
  sat::TFiscSAT& nfSat() { return nfSat_; }

  Temporizador& tmInicia() { return tmInicia_; }
  Temporizador& tmSat() { return tmSat_; }
  Temporizador& tmStatus() { return tmStatus_; }

 private:
  // Runs a timer handler; whatever escapes it is logged, never passed on.
  void Protegido(const std::function<void()>& acao) noexcept;
  void LeDadosLoja();
  void ConfiguraDispositivo();
  void ConectaEventos();
  // Reports the device's operating state to the system's event log when it
  // changes between unlocked and locked; `texto` is the state's text
  // ("DESBLOQUEADO", "BLOQUEIO_SEFAZ", ...), empty when unknown.
  void VerificaBloqueio(const std::string& texto);

  Relogio& relogio_;
  LogServico& log_;
  sat::TFiscSAT& nfSat_;
  FabricaBanco fabrica_;
  std::string home_;
  Configuracao cfg_;
  std::unique_ptr<storage::Banco> banco_;
  EstadoServico estado_;
  Diario diario_;
  FluxoStatus status_;
  FluxoVenda venda_;
  FluxoCancelamento cancelamento_;
  Despachante despachante_;
  Temporizador tmInicia_;
  Temporizador tmSat_;
  Temporizador tmStatus_;
  EventosSistema* eventos_;
  // What the event log was last told: the start-up's database failure (told
  // once until the database answers) and the device's lock.
  bool banco_falhou_ = false;
  std::string bloqueio_;
};

// The whole of `texto` as a decimal integer, blanks around it allowed.
// Throws tarvo::Erro("'<texto>' não é um valor inteiro válido").
int TextoParaInteiro(std::string_view texto);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_TARVO_SAT_H_
