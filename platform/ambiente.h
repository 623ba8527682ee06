// The process environment: reading and setting variables. Texts are UTF-8.
#ifndef TARVO_PLATFORM_AMBIENTE_H_
#define TARVO_PLATFORM_AMBIENTE_H_

#include <optional>
#include <string>

namespace tarvo {

// The variable's value; nullopt when it is not set.
std::optional<std::string> LeVariavelAmbiente(const std::string& nome);

// Sets the variable for this process and the programs it starts; nullopt
// removes it. Never throws.
void DefineVariavelAmbiente(const std::string& nome, const std::optional<std::string>& valor);

}  // namespace tarvo

#endif  // TARVO_PLATFORM_AMBIENTE_H_
