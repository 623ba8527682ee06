// The store's sale movement of a sale made on the mobile point of sale,
// written once the device has authorised its CF-e: the vnd_nota header, one
// vnd_item per CF-e item, the buyer, payment and card rows
// (storage/pagamentos.h) and the item discounts moved into the
// apportionment column; and the flags that mark such a sale cancelled.
//
// Every row is one plain statement: a refused statement is logged by its
// message alone and the next one is still sent, so a movement may stay
// partly written. These operations open no transaction of their own; the
// dispatcher runs each movement inside one, so a stop halfway leaves none of
// it.
//
// The operations take the open store connection, the clock and the log sink
// for the length of the call only.
#ifndef TARVO_STORAGE_MOVIMENTO_H_
#define TARVO_STORAGE_MOVIMENTO_H_

#include <string>

#include "cfe/conversao.h"
#include "platform/relogio.h"
#include "storage/banco.h"
#include "storage/registro.h"

namespace tarvo::storage {

// Writes the movement of sale Cupom from its authorised CF-e XML (Xml, with
// its declaration relabelled "UTF-16" or not) and the sale record JsCupom
// (the queue row's json_config). The customer comes from the record (0
// when it cannot be read or has no nota; cod_cli is not written); an
// unreadable record is logged and the card rows then come from the queue
// row whose id is sId. cod_fun is the operator. When any statement was
// refused, one line after the movement says how many. Throws what the CF-e
// reader throws when Xml is not a CF-e; nothing has been written then.
void GeraMovimentoCFe(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                      const std::string& sId, int Cupom, int cod_fun, int cod_cli,
                      const std::string& Xml, const std::string& JsCupom);

// Moves the positive item discounts of sale Cupom into vlr_rateio (as
// negative values) and clears vlr_desconto of the items so apportioned.
// Refusals are logged. Never throws.
void ConverteDescontoEmRateio(Banco& banco, const GravaLogFn& log, int Cupom);

// The product's last cost (vlr_ultimo_custo); 0 when the product is
// unknown, the cost null or negative. Throws ErroBanco when the query fails.
double AchaCusto(Banco& banco, int cod_prod);

// Flags sale `cupom` and its items as cancelled by operator `func` at the
// clock's time, for the store's export. Refusals are logged. Never throws.
void GravaCancelaVendaBanco(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                            int cupom, int func);

// The store's tax-situation letter of an item: "T" taxed, "F" tax
// substitution, "I" exempt, "N" not taxed, empty for the values without one.
std::string SituacaoTribCST(cfe::TfiscCSTIcms CST);
std::string SituacaoTribCSOSN(cfe::TfiscCSOSNIcms CSOSN);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_MOVIMENTO_H_
