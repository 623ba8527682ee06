// What the emulated device does with a cancellation request: checks that it
// names the device's last sale, still within the cancellation period, and
// issues the cancellation CF-e with its own key and `chCanc`.
#ifndef TARVO_EMULATOR_CANCELAMENTO_H_
#define TARVO_EMULATOR_CANCELAMENTO_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "emulator/configuracao.h"
#include "emulator/venda.h"

namespace tarvo::emulator {

// The device's last sale, when it was not cancelled yet.
struct UltimaVenda {
  std::string chave;  // 44 digits
  Momento momento;
  int64_t vcfe = 0;   // cents
  std::string dest;   // buyer CPF/CNPJ digits
};

// Checks the request `dados` (UTF-8 XML) for the sale key `chave` ("CFe" and
// 44 digits) and issues the cancellation; refusals use codes 07002 (not the
// last sale, already cancelled, too late) and 07007 (content).
std::variant<DocumentoEmitido, Rejeicao> CompletaCancelamento(
    std::string_view chave, std::string_view dados, const Configuracao& config,
    const DadosEmissao& emissao, const std::optional<UltimaVenda>& ultima_venda);

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_CANCELAMENTO_H_
