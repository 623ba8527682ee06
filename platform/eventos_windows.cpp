/*
 * Writes the service's events to the Windows Event Log and registers or removes its event source
 * in the registry. Text arrives as UTF-8 and is widened before each Windows call. EventLog holds
 * the source handle for its whole lifetime and writes each event as the single insertion string of
 * message kMensagemTexto. Registration records the executable as the source's message file so that
 * this message can be found. Registry failures become Erro carrying the system's text.
 */
#include <windows.h>

#include "platform/codepage.h"
#include "platform/erro.h"
#include "platform/eventos.h"

namespace tarvo {

namespace {

// The one message of the executable's message table: "%1", the text as given.
constexpr DWORD kMensagemTexto = 1;

// Copies the UTF-16 units one by one into wchar_t, which is 16 bits on Windows.
std::wstring Largo(std::string_view utf8) {
  const std::u16string s = Utf8ParaUtf16(utf8);
  return std::wstring(s.begin(), s.end());
}

std::wstring ChaveFonte(const std::string& fonte) {
  return L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + Largo(fonte);
}

// FormatMessageW allocates the buffer itself. The text is copied out, the buffer is freed, and
// trailing CR, LF and spaces are removed before the code is added in parentheses.
std::string MensagemSistema(LONG codigo) {
  wchar_t* texto = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(codigo), 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::u16string s;
  if (n > 0 && texto != nullptr) s.assign(texto, texto + n);
  if (texto != nullptr) LocalFree(texto);
  while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n' || s.back() == u' ')) s.pop_back();
  return Utf16ParaUtf8(s) + " (" + std::to_string(codigo) + ")";
}

class EventLog final : public EventosSistema {
 public:
  // If registration fails, handle_ stays null and every write does nothing.
  explicit EventLog(const std::string& fonte)
      : handle_(RegisterEventSourceW(nullptr, Largo(fonte).c_str())) {}
  ~EventLog() override {
    if (handle_ != nullptr) DeregisterEventSource(handle_);
  }
  // Copying is refused so that the handle is deregistered only once.
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  void Informacao(std::string_view texto) noexcept override {
    Escreve(EVENTLOG_INFORMATION_TYPE, texto);
  }
  void Falha(std::string_view texto) noexcept override { Escreve(EVENTLOG_ERROR_TYPE, texto); }

 private:
  void Escreve(WORD tipo, std::string_view texto) noexcept {
    if (handle_ == nullptr) return;
    // Widening can throw, and the catch keeps the noexcept promise.
    try {
      const std::wstring largo = Largo(texto);
      const wchar_t* textos[] = {largo.c_str()};
      ReportEventW(handle_, tipo, 0, kMensagemTexto, nullptr, 1, 0, textos, nullptr);
    } catch (...) {
      // An event that cannot be written is dropped.
    }
  }

  HANDLE handle_;
};

}  // namespace

std::unique_ptr<EventosSistema> AbreEventosSistema(const std::string& fonte) {
  return std::make_unique<EventLog>(fonte);
}

void RegistraFonteEventos(const std::string& fonte, const std::string& executavel) {
  HKEY chave = nullptr;
  LONG r = RegCreateKeyExW(HKEY_LOCAL_MACHINE, ChaveFonte(fonte).c_str(), 0, nullptr, 0,
                           KEY_SET_VALUE, nullptr, &chave, nullptr);
  if (r != ERROR_SUCCESS) {
    throw Erro("Não foi possível registrar a origem de eventos " + fonte + ": " +
               MensagemSistema(r));
  }
  const std::wstring arquivo = Largo(executavel);
  const DWORD tipos = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
  r = RegSetValueExW(chave, L"EventMessageFile", 0, REG_EXPAND_SZ,
                     reinterpret_cast<const BYTE*>(arquivo.c_str()),
                     static_cast<DWORD>((arquivo.size() + 1) * sizeof(wchar_t)));
  if (r == ERROR_SUCCESS) {
    r = RegSetValueExW(chave, L"TypesSupported", 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&tipos), sizeof tipos);
  }
  // The key is closed before any throw, so a failed setting does not leave it open.
  RegCloseKey(chave);
  if (r != ERROR_SUCCESS) {
    throw Erro("Não foi possível registrar a origem de eventos " + fonte + ": " +
               MensagemSistema(r));
  }
}

void RemoveFonteEventos(const std::string& fonte) {
  const LONG r = RegDeleteKeyW(HKEY_LOCAL_MACHINE, ChaveFonte(fonte).c_str());
  // A missing key means the source was never registered, which is not treated as an error.
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) {
    throw Erro("Não foi possível remover a origem de eventos " + fonte + ": " +
               MensagemSistema(r));
  }
}

}  // namespace tarvo
