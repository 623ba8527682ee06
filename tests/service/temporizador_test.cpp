/*
 * Checks Temporizador on a real asio::io_context. A handler may disable and re-enable its own
 * timer without two runs overlapping, and a disabled timer stays silent while others fire but
 * resumes at a new interval once enabled.
 */
#include "service/temporizador.h"

#include <chrono>

#include <gtest/gtest.h>

namespace tarvo::service {
namespace {

TEST(TemporizadorTest, DesligaEReligaNoProprioTratador) {
  asio::io_context io;
  int disparos = 0;
  bool dentro = false;
  bool sobrepos = false;
  Temporizador* t_ptr = nullptr;
  // The third argument false creates the timer disabled, as the next check shows.
  Temporizador t(io, 5, false, [&] {
    sobrepos |= dentro;
    dentro = true;
    t_ptr->Desabilita();
    ++disparos;
    // Re-arming stops after the fourth shot, so exactly four fire within 300.
    if (disparos < 4) t_ptr->Habilita();
    dentro = false;
  });
  t_ptr = &t;
  EXPECT_FALSE(t.Habilitado());
  t.Habilita();
  io.run_for(std::chrono::milliseconds(300));
  EXPECT_EQ(disparos, 4);
  EXPECT_FALSE(t.Habilitado());
  EXPECT_FALSE(sobrepos);
}

TEST(TemporizadorTest, DesabilitadoNaoDispara) {
  asio::io_context io;
  int disparos = 0;
  Temporizador t(io, 5, true, [&] { ++disparos; });
  t.Desabilita();
  // A second running timer keeps the loop busy, which shows t's silence comes from being disabled.
  Temporizador periodico(io, 10, true, [&] {});
  io.run_for(std::chrono::milliseconds(60));
  EXPECT_EQ(disparos, 0);

  t.DefineIntervalo(7);
  EXPECT_FALSE(t.Habilitado());
  t.Habilita();
  io.run_for(std::chrono::milliseconds(100));
  EXPECT_GE(disparos, 2);
  EXPECT_EQ(t.Intervalo(), 7);
}

}  // namespace
}  // namespace tarvo::service
