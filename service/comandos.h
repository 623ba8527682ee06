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
// fila, fila mostrar, fila reenviar: the work queue for store staff.
void RegistraComandosFila(CLI::App& app);
// status: the device status the service last published.
void RegistraComandosStatus(CLI::App& app);

// The whole command line: the Portuguese texts of the parser (help, usage,
// errors), --version, and every subcommand above.
void MontaLinhaComando(CLI::App& app);
// The --version text: the service's version and the build.
std::string TextoVersao();
// Accepts an existing folder; the refusal is in Portuguese.
CLI::Validator PastaExistente();
// A parse error in Portuguese, with the hint to --help, as printed on
// standard error.
std::string MensagemFalha(const CLI::App* app, const CLI::Error& e);

// Runs a subcommand's action, which returns the exit status; an exception
// is printed as "tarvosat: <message>" and gives status 1. A non-zero status
// throws CLI::RuntimeError with it.
void ExecutaComando(const std::function<int()>& acao);

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_COMANDOS_H_
