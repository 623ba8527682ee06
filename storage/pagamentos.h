// The payment side of a mobile sale's movement, written after its header and
// items: the buyer named on the coupon (id_cupom), one vnd_nota_forma_pag row
// per CF-e payment, and the card transactions (Cad_TEF) from the sale
// record's card payments or, when the record has none, from the queue row's
// card columns. Every row is one statement sent through the movement's
// ExecutorSql, so a refused row is logged and the next one is still sent.
#ifndef TARVO_STORAGE_PAGAMENTOS_H_
#define TARVO_STORAGE_PAGAMENTOS_H_

#include <string>

#include "cfe/cfe.h"
#include "cfe/conversao.h"
#include "platform/relogio.h"
#include "storage/cupom.h"
#include "storage/executor_sql.h"

namespace tarvo::storage {

// The store's payment code of a CF-e payment method: 1 cash, 2 cheque,
// 3 credit card, 4 debit card, 5 store credit, 10 meal voucher, 11 food
// voucher, 12 gift card, 13 fuel voucher, 15 bank slip, 16 deposit,
// 17 instant payment, 18 transfer, 19 loyalty, 90 no payment, 99 other.
int TSatPagToPag(cfe::TfiscCodigoMP Pag);

// The card row's identifier from the clock: the whole days since the start
// of the current five-year period (2022, 2027, 2032, 2037, 2042) followed by
// the hour plus the period's offset (0, 24, 48, 72, 0) and the minutes and
// seconds, two digits each; 0 when that is not a 32-bit integer. Two rows of
// the same second share it. Never fails.
int GeraIdTef(const Relogio& relogio);

// Inserts the id_cupom row of sale `cupom` when the CF-e names a buyer: the
// buyer's document and the first 45 characters of the name, both through
// StrSQL.
void GravaIdCupom(ExecutorSql& sql, const cfe::TCFe& Cfe, int cupom);

// Inserts one vnd_nota_forma_pag row per CF-e payment, in document order.
void GravaFormaPag(ExecutorSql& sql, const cfe::TCFe& Cfe, int cupom);

// Inserts the Cad_TEF rows of sale Cupom. With a sale record that has
// payments: one row per payment whose forma is "03", "04" or "17" (the queue
// row is not read). Otherwise one row from the card columns of the queue row
// whose id is sId, with Valor (the CF-e total) as amount; no row when there
// is no such queue row (or sId is empty). Throws ErroBanco when the queue
// row cannot be read.
void GravaTefPos(ExecutorSql& sql, const Relogio& relogio, int Cupom, const TCupom* cCupom,
                 const std::string& sId, double Valor);

// Inserts one Cad_TEF row (bandeira trimmed of blanks and control
// characters, every text quoted with its apostrophes doubled, ID from
// GeraIdTef), then logs "TEF gravado!".
void GravaTef(ExecutorSql& sql, const Relogio& relogio, int Cupom, int tipo_cartao,
              const std::string& bandeira, const std::string& cod_rede, const std::string& flg_dc,
              const std::string& nsu, const std::string& rede_adquirente,
              const std::string& autorizacao, const std::string& parcelas,
              const std::string& cnpj_adquirente, const std::string& num_cartao, double Valor);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_PAGAMENTOS_H_
