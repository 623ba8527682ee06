// JSON views of the document models, for inspection by people and
// integration scripts. Objects and members carry the model's names (infCFe,
// ide.nCFe, Det[0].Prod.vUnCom, Pagto.Items[0].vMP, Total.ICMSTot.vProd);
// currency, decimal and integer fields are JSON numbers; the issue date and
// time are ISO 8601 texts (null when empty); enumerations are their code
// texts. Owning lists are arrays, except Pagto, an object holding vTroco and
// the payment entries as Items.
#ifndef TARVO_CFE_CFE_JSON_H_
#define TARVO_CFE_CFE_JSON_H_

#include <string>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"

namespace tarvo::cfe {

// The sale document as JSON text, indented by `indentacao` blanks per level
// (a negative value gives one line).
std::string CFeParaJson(const TCFe& cfe, int indentacao = 2);

// The cancellation document as JSON text.
std::string CFeCancParaJson(const TCFeCanc& canc, int indentacao = 2);

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CFE_JSON_H_
