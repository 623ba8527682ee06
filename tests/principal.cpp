// The main of every test program: GoogleTest's own, then a wait for any
// thread of the program still starting (on Windows GoogleTest starts one in
// every program), since under Wine a program that ends meanwhile may crash
// after all its tests have passed.
#include <gmock/gmock.h>

#include "platform/processo.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  const int resultado = RUN_ALL_TESTS();
  tarvo::AguardaThreadsIniciadas();
  return resultado;
}
