#include "platform/prazo.h"

namespace tarvo {

namespace detalhe_prazo {

std::atomic<int>& Abandonadas() {
  static std::atomic<int> abandonadas{0};
  return abandonadas;
}

}  // namespace detalhe_prazo

int ChamadasAbandonadas() { return detalhe_prazo::Abandonadas().load(); }

}  // namespace tarvo
