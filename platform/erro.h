// Base of every exception the service raises: a message text, shown and
// logged as it is, and a separate detail for diagnostics (the server's
// SQLSTATE, the raw device answer, a parse offset).
#ifndef TARVO_PLATFORM_ERRO_H_
#define TARVO_PLATFORM_ERRO_H_

#include <stdexcept>
#include <string>

namespace tarvo {

class Erro : public std::runtime_error {
 public:
  explicit Erro(const std::string& mensagem, std::string detalhe = {})
      : std::runtime_error(mensagem), detalhe_(std::move(detalhe)) {}

  // Diagnostic detail; empty when there is none.
  const std::string& detalhe() const noexcept { return detalhe_; }

 private:
  std::string detalhe_;
};

}  // namespace tarvo

#endif  // TARVO_PLATFORM_ERRO_H_
