#include "platform/prazo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

// A result that tells, through a flag it shares, when it is destroyed.
struct Marcado {
  explicit Marcado(std::shared_ptr<std::atomic<bool>> d) : destruido(std::move(d)) {}
  Marcado(Marcado&&) = default;
  ~Marcado() {
    if (destruido) *destruido = true;
  }
  std::shared_ptr<std::atomic<bool>> destruido;
};

// A call that blocks until the test lets it go, then gives a Marcado.
struct Bloqueada {
  std::shared_ptr<std::atomic<bool>> solta = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> destruido = std::make_shared<std::atomic<bool>>(false);

  std::function<Marcado()> Chamada() const {
    return [solta = solta, destruido = destruido] {
      while (!*solta) std::this_thread::sleep_for(5ms);
      return Marcado(destruido);
    };
  }
  // Waits (at most 5 s) until the abandoned call has ended and been counted.
  bool EsperaFim(int abandonadas_antes) const {
    *solta = true;
    const auto limite = Relogio::now() + 5s;
    while (ChamadasAbandonadas() != abandonadas_antes || !*destruido) {
      if (Relogio::now() > limite) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
};

TEST(ExecutaComPrazoTest, DevolveOValorOuOErroDaChamada) {
  auto [fim, valor] = ExecutaComPrazo<std::string>([] { return std::string("ok"); }, 5s, nullptr);
  EXPECT_EQ(fim, FimEspera::Concluida);
  EXPECT_EQ(valor, "ok");

  EXPECT_THAT([] {
    ExecutaComPrazo<int>([]() -> int { throw std::runtime_error("recusada"); }, 5s, nullptr);
  }, testing::ThrowsMessage<std::runtime_error>("recusada"));

  // Calls in turn reuse one worker thread rather than start and end threads.
  const auto linha = [] { return std::this_thread::get_id(); };
  const auto primeira = ExecutaComPrazo<std::thread::id>(linha, 5s, nullptr).second;
  const auto segunda = ExecutaComPrazo<std::thread::id>(linha, 5s, nullptr).second;
  EXPECT_NE(primeira, std::this_thread::get_id());
  EXPECT_EQ(primeira, segunda);
}

TEST(ExecutaComPrazoTest, DesisteNoPrazoEAChamadaTerminaSozinha) {
  const int antes = ChamadasAbandonadas();
  Bloqueada bloqueada;
  const auto inicio = Relogio::now();
  auto [fim, valor] = ExecutaComPrazo<Marcado>(bloqueada.Chamada(), 200ms, nullptr);
  const auto esperou = Relogio::now() - inicio;
  EXPECT_EQ(fim, FimEspera::PrazoEsgotado);
  EXPECT_FALSE(valor.has_value());
  EXPECT_GE(esperou, 200ms);
  EXPECT_LT(esperou, 2s);
  EXPECT_EQ(ChamadasAbandonadas(), antes + 1);
  EXPECT_FALSE(*bloqueada.destruido);
  // Let go, the call ends on its own thread and drops its result.
  EXPECT_TRUE(bloqueada.EsperaFim(antes));
}

TEST(ExecutaComPrazoTest, PedidoDeParadaEncerraAEspera) {
  const int antes = ChamadasAbandonadas();
  Bloqueada bloqueada;
  std::atomic<bool> parar{false};
  std::thread parador([&] {
    std::this_thread::sleep_for(100ms);
    parar = true;
  });
  const auto inicio = Relogio::now();
  auto [fim, valor] = ExecutaComPrazo<Marcado>(bloqueada.Chamada(), 60s, &parar);
  const auto esperou = Relogio::now() - inicio;
  parador.join();
  EXPECT_EQ(fim, FimEspera::Interrompida);
  EXPECT_FALSE(valor.has_value());
  EXPECT_LT(esperou, 2s);
  EXPECT_TRUE(bloqueada.EsperaFim(antes));

  // Already stopping: the next wait ends at once.
  Bloqueada outra;
  EXPECT_EQ(ExecutaComPrazo<Marcado>(outra.Chamada(), 60s, &parar).first, FimEspera::Interrompida);
  EXPECT_TRUE(outra.EsperaFim(antes));
}

}  // namespace
}  // namespace tarvo
