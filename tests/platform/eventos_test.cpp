// The system's event log through the platform layer: on Windows (and under
// Wine) the source's registration in the registry and the writes; elsewhere
// the calls do nothing and never fail.
#include "platform/eventos.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvo {
namespace {

constexpr char kFonte[] = "TarvoSatTeste";

#ifdef _WIN32
// The source's registry value `nome` as text; empty when the key or value
// is missing.
std::wstring ValorFonte(const wchar_t* nome) {
  HKEY chave = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    L"SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\TarvoSatTeste",
                    0, KEY_READ, &chave) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t texto[512] = {};
  DWORD tamanho = sizeof texto;
  DWORD tipo = 0;
  const LONG r = RegQueryValueExW(chave, nome, nullptr, &tipo, reinterpret_cast<BYTE*>(texto),
                                  &tamanho);
  RegCloseKey(chave);
  if (r != ERROR_SUCCESS) return {};
  if (tipo == REG_DWORD) return std::to_wstring(*reinterpret_cast<DWORD*>(texto));
  return texto;
}

TEST(EventosSistemaTest, RegistraEscreveERemoveAFonte) {
  RegistraFonteEventos(kFonte, "C:\\TarvoSat\\tarvosat.exe");
  EXPECT_EQ(ValorFonte(L"EventMessageFile"), L"C:\\TarvoSat\\tarvosat.exe");
  EXPECT_EQ(ValorFonte(L"TypesSupported"), L"7");
  {
    const auto eventos = AbreEventosSistema(kFonte);
    eventos->Informacao("Serviço TarvoSat iniciado (versão 300)");
    eventos->Falha("Banco de dados da loja inacessível na partida");
  }
  RemoveFonteEventos(kFonte);
  EXPECT_EQ(ValorFonte(L"EventMessageFile"), L"");
  // Removing a source that is not there is no error.
  EXPECT_NO_THROW(RemoveFonteEventos(kFonte));
}
#else
TEST(EventosSistemaTest, NadaForaDoWindows) {
  EXPECT_NO_THROW(RegistraFonteEventos(kFonte, "/opt/tarvosat/tarvosat"));
  const auto eventos = AbreEventosSistema(kFonte);
  ASSERT_NE(eventos, nullptr);
  eventos->Informacao("Serviço TarvoSat iniciado");
  eventos->Falha("Banco de dados da loja inacessível na partida");
  EXPECT_NO_THROW(RemoveFonteEventos(kFonte));
}
#endif

}  // namespace
}  // namespace tarvo
