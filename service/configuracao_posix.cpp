#include "service/configuracao.h"

#include "platform/arquivos.h"

namespace tarvo::service {

std::string DriverSqlServerPadrao() { return "FreeTDS"; }

// FreeTDS does not know "."; it reaches a named instance as host\instance.
std::string ServidorLocal() { return "localhost"; }

// The service's text is UTF-8; FreeTDS converts to and from the server's.
std::string AtributosDriverPadrao() { return "ClientCharset=UTF-8;"; }

std::string RaizPadrao(std::string_view home) { return JuntaCaminho(home, "TarvoNFC"); }

// The maker's library installed under the system's library folder as
// "libsat.so" (the Linux build of what Windows calls SAT.dll).
std::string BibliotecaSatPadrao() { return PastaSistema() + "/libsat.so"; }

}  // namespace tarvo::service
