// The sale record of the mobile point of sale: what the CF-e does not carry
// (the store's customer code, a salesperson per item, the card details of
// each payment), read from the JSON text the point of sale queues with the
// sale. Plain values; the service only reads them, never writes them back.
#ifndef TARVO_STORAGE_CUPOM_H_
#define TARVO_STORAGE_CUPOM_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/erro.h"

namespace tarvo::storage {

// A sale record that cannot be read: what() is the conversion's message
// (storage/mensagens.h).
class ErroConversao : public Erro {
 public:
  using Erro::Erro;
};

// One item of the sale.
struct TItem {
  int cod_vend = 0;  // salesperson
  int item = 0;      // item number, the CF-e's nItem
  int autonum = 0;   // the point of sale's own number

  bool operator==(const TItem&) const = default;
};
using AItem = std::vector<TItem>;

// The sale header.
struct TNota {
  int cod_cli = 0;  // the store's customer code
  int modo_emissao = 0;

  bool operator==(const TNota&) const = default;
};

// One payment.
struct TPagamento {
  std::string band;        // card brand
  double troco = 0;        // change given
  double valor = 0;        // amount of this payment
  std::string tipocartao;  // card type code, digits (used when tef is 1)
  std::string dc;          // debit/credit as the point of sale wrote it
  int tef = 0;             // 1 when the payment went through the card terminal
  std::string forma;       // fiscal payment code: "03" credit, "04" debit, "17" instant
  std::string parcelas;    // instalments, digits
  std::string codrede;     // acquirer network code
  std::string nsu;
  std::string numcartao;
  std::string autoriza;    // authorisation code
  std::string cnpj;        // the acquirer's CNPJ

  bool operator==(const TPagamento&) const = default;
};
using APgto = std::vector<TPagamento>;

// The sale record. A member the JSON leaves out stays at its zero value: no
// nota, no items, no payments.
struct TCupom {
  AItem itens;
  std::optional<TNota> nota;
  APgto pagto;

  // The index in itens of the item numbered NumItem (the last one when
  // several are), -1 when none is.
  int AchaItem(int NumItem) const;

  bool operator==(const TCupom&) const = default;
};

// Reads the sale record from its JSON text. Member names are matched
// without regard to case and members that match no field are ignored; a
// scalar fills a field from its JSON text (a number fills a text field, a
// string holding a number a numeric one) and null leaves the zero value.
// Throws ErroConversao: kErroObjetoInvalido when the text is not a JSON
// object, kErroObjetoEsperado / kErroArrayEsperado when nota is not an
// object or itens / pagto not arrays of objects, kErroValorCampo when a
// value does not convert to its field's type. No partial record is returned.
TCupom LeCupom(std::string_view json);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_CUPOM_H_
