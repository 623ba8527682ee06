// tarvosat: the CF-e SAT service and its command-line tools.
#include <exception>
#include <iostream>

#include <CLI/CLI.hpp>

#include "service/comandos.h"

int main(int argc, char** argv) {
  CLI::App app{"TarvoSat - emissor de CF-e SAT", "tarvosat"};
  tarvo::service::MontaLinhaComando(app);
  try {
    CLI11_PARSE(app, argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tarvosat: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
