/*
 * Linux parts of the file helpers: the '/' separator, the executable read from /proc/self/exe and
 * a fixed library folder.
 */
#include <unistd.h>

#include <climits>

#include "platform/arquivos.h"

namespace tarvo {

const char kSeparadorPasta = '/';

std::string ExecutavelAtual() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

std::string PastaSistema() { return "/usr/lib"; }

}  // namespace tarvo
