/*
 * Loads DLLs with LoadLibraryW from a UTF-8 path converted to UTF-16, resolves symbols with
 * GetProcAddress and frees them with FreeLibrary. A failed load carries the system's message text
 * for its error code.
 */
#include <windows.h>

#include <string>

#include "platform/biblioteca.h"
#include "platform/codepage.h"
#include "platform/erro.h"

namespace tarvo {

namespace {

// The system's text for error `codigo`, without the trailing line break.
std::string TextoErroSistema(DWORD codigo) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
  // argument, hence the cast of &buffer; LocalFree releases it.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string texto;
  if (n > 0 && buffer != nullptr)
    texto.assign(reinterpret_cast<const char16_t*>(buffer), n);
  if (buffer != nullptr) LocalFree(buffer);
  while (!texto.empty() && (texto.back() == u'\r' || texto.back() == u'\n' || texto.back() == u' '))
    texto.pop_back();
  std::string saida = Utf16ParaUtf8(texto);
  // When no text comes back, the code itself is given as 'erro ' followed by the number.
  return saida.empty() ? "erro " + std::to_string(codigo) : saida;
}

}  // namespace

Biblioteca Biblioteca::Carrega(std::string_view caminho) {
  const std::u16string nome = Utf8ParaUtf16(caminho);
  HMODULE handle = LoadLibraryW(reinterpret_cast<const wchar_t*>(nome.c_str()));
  if (handle == nullptr) {
    // Read at once, before building the message can change the last error.
    const DWORD erro = GetLastError();
    throw Erro("Não foi possível carregar a biblioteca: " + std::string(caminho),
               TextoErroSistema(erro));
  }
  return Biblioteca(reinterpret_cast<void*>(handle));
}

void* Biblioteca::Simbolo(const std::string& nome) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), nome.c_str()));
}

void Biblioteca::Libera() noexcept {
  if (handle_ != nullptr) {
    FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
  }
}

}  // namespace tarvo
