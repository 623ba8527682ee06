#include "service/comandos.h"

namespace tarvo::service {

void RegistraComandosServico(CLI::App& app) { (void)app; }

}  // namespace tarvo::service
