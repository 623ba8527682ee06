/*
 * Runs the store service under the system's service host and registers or removes it there. "run"
 * builds the clock, log, event source, SAT component and a factory of ODBC store connections
 * around one asio event loop, hands them to TTarvoSat, and lets RodaServico drive two callbacks:
 * executar posts ServiceStart and keeps the loop running, parar raises a shared stop flag and then
 * posts ServiceStop followed by io.stop. "install" registers a command line that calls "run"
 * again, with --home made absolute; "uninstall" removes the service, and failures of the
 * event-source steps in both only print a warning.
 */
#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "platform/arquivos.h"
#include "platform/eventos.h"
#include "platform/relogio.h"
#include "platform/servico.h"
#include "service/comandos.h"
#include "service/configuracao.h"
#include "service/ferramentas.h"
#include "sat/fisc_sat.h"
#include "service/log.h"
#include "service/tarvo_sat.h"
#include "storage/odbc.h"

namespace tarvo::service {

namespace {

constexpr char kNomeServico[] = "TarvoSat";

// Hosts the one service object on one event loop until the system stops it.
int Roda(const std::string& home) {
  // Set by the stop request before it reaches the loop, so that a
  // connection attempt waiting for the server gives up at once.
  std::atomic<bool> parando{false};
  asio::io_context io;
  // Without the work guard io.run would return as soon as no handler is pending; with it the loop
  // lives until io.stop.
  auto trabalho = asio::make_work_guard(io);
  RelogioSistema relogio;
  LogServico log(relogio, home);
  log.EspelhaEm(EspelhoDoJournal());
  const std::unique_ptr<EventosSistema> eventos = AbreEventosSistema(kNomeServico);
  sat::TFiscSAT nfSat(relogio, home);
  // Each connection made from a configuration gets a pointer to parando, so a connection attempt
  // still blocked on the server gives up when a stop arrives.
  const auto banco_da_configuracao = [&parando](const Configuracao& cfg) {
    return std::make_unique<storage::BancoOdbc>(CadeiaOdbc(cfg), cfg.motor,
                                                storage::OpcoesOdbc{.parar = &parando});
  };
  TTarvoSat servico(io, relogio, log, nfSat, banco_da_configuracao, home, eventos.get());

  const auto executar = [&] {
    // Posted rather than called, so ServiceStart runs on the loop's thread inside io.run, as every
    // later handler does.
    asio::post(io, [&] { servico.ServiceStart(); });
    for (;;) {
      try {
        // io.run returns only after io.stop; an exception leaves it early, gets logged, and the
        // loop is entered again with its pending handlers.
        io.run();
        return;
      } catch (const std::exception& e) {
        // The last catch-all: nothing stops the service but a stop request.
        log.GravaLog(e.what());
      }
    }
  };
  const auto parar = [&] {
    // Raised before posting, so code blocked in a connection sees the stop even though the posted
    // handler cannot run until that code returns.
    parando = true;
    asio::post(io, [&] {
      servico.ServiceStop();
      io.stop();
    });
  };
  return RodaServico(kNomeServico, executar, parar);
}

}  // namespace

void RegistraComandosServico(CLI::App& app) {
  auto home = std::make_shared<std::string>();

  CLI::App* run = app.add_subcommand("run", "Executa o serviço até o sistema pará-lo");
  run->add_option("--home", *home,
                  "Pasta que faz as vezes da pasta do executável (TarvoSat.ini e LOG)")
      ->check(PastaExistente());
  run->callback([home] { ExecutaComando([&] { return Roda(PastaHome(*home)); }); });

  auto home_install = std::make_shared<std::string>();
  CLI::App* install =
      app.add_subcommand("install", "Registra o serviço \"TarvoSat\" do Windows");
  install->add_option("--home", *home_install, "Pasta passada a run --home")
      ->check(PastaExistente());
  install->callback([home_install] {
    ExecutaComando([&] {
      // The executable path is quoted so that a folder containing spaces stays one argument.
      std::string comando = "\"" + ExecutavelAtual() + "\" run";
      if (!home_install->empty()) {
        // Without its trailing separator, which would escape the closing quote.
        comando += " --home \"" +
                   TextoCaminho(std::filesystem::absolute(Caminho(*home_install))) + "\"";
      }
      AjustesServico ajustes;
      ajustes.descricao =
          "Emite os cupons fiscais eletrônicos (CF-e SAT) da loja: lê a fila "
          "nfe_sat_documento do banco da loja e conversa com o equipamento SAT.";
      const std::vector<std::string> avisos = InstalaServico(kNomeServico, comando, ajustes);
      std::cout << "Servico " << kNomeServico << " instalado\n";
      for (const std::string& aviso : avisos) std::cout << "Aviso: " << aviso << "\n";
      try {
        // The service is already registered at this point, so a failure here is only reported as a
        // warning and the command still exits with 0.
        RegistraFonteEventos(kNomeServico, ExecutavelAtual());
      } catch (const std::exception& e) {
        std::cout << "Aviso: " << e.what() << "\n";
      }
      return 0;
    });
  });

  CLI::App* uninstall =
      app.add_subcommand("uninstall", "Remove o serviço \"TarvoSat\" do Windows");
  uninstall->callback([] {
    ExecutaComando([] {
      // A failure of RemoveServico propagates to ExecutaComando; only the event-source removal
      // below is downgraded to a warning.
      RemoveServico(kNomeServico);
      std::cout << "Servico " << kNomeServico << " removido\n";
      try {
        RemoveFonteEventos(kNomeServico);
      } catch (const std::exception& e) {
        std::cout << "Aviso: " << e.what() << "\n";
      }
      return 0;
    });
  });
}

}  // namespace tarvo::service
