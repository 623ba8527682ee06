/*
 * Reads and sets environment variables through the C library; setting replaces any existing value
 * and a missing value unsets the variable.
 */
#include <cstdlib>

#include "platform/ambiente.h"

namespace tarvo {

std::optional<std::string> LeVariavelAmbiente(const std::string& nome) {
  const char* valor = std::getenv(nome.c_str());
  if (valor == nullptr) return std::nullopt;
  // Copied out, since later changes to the environment may invalidate the text getenv points at.
  return std::string(valor);
}

void DefineVariavelAmbiente(const std::string& nome, const std::optional<std::string>& valor) {
  if (valor) {
    setenv(nome.c_str(), valor->c_str(), 1);
  } else {
    unsetenv(nome.c_str());
  }
}

}  // namespace tarvo
