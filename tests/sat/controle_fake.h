// The control exports of the stand-in device library (fake_lib/), reached
// through a second handle on the same loaded library.
#ifndef TARVO_TESTS_SAT_CONTROLE_FAKE_H_
#define TARVO_TESTS_SAT_CONTROLE_FAKE_H_

#include <string>

#include "platform/biblioteca.h"

namespace tarvo::sat {

class ControleFake {
 public:
  explicit ControleFake(const char* caminho) : biblioteca_(Biblioteca::Carrega(caminho)) {
    define_ = reinterpret_cast<void (*)(const char*)>(biblioteca_.Simbolo("FakeDefineResposta"));
    ultima_ = reinterpret_cast<const char* (*)()>(biblioteca_.Simbolo("FakeUltimaChamada"));
  }
  // Every export answers `resposta` from now on, "%s" standing for the
  // call's session number.
  void DefineResposta(const std::string& resposta) { define_(resposta.c_str()); }
  // Every export returns a null pointer from now on.
  void DefineRespostaNula() { define_(nullptr); }
  // "Name|arg|arg..." of the last export called.
  std::string UltimaChamada() { return ultima_(); }

 private:
  Biblioteca biblioteca_;
  void (*define_)(const char*) = nullptr;
  const char* (*ultima_)() = nullptr;
};

}  // namespace tarvo::sat

#endif  // TARVO_TESTS_SAT_CONTROLE_FAKE_H_
