/*
 * Connects subcommand actions to CLI11's exit handling. Only std::exception is caught, so anything
 * else thrown passes through unchanged, and status 0 returns normally.
 */
#include "service/comandos.h"

#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/arquivos.h"

namespace tarvo::service {

void ExecutaComando(const std::function<int()>& acao) {
  int status = 0;
  try {
    status = acao();
  } catch (const std::exception& e) {
    std::cerr << "tarvosat: " << e.what() << "\n";
    status = 1;
  }
  if (status != 0) throw CLI::RuntimeError(status);
}

}  // namespace tarvo::service
