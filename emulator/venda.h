// What the emulated device does with sale data: reads it, checks it and
// completes it into the authorised CF-e (numbers, key, issuer, item values,
// taxes, totals, change, QR-code signature and signature block).
#ifndef TARVO_EMULATOR_VENDA_H_
#define TARVO_EMULATOR_VENDA_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "emulator/configuracao.h"
#include "emulator/momento.h"
#include "emulator/xml.h"

namespace tarvo::emulator {

// A refusal of the data sent: the device's return code for it (06010,
// 06004, ...), the four-digit rejection code and the message, which begins
// "Rejeição:" for content errors.
struct Rejeicao {
  std::string codigo;
  std::string cccc;
  std::string mensagem;
};

// What the device adds to a document it issues.
struct DadosEmissao {
  std::string numero_serie;  // nine digits
  int64_t ncfe = 0;
  Momento momento;
};

// An issued document.
struct DocumentoEmitido {
  std::string xml;           // UTF-8 with its declaration
  std::string chave;         // 44 digits
  int64_t vcfe = 0;          // cents
  std::string dest;          // buyer CPF/CNPJ digits, empty when anonymous
  std::string qrcode;        // assinaturaQRCODE
  Momento momento;
};

// The 44-digit access key of a document; `cnf` is the six-digit code.
std::string MontaChave(const std::string& cuf, const Momento& momento, const std::string& cnpj,
                       const std::string& numero_serie, int64_t ncfe, const std::string& cnf);

// True when `digitos` is a CPF (11) or CNPJ (14) with correct check digits.
bool DocumentoValido(std::string_view digitos);

// Opens the issuer's emit group with the registered issuer (CNPJ, names,
// address, IE); the caller adds its own fields and closes it.
void AbreEmitente(EscritorXml& x, const Configuracao& config);

// Checks and completes the sale data `dados` (UTF-8 XML); the
// issuer comes from `config`.
std::variant<DocumentoEmitido, Rejeicao> CompletaVenda(std::string_view dados,
                                                       const Configuracao& config,
                                                       const DadosEmissao& emissao);

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_VENDA_H_
