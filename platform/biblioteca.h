// A dynamically loaded library (a shared object on Linux, a DLL on Windows):
// loaded by path, symbols resolved by name, freed when the handle goes.
#ifndef TARVO_PLATFORM_BIBLIOTECA_H_
#define TARVO_PLATFORM_BIBLIOTECA_H_

#include <string>
#include <string_view>
#include <utility>

namespace tarvo {

// Move-only owner of one loaded library. Not thread-safe.
class Biblioteca {
 public:
  // An empty handle (nothing loaded).
  Biblioteca() = default;
  ~Biblioteca() { Libera(); }

  Biblioteca(Biblioteca&& outra) noexcept : handle_(std::exchange(outra.handle_, nullptr)) {}
  Biblioteca& operator=(Biblioteca&& outra) noexcept {
    if (this != &outra) {
      Libera();
      handle_ = std::exchange(outra.handle_, nullptr);
    }
    return *this;
  }
  Biblioteca(const Biblioteca&) = delete;
  Biblioteca& operator=(const Biblioteca&) = delete;

  // Loads the library at `caminho` (UTF-8; a bare name goes through the
  // system's library search). Throws tarvo::Erro whose message names the
  // library and whose detail is the system's error text.
  static Biblioteca Carrega(std::string_view caminho);

  bool Carregada() const { return handle_ != nullptr; }
  // The address of the exported symbol `nome`, or nullptr when the library
  // has none (or nothing is loaded).
  void* Simbolo(const std::string& nome) const;
  // Frees the library; the handle is empty afterwards. Never throws.
  void Libera() noexcept;

 private:
  explicit Biblioteca(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace tarvo

#endif  // TARVO_PLATFORM_BIBLIOTECA_H_
