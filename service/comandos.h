// The subcommands of the tarvosat executable, one registration per area.
// A subcommand that fails ends the program by throwing CLI::RuntimeError with
// its exit status.
#ifndef TARVO_SERVICE_COMANDOS_H_
#define TARVO_SERVICE_COMANDOS_H_

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace tarvo::service {

// run, install, uninstall: the service itself.
void RegistraComandosServico(CLI::App& app);
// cfe show, cfe check: inspection of CF-e documents.
void RegistraComandosCfe(CLI::App& app);
// sat status: the device check.
void RegistraComandosSat(CLI::App& app);
// banco criar: the SQLite store database.
void RegistraComandosBanco(CLI::App& app);

// The folder given by a --home option, absolute and with its trailing
// separator; the program folder when the option is empty.
std::string PastaHome(const std::string& opcao);
// Runs a subcommand's action, which returns the exit status; an exception
// is printed as "tarvosat: <message>" and gives status 1. A non-zero status
// throws CLI::RuntimeError with it.
void ExecutaComando(const std::function<int()>& acao);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_COMANDOS_H_
