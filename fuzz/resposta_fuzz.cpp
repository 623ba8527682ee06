// The device's answer text: the "|"-separated answer every command returns,
// read as a status answer as well (fields, dates, network settings).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/erro.h"
#include "sat/resposta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
  const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
  tarvo::sat::TFiscSATResposta resposta;
  resposta.SetRetornoStr(texto);
  tarvo::sat::TFiscSATStatus status;
  tarvo::sat::TFiscSATRede rede;
  try {
    tarvo::sat::PreencheStatus(resposta, status, rede);
  } catch (const tarvo::Erro&) {
  }
  tarvo::sat::DataHoraSAT(texto);
  bool ok = false;
  tarvo::sat::StrToEstadoOperacao(ok, texto);
  tarvo::sat::StrToStatusLan(ok, texto);
  tarvo::sat::StrToNivelBateria(ok, texto);
  return 0;
}
