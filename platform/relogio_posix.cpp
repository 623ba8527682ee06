/*
 * Reads local time from gettimeofday and localtime_r, takes milliseconds from the microseconds,
 * and sleeps through std::this_thread.
 */
#include <sys/time.h>
#include <time.h>

#include <chrono>
#include <thread>

#include "platform/relogio.h"

namespace tarvo {

TDateTime RelogioSistema::Agora() const {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const time_t segundos = tv.tv_sec;
  tm local{};
  localtime_r(&segundos, &local);
  // A leap second (tm_sec 60) is held at 59, because EncodeDateTime would throw on it.
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                        static_cast<int>(tv.tv_usec / 1000));
}

void RelogioSistema::Dormir(int milissegundos) {
  if (milissegundos > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milissegundos));
}

}  // namespace tarvo
