/*
 * Windows parts of the file helpers; each asks the system through its wide calls and converts the
 * UTF-16 results to UTF-8.
 */
#include <windows.h>

#include <string>

#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo {

const char kSeparadorPasta = '\\';

std::string ExecutavelAtual() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the name was cut, so the buffer doubles and the call
    // repeats.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return Utf16ParaUtf8(std::u16string(buffer.begin(), buffer.end()));
}

std::string PastaSistema() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buffer, MAX_PATH);
  // Zero means failure and MAX_PATH or more means the name did not fit; both give the usual
  // folder.
  if (n == 0 || n >= MAX_PATH) return "C:\\Windows\\System32";
  return Utf16ParaUtf8(std::u16string(buffer, buffer + n));
}

}  // namespace tarvo
