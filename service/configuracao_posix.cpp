#include "service/configuracao.h"

#include "platform/arquivos.h"

namespace tarvo::service {

std::string DriverSqlServerPadrao() { return "FreeTDS"; }

// FreeTDS does not know "."; it reaches a named instance as host\instance.
std::string ServidorLocal() { return "localhost"; }

std::string RaizPadrao(std::string_view home) { return JuntaCaminho(home, "TarvoNFC"); }

// The maker's library installed under the system's library folder as
// "libsat.so" (the Linux build of what Windows calls SAT.dll).
std::string BibliotecaSatPadrao() { return PastaSistema() + "/libsat.so"; }

}  // namespace tarvo::service
