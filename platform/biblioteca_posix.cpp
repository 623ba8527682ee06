/*
 * Loads libraries with dlopen, resolves symbols with dlsym and frees them with dlclose.
 */
#include <dlfcn.h>

#include <string>

#include "platform/biblioteca.h"
#include "platform/erro.h"

namespace tarvo {

Biblioteca Biblioteca::Carrega(std::string_view caminho) {
  const std::string nome(caminho);
  // Clears any earlier error, so the text read after a failure belongs to this dlopen.
  dlerror();
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here and not at a later
  // call.
  void* handle = dlopen(nome.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* erro = dlerror();
    throw Erro("Não foi possível carregar a biblioteca: " + nome,
               erro != nullptr ? erro : "");
  }
  return Biblioteca(handle);
}

void* Biblioteca::Simbolo(const std::string& nome) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, nome.c_str());
}

void Biblioteca::Libera() noexcept {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

}  // namespace tarvo
