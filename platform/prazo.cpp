#include "platform/prazo.h"

namespace tarvo {

namespace detalhe_prazo {

namespace {

// Worker threads are kept for the life of the process instead of one thread
// per call: under Wine a thread that ends after calling into the ODBC driver
// manager now and then holds up the driver calls of the next one. A worker
// stuck in a call given up on stays busy, and the next call starts another.
struct Trabalhadores {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<std::function<void()>, std::function<void()>>> fila;
  int livres = 0;  // idle workers not yet promised a task
};

// Never destroyed: idle workers wait on it until the process ends.
Trabalhadores& Comum() {
  static Trabalhadores* comum = new Trabalhadores;
  return *comum;
}

void Trabalha(Trabalhadores& t) {
  std::unique_lock trava(t.m);
  for (;;) {
    t.cv.wait(trava, [&] { return !t.fila.empty(); });
    auto [chamada, conclusao] = std::move(t.fila.front());
    t.fila.pop_front();
    trava.unlock();
    chamada();
    trava.lock();
    ++t.livres;
    trava.unlock();
    conclusao();
    chamada = nullptr;
    conclusao = nullptr;
    trava.lock();
  }
}

}  // namespace

std::atomic<int>& Abandonadas() {
  static std::atomic<int> abandonadas{0};
  return abandonadas;
}

void NoTrabalhador(std::function<void()> chamada, std::function<void()> conclusao) {
  Trabalhadores& t = Comum();
  std::lock_guard trava(t.m);
  t.fila.emplace_back(std::move(chamada), std::move(conclusao));
  if (t.livres > 0) {
    --t.livres;
    t.cv.notify_one();
    return;
  }
  try {
    std::thread([&t] { Trabalha(t); }).detach();
  } catch (...) {
    t.fila.pop_back();
    throw;
  }
}

}  // namespace detalhe_prazo

int ChamadasAbandonadas() { return detalhe_prazo::Abandonadas().load(); }

}  // namespace tarvo
