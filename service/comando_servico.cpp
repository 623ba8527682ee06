#include <atomic>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/servico.h"
#include "service/comandos.h"
#include "service/configuracao.h"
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
  auto trabalho = asio::make_work_guard(io);
  RelogioSistema relogio;
  LogServico log(relogio, home);
  sat::TFiscSAT nfSat(relogio, home);
  const auto banco_da_configuracao = [&parando](const Configuracao& cfg) {
    return std::make_unique<storage::BancoOdbc>(CadeiaOdbc(cfg), cfg.motor,
                                                storage::OpcoesOdbc{.parar = &parando});
  };
  TTarvoSat servico(io, relogio, log, nfSat, banco_da_configuracao, home);

  const auto executar = [&] {
    asio::post(io, [&] { servico.ServiceStart(); });
    for (;;) {
      try {
        io.run();
        return;
      } catch (const std::exception& e) {
        // The last catch-all: nothing stops the service but a stop request.
        log.GravaLog(e.what());
      }
    }
  };
  const auto parar = [&] {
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

  CLI::App* run = app.add_subcommand("run", "Runs the service until the system stops it");
  run->add_option("--home", *home,
                  "Folder standing for the executable's one (TarvoSat.ini and LOG)")
      ->check(CLI::ExistingDirectory);
  run->callback([home] { ExecutaComando([&] { return Roda(PastaHome(*home)); }); });

  auto home_install = std::make_shared<std::string>();
  CLI::App* install =
      app.add_subcommand("install", "Registers the Windows service \"TarvoSat\"");
  install->add_option("--home", *home_install, "Folder given to run --home")
      ->check(CLI::ExistingDirectory);
  install->callback([home_install] {
    ExecutaComando([&] {
      std::string comando = "\"" + ExecutavelAtual() + "\" run";
      if (!home_install->empty()) {
        // Without its trailing separator, which would escape the closing quote.
        comando += " --home \"" +
                   TextoCaminho(std::filesystem::absolute(Caminho(*home_install))) + "\"";
      }
      InstalaServico(kNomeServico, comando);
      std::cout << "Servico " << kNomeServico << " instalado\n";
      return 0;
    });
  });

  CLI::App* uninstall =
      app.add_subcommand("uninstall", "Removes the Windows service \"TarvoSat\"");
  uninstall->callback([] {
    ExecutaComando([] {
      RemoveServico(kNomeServico);
      std::cout << "Servico " << kNomeServico << " removido\n";
      return 0;
    });
  });
}

}  // namespace tarvo::service
