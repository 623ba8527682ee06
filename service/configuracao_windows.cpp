#include "service/configuracao.h"

#include "platform/arquivos.h"

namespace tarvo::service {

// The driver every Windows installation has.
std::string DriverSqlServerPadrao() { return "SQL Server"; }

// The Windows drivers take "." (shared memory) as the local machine.
std::string ServidorLocal() { return "."; }

std::string RaizPadrao(std::string_view home) { return "C:\\TarvoNFC"; }

std::string BibliotecaSatPadrao() { return PastaSistema() + "\\SAT.dll"; }

}  // namespace tarvo::service
