#include "platform/processo.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

using namespace std::chrono_literals;

// A thread that has started counts as started, whether it still runs or has
// already ended: the wait ends long before its limit.
TEST(ProcessoTest, AguardaSoAsThreadsQueAindaNaoComecaram) {
  std::thread([] {}).join();
  std::atomic<bool> sair{false};
  std::thread viva([&] {
    while (!sair) std::this_thread::sleep_for(1ms);
  });
  const auto inicio = std::chrono::steady_clock::now();
  AguardaThreadsIniciadas(30000);
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 15s);
  sair = true;
  viva.join();
}

}  // namespace
}  // namespace tarvo
