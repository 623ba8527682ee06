#include "service/comandos.h"

namespace tarvo::service {

void RegistraComandosCfe(CLI::App& app) { (void)app; }

}  // namespace tarvo::service
