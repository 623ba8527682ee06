#include <windows.h>
#include <tlhelp32.h>

#include <atomic>

#include "platform/processo.h"

namespace tarvo {

namespace {

// Threads other than the main one that have finished starting and not ended.
std::atomic<long> g_threads_iniciadas{0};

// The loader calls this in every new thread once the thread is set up, before
// the thread's own function, and again as the thread ends.
void NTAPI AoIniciarOuEncerrarThread(PVOID, DWORD motivo, PVOID) {
  if (motivo == DLL_THREAD_ATTACH) ++g_threads_iniciadas;
  if (motivo == DLL_THREAD_DETACH) --g_threads_iniciadas;
}

// The threads of this process the system knows, started or not; -1 when
// they cannot be listed.
long ThreadsDoProcesso() {
  const HANDLE lista = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (lista == INVALID_HANDLE_VALUE) return -1;
  const DWORD processo = GetCurrentProcessId();
  THREADENTRY32 thread{};
  thread.dwSize = sizeof(thread);
  long n = 0;
  for (BOOL ha = Thread32First(lista, &thread); ha; ha = Thread32Next(lista, &thread)) {
    if (thread.th32OwnerProcessID == processo) ++n;
  }
  CloseHandle(lista);
  return n;
}

}  // namespace

void AguardaThreadsIniciadas(int limite_ms) noexcept {
  const ULONGLONG fim = GetTickCount64() + static_cast<ULONGLONG>(limite_ms > 0 ? limite_ms : 0);
  for (;;) {
    const long n = ThreadsDoProcesso();
    if (n < 0 || n <= 1 + g_threads_iniciadas.load()) return;
    if (GetTickCount64() >= fim) return;
    Sleep(1);
  }
}

}  // namespace tarvo

// The program's TLS callbacks sit between the C runtime's .CRT$XLA and
// .CRT$XLZ markers; this one is linked in with AguardaThreadsIniciadas.
extern "C" __attribute__((section(".CRT$XLT"), used))
const PIMAGE_TLS_CALLBACK tarvo_tls_threads = tarvo::AoIniciarOuEncerrarThread;
