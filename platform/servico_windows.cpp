/*
 * Runs a pair of caller-supplied callbacks either as a Windows service or, when the process was
 * not started by the service control manager, in the foreground of a console; it also creates and
 * deletes the service entry. RodaServico stores the callbacks in the file-wide g_servico and hands
 * the dispatcher ServiceMain, which registers Controle, reports the service running and then
 * blocks in the work callback. A stop or shutdown control calls the stop callback and starts a
 * thread that keeps re-reporting the stop as pending until ServiceMain marks the work finished,
 * joins that thread and reports the service stopped. InstalaServico creates the entry, then
 * applies the optional settings and returns their failures as warnings.
 */
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/erro.h"
#include "platform/servico.h"

namespace tarvo {

namespace {

// UTF-8 to a Windows wide string: on Windows wchar_t is 16 bits, so each UTF-16 unit copies one to
// one, surrogate pairs included.
std::wstring Largo(const std::string& utf8) {
  const std::u16string s = Utf8ParaUtf16(utf8);
  return std::wstring(s.begin(), s.end());
}

// The system's text for an error code, with trailing CR, LF and spaces cut and the number
// appended, e.g. "...message text. (5)"; if the system has no text, only " (5)" is left.
std::string MensagemSistema(DWORD codigo) {
  wchar_t* texto = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
  std::u16string s;
  if (n > 0 && texto != nullptr) s.assign(texto, texto + n);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the buffer, which has to be released
  // with LocalFree.
  if (texto != nullptr) LocalFree(texto);
  while (!s.empty() && (s.back() == u'\r' || s.back() == u'\n' || s.back() == u' ')) s.pop_back();
  return Utf16ParaUtf8(s) + " (" + std::to_string(codigo) + ")";
}

// Lets HandleServico close manager and service handles at scope exit, including when an Erro is
// thrown after they were opened.
struct FechaHandle {
  void operator()(SC_HANDLE h) const noexcept { CloseServiceHandle(h); }
};
using HandleServico = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, FechaHandle>;

// The service control manager calls back through plain functions, so the
// one hosted service's callbacks and status live here.
struct Hospedado {
  std::wstring nome;
  // Points at RodaServico's own parameters, so it is valid only while RodaServico is running; the
  // same holds for parar.
  const std::function<void()>* executar = nullptr;
  const std::function<void()>* parar = nullptr;
  // Stays null until ServiceMain registers the control handler; InformaEstado passes it to
  // SetServiceStatus.
  SERVICE_STATUS_HANDLE status_handle = nullptr;
  SERVICE_STATUS status{};
  // Set to 1 when the work callback throws; RodaServico returns it once the dispatcher comes back.
  int resultado = 0;
  // The control handler and the service's thread both report the state.
  std::mutex mutex;
  // While a stop waits for the work in hand (a sale can hold the service
  // for about a minute), a thread keeps telling the control manager that
  // the stop is progressing, so it does not give up on the service.
  std::thread progresso;
  std::condition_variable parou;
  // Guarded by mutex and set once, after the work callback returns; the progress thread's wait
  // ends on it.
  bool parado = false;
};
Hospedado g_servico;

// The wait hint in milliseconds; the progress thread re-reports every half of it (2500 ms), so a
// new checkpoint arrives before the hint runs out.
constexpr DWORD kEsperaParada = 5000;

// Holds the mutex so the control handler, the progress thread and ServiceMain never interleave
// their checkpoint increments. Pending states bump the checkpoint, RUNNING and STOPPED reset it to
// 0, and stop and shutdown are accepted only while RUNNING.
void InformaEstado(DWORD estado, DWORD espera_ms = 0) {
  std::lock_guard<std::mutex> trava(g_servico.mutex);
  g_servico.status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_servico.status.dwCurrentState = estado;
  g_servico.status.dwControlsAccepted =
      estado == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  g_servico.status.dwWin32ExitCode = NO_ERROR;
  g_servico.status.dwWaitHint = espera_ms;
  if (estado == SERVICE_RUNNING || estado == SERVICE_STOPPED) {
    g_servico.status.dwCheckPoint = 0;
  } else {
    ++g_servico.status.dwCheckPoint;
  }
  SetServiceStatus(g_servico.status_handle, &g_servico.status);
}

// Runs on the dispatcher's thread. For stop and shutdown it reports STOP_PENDING, starts the
// progress thread if none exists yet and calls the stop callback, which is expected to make the
// work callback return. INTERROGATE needs no action, since the last status is already known to the
// manager.
DWORD WINAPI Controle(DWORD codigo, DWORD, LPVOID, LPVOID) {
  switch (codigo) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      InformaEstado(SERVICE_STOP_PENDING, kEsperaParada);
      // Only one progress thread is ever started, even when a shutdown follows a stop.
      if (!g_servico.progresso.joinable()) {
        g_servico.progresso = std::thread([] {
          std::unique_lock<std::mutex> trava(g_servico.mutex);
          // wait_for with a predicate returns false on each timeout while parado is still false.
          // The lock is dropped around InformaEstado because that function locks the same
          // non-recursive mutex.
          while (!g_servico.parou.wait_for(trava, std::chrono::milliseconds(kEsperaParada / 2),
                                           [] { return g_servico.parado; })) {
            trava.unlock();
            InformaEstado(SERVICE_STOP_PENDING, kEsperaParada);
            trava.lock();
          }
        });
      }
      (*g_servico.parar)();
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

// Registers the handler, reports START_PENDING then RUNNING, and blocks in the work callback. If
// registration fails it returns at once without reporting any status.
void WINAPI ServiceMain(DWORD, LPWSTR*) {
  g_servico.status_handle =
      RegisterServiceCtrlHandlerExW(g_servico.nome.c_str(), Controle, nullptr);
  if (g_servico.status_handle == nullptr) return;
  InformaEstado(SERVICE_START_PENDING, 3000);
  InformaEstado(SERVICE_RUNNING);
  try {
    (*g_servico.executar)();
  } catch (...) {
    // The exception is not rethrown: the service still reaches STOPPED, and the failure shows only
    // as RodaServico's result of 1.
    g_servico.resultado = 1;
  }
  {
    std::lock_guard<std::mutex> trava(g_servico.mutex);
    g_servico.parado = true;
  }
  g_servico.parou.notify_all();
  // The join comes before STOPPED, so the progress thread cannot report STOP_PENDING after the
  // final state.
  if (g_servico.progresso.joinable()) g_servico.progresso.join();
  InformaEstado(SERVICE_STOPPED);
}

// Returning TRUE tells the console that the event was handled; all other events go on to the next
// handler.
BOOL WINAPI ControleConsole(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      (*g_servico.parar)();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

// Blocks until the service stops. StartServiceCtrlDispatcherW returns only after ServiceMain has
// finished, so resultado holds its outcome by then.
int RodaServico(const std::string& nome, const std::function<void()>& executar,
                const std::function<void()>& parar) {
  g_servico.nome = Largo(nome);
  g_servico.executar = &executar;
  g_servico.parar = &parar;

  // The table is null-terminated. The name it points to lives in the global, so it stays valid for
  // the whole dispatch.
  SERVICE_TABLE_ENTRYW tabela[] = {{g_servico.nome.data(), ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(tabela)) return g_servico.resultado;

  const DWORD erro = GetLastError();
  // This error means the process was not launched by the service control manager, as when it is
  // run from a command prompt; any other error is fatal.
  if (erro != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
    throw Erro("Não foi possível iniciar o serviço " + nome, MensagemSistema(erro));
  }
  // Started from a console: run in the foreground until Ctrl+C.
  SetConsoleCtrlHandler(ControleConsole, TRUE);
  executar();
  // In console mode an exception from the work callback reaches the caller instead of becoming a
  // result of 1.
  SetConsoleCtrlHandler(ControleConsole, FALSE);
  return 0;
}

// Failing to open the manager or to create the service throws; each later setting that the manager
// refuses becomes one warning in the returned list, and the service stays installed.
std::vector<std::string> InstalaServico(const std::string& nome, const std::string& linha_comando,
                                        const AjustesServico& ajustes) {
  HandleServico scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE));
  if (!scm) {
    throw Erro("Não foi possível abrir o gerenciador de serviços", MensagemSistema(GetLastError()));
  }
  const std::wstring nome_largo = Largo(nome);
  const std::wstring comando = Largo(linha_comando);
  HandleServico servico(CreateServiceW(
      scm.get(), nome_largo.c_str(), nome_largo.c_str(), SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_AUTO_START,
      SERVICE_ERROR_NORMAL, comando.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
  if (!servico) {
    const DWORD erro = GetLastError();
    throw Erro("Não foi possível instalar o serviço " + nome + ": " + MensagemSistema(erro),
               MensagemSistema(erro));
  }

  std::vector<std::string> avisos;
  // Calls ChangeServiceConfig2W and turns a failure into a warning naming the setting; this is the
  // only check on these calls.
  const auto ajusta = [&](DWORD nivel, void* info, const char* o_que) {
    if (!ChangeServiceConfig2W(servico.get(), nivel, info)) {
      avisos.push_back(std::string("Não foi possível definir ") + o_que + ": " +
                       MensagemSistema(GetLastError()));
    }
  };
  std::wstring descricao = Largo(ajustes.descricao);
  // The structure needs a non-const pointer, so the wide text is kept in a local string that
  // outlives the call.
  SERVICE_DESCRIPTIONW info_descricao{descricao.data()};
  ajusta(SERVICE_CONFIG_DESCRIPTION, &info_descricao, "a descrição do serviço");

  // One restart action per allowed restart, e.g. reinicios 2 and espera 60000 give RESTART(60 s),
  // RESTART(60 s), NONE, so cActions is 3.
  std::vector<SC_ACTION> acoes(static_cast<size_t>(ajustes.reinicios),
                               SC_ACTION{SC_ACTION_RESTART,
                                         static_cast<DWORD>(ajustes.espera_reinicio_ms)});
  // After the restarts the manager takes no further action.
  acoes.push_back(SC_ACTION{SC_ACTION_NONE, 0});
  SERVICE_FAILURE_ACTIONSW falhas{};
  // The number of seconds without a failure after which the manager resets its failure count.
  falhas.dwResetPeriod = static_cast<DWORD>(ajustes.zera_falhas_s);
  falhas.cActions = static_cast<DWORD>(acoes.size());
  falhas.lpsaActions = acoes.data();
  ajusta(SERVICE_CONFIG_FAILURE_ACTIONS, &falhas, "as ações de recuperação");
  // Also when the service stops by itself reporting an error, not only when
  // its process dies.
  SERVICE_FAILURE_ACTIONS_FLAG em_erro{TRUE};
  ajusta(SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &em_erro, "a recuperação em paradas com erro");

  // Applied last; a failure here is reported like the others but does not undo the earlier
  // settings.
  SERVICE_DELAYED_AUTO_START_INFO atrasado{ajustes.inicio_atrasado ? TRUE : FALSE};
  ajusta(SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &atrasado, "o início automático atrasado");
  return avisos;
}

// Opens the entry with DELETE access only. A failure to open it and a failure to delete it are
// reported the same way, with GetLastError read right after whichever call failed.
void RemoveServico(const std::string& nome) {
  HandleServico scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!scm) {
    throw Erro("Não foi possível abrir o gerenciador de serviços", MensagemSistema(GetLastError()));
  }
  HandleServico servico(OpenServiceW(scm.get(), Largo(nome).c_str(), DELETE));
  if (!servico || !DeleteService(servico.get())) {
    const DWORD erro = GetLastError();
    throw Erro("Não foi possível remover o serviço " + nome + ": " + MensagemSistema(erro),
               MensagemSistema(erro));
  }
}

}  // namespace tarvo
