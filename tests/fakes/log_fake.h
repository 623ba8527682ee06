// A log sink for unit tests that keeps every line it is given, in order.
// Header-only; not thread-safe.
#ifndef TARVO_TESTS_FAKES_LOG_FAKE_H_
#define TARVO_TESTS_FAKES_LOG_FAKE_H_

#include <string>
#include <string_view>
#include <vector>

#include "storage/registro.h"

namespace tarvo::storage {

struct LogFake {
  LogFake() = default;
  LogFake(const LogFake&) = delete;
  LogFake& operator=(const LogFake&) = delete;

  std::vector<std::string> linhas;
  // The sink to hand to the code under test; it writes into `linhas`.
  const GravaLogFn fn = [this](std::string_view texto) { linhas.emplace_back(texto); };
};

}  // namespace tarvo::storage

#endif  // TARVO_TESTS_FAKES_LOG_FAKE_H_
