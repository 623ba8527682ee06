/*
 * Reads and sets environment variables through the wide Windows calls, converting names and values
 * between UTF-8 and UTF-16. Setting or removing a variable changes both the process block and the
 * C runtime's copy.
 */
#include <windows.h>

#include <vector>

#include "platform/ambiente.h"
#include "platform/codepage.h"

namespace tarvo {

namespace {

std::wstring Largo(const std::string& utf8) {
  const std::u16string u16 = Utf8ParaUtf16(utf8);
  // wchar_t is a UTF-16 code unit on Windows, so the units copy across one for one.
  return std::wstring(u16.begin(), u16.end());
}

}  // namespace

std::optional<std::string> LeVariavelAmbiente(const std::string& nome) {
  const std::wstring n = Largo(nome);
  // With no buffer the call returns the size needed, terminator included; zero means unset, or set
  // to an empty value when the last error is anything but ERROR_ENVVAR_NOT_FOUND.
  const DWORD tamanho = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
  if (tamanho == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::vector<wchar_t> buffer(tamanho);
  const DWORD lidos = GetEnvironmentVariableW(n.c_str(), buffer.data(), tamanho);
  // The second call returns the count without the terminator, so the terminator is left out.
  return Utf16ParaUtf8(std::u16string(buffer.data(), buffer.data() + lidos));
}

void DefineVariavelAmbiente(const std::string& nome, const std::optional<std::string>& valor) {
  // Both the process block (GetEnvironmentVariable) and the C runtime's copy
  // (getenv, which loaded libraries read) are updated.
  const std::wstring n = Largo(nome);
  if (valor) {
    SetEnvironmentVariableW(n.c_str(), Largo(*valor).c_str());
    _wputenv_s(n.c_str(), Largo(*valor).c_str());
  } else {
    SetEnvironmentVariableW(n.c_str(), nullptr);
    _wputenv_s(n.c_str(), L"");
  }
}

}  // namespace tarvo
