// The subcommands of the tarvosat executable, one registration per area.
// A subcommand that fails ends the program by throwing CLI::RuntimeError with
// its exit status.
#ifndef TARVO_SERVICE_COMANDOS_H_
#define TARVO_SERVICE_COMANDOS_H_

#include <CLI/CLI.hpp>

namespace tarvo::service {

// run, install, uninstall: the service itself.
void RegistraComandosServico(CLI::App& app);
// cfe show, cfe check: inspection of CF-e documents.
void RegistraComandosCfe(CLI::App& app);
// sat status: the device check.
void RegistraComandosSat(CLI::App& app);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_COMANDOS_H_
