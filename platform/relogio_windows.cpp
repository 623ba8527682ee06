/*
 * Reads local time from GetLocalTime, which already gives milliseconds, and sleeps with Sleep; a
 * wait of zero or less returns at once.
 */
#include <windows.h>

#include "platform/relogio.h"

namespace tarvo {

TDateTime RelogioSistema::Agora() const {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return EncodeDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                        st.wMilliseconds);
}

void RelogioSistema::Dormir(int milissegundos) {
  if (milissegundos > 0) Sleep(static_cast<DWORD>(milissegundos));
}

}  // namespace tarvo
