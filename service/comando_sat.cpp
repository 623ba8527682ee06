#include "service/comandos.h"

namespace tarvo::service {

void RegistraComandosSat(CLI::App& app) { (void)app; }

}  // namespace tarvo::service
