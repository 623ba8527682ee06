/*
 * Maps a fiscal coupon's payments to the store's payment codes and writes them, the buyer's
 * document and the card (TEF) details into the sales tables through ExecutorSql. GravaTefPos picks
 * where the card data comes from: the coupon's own payment list when it has one, otherwise the
 * queue row in nfe_sat_documento named by the sale's id. Either way each card payment ends in
 * GravaTef, which stamps the row with an id from GeraIdTef built from the clock.
 */
#include "storage/pagamentos.h"

#include <fmt/core.h>

#include <cmath>

#include "storage/sql.h"
#include "storage/strings.h"

namespace tarvo::storage {

namespace {

using cfe::TfiscCodigoMP;

// The brand as the card row keeps it: without blanks or control characters
// at either end.
std::string AparaControles(std::string_view texto) {
  while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= 32) texto.remove_prefix(1);
  while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= 32) texto.remove_suffix(1);
  return std::string(texto);
}

}  // namespace

int TSatPagToPag(TfiscCodigoMP Pag) {
  switch (Pag) {
    case TfiscCodigoMP::mpDinheiro: return 1;
    case TfiscCodigoMP::mpCheque: return 2;
    case TfiscCodigoMP::mpCartaodeCredito: return 3;
    case TfiscCodigoMP::mpCartaodeDebito: return 4;
    case TfiscCodigoMP::mpCreditoLoja: return 5;
    case TfiscCodigoMP::mpValeAlimentacao: return 10;
    case TfiscCodigoMP::mpValeRefeicao: return 11;
    case TfiscCodigoMP::mpValePresente: return 12;
    case TfiscCodigoMP::mpValeCombustivel: return 13;
    case TfiscCodigoMP::mpBoletoBancario: return 15;
    case TfiscCodigoMP::mpDepositoBancario: return 16;
    case TfiscCodigoMP::mpPagamentoInstantaneo: return 17;
    case TfiscCodigoMP::mpTransfBancario: return 18;
    case TfiscCodigoMP::mpProgramaFidelidade: return 19;
    case TfiscCodigoMP::mpSemPagamento: return 90;
    case TfiscCodigoMP::mpOutros: return 99;
  }
  // Reached only for a value outside the listed enumerators, which is then filed as "other" (99).
  return 99;
}

// The id is the whole days since the current period's start, followed by hour, minute and second.
// Example: 2028-03-15 14:05:09 falls in the 2027 period, which is 439 days in, and the hour 14 is
// raised by 24 to 38, so the text is "439380509".
int GeraIdTef(const Relogio& relogio) {
  const TDateTime agora = relogio.Agora();
  struct Periodo {
    int ano;
    int deslocamento;
  };
  // Each period that has begun overrides the ones before it.
  constexpr Periodo kPeriodos[] = {{2027, 24}, {2032, 48}, {2037, 72}, {2042, 0}};
  // Each period restarts the day count, and its hour offset keeps those ids apart from the
  // previous period's ids.
  TDateTime base = EncodeDate(2022, 1, 1);
  int deslocamento = 0;
  for (const Periodo& p : kPeriodos) {
    const TDateTime inicio = EncodeDate(p.ano, 1, 1);
    // The comparison is strict, so exactly midnight on 1 January still counts in the previous
    // period.
    if (agora > inicio) {
      base = inicio;
      deslocamento = p.deslocamento;
    }
  }
  const auto dias = static_cast<int64_t>(std::trunc(agora.valor - base.valor));
  const PartesDataHora partes = DecodeDateTime(agora);
  const std::string texto = fmt::format("{}{:02d}{:02d}{:02d}", dias, partes.hora + deslocamento,
                                        partes.minuto, partes.segundo);
  return InteiroDoTexto(texto).value_or(0);
}

void GravaIdCupom(ExecutorSql& sql, const cfe::TCFe& Cfe, int cupom) {
  // Rows are written only for a coupon whose recipient has a CPF or CNPJ.
  if (Cfe.Dest.CNPJCPF.empty()) return;
  sql.ExecutaComandoSQL("insert into id_cupom ( cupom, documento, nome ) values ( " +
                        IntSQL(cupom) + ", " + StrSQL(Cfe.Dest.CNPJCPF) + ", " +
                        StrSQL(PrimeirosCaracteres(Cfe.Dest.xNome, 45)) + " )");
}

void GravaFormaPag(ExecutorSql& sql, const cfe::TCFe& Cfe, int cupom) {
  for (const cfe::TMPCollectionItem& mp : Cfe.Pagto) {
    const int forma = TSatPagToPag(mp.cMP);
    int primaria = forma;
    // Credit, debit, food voucher and meal voucher (3, 4, 10, 11) are filed under primary form 4,
    // and instant payment (17) under 2. Every other form is its own primary form.
    if (forma == 3 || forma == 4 || forma == 10 || forma == 11) {
      primaria = 4;
    } else if (forma == 17) {
      primaria = 2;
    }
    sql.ExecutaComandoSQL(
        "insert into vnd_nota_forma_pag ( cod_vnd_nota, cod_forma_nfe, forma_primaria, "
        "vlr_total) values ( " +
        IntSQL(cupom) + ", " + IntSQL(forma) + ", " + IntSQL(primaria) + ", " +
        FloatSQL(mp.vMP.ToDouble()) + " )");
  }
}

void GravaTefPos(ExecutorSql& sql, const Relogio& relogio, int Cupom, const TCupom* cCupom,
                 const std::string& sId, double Valor) {
  // When the coupon carries payments, the queue row is not read, even if none of those payments is
  // a card.
  if (cCupom != nullptr && !cCupom->pagto.empty()) {
    for (const TPagamento& p : cCupom->pagto) {
      int parcelas = InteiroDoTexto(p.parcelas).value_or(0);
      // A missing, unparseable or zero instalment count is written as 1.
      if (parcelas == 0) parcelas = 1;
      const std::string dc = p.forma == "03" ? "C" : "D";
      // -77 marks a payment that did not go through TEF.
      const int tipo = p.tef == 1 ? InteiroDoTexto(p.tipocartao).value_or(0) : -77;
      // Only forms 03 (credit), 04 (debit) and 17 (instant) produce a card row.
      if (p.forma != "03" && p.forma != "04" && p.forma != "17") continue;
      sql.GravaLog("Gravando TEF JSON ...");
      GravaTef(sql, relogio, Cupom, tipo, p.band, p.codrede, dc, p.nsu, p.codrede, p.autoriza,
               std::to_string(parcelas), p.cnpj, p.numcartao, p.valor);
    }
    return;
  }

  // Rows of the regular point of sale may have an empty id: only a sale's
  // own id names its queue row.
  if (sId.empty()) return;
  const auto fila = sql.banco().Consultar("select * from nfe_sat_documento where id = " +
                                          AspasSQL(sId));
  // A sale without a queue row writes no card row.
  if (fila->Eof()) return;
  sql.GravaLog("Gravando TEF Fields...");
  GravaTef(sql, relogio, Cupom, static_cast<int>(fila->ComoInteiro("tipo_cartao")),
           fila->ComoTexto("bandeira"), fila->ComoTexto("cod_rede"), fila->ComoTexto("flg_dc"),
           fila->ComoTexto("nsu"), fila->ComoTexto("rede_adquirente"),
           fila->ComoTexto("autorizacao"), fila->ComoTexto("parcelas"),
           fila->ComoTexto("cnpj_adquirente"), fila->ComoTexto("num_cartao"), Valor);
}

void GravaTef(ExecutorSql& sql, const Relogio& relogio, int Cupom, int tipo_cartao,
              const std::string& bandeira, const std::string& cod_rede, const std::string& flg_dc,
              const std::string& nsu, const std::string& rede_adquirente,
              const std::string& autorizacao, const std::string& parcelas,
              const std::string& cnpj_adquirente, const std::string& num_cartao, double Valor) {
  // The card texts come from the point of sale as they are; doubling their
  // apostrophes keeps each one a single literal.
  const std::string textos[] = {AparaControles(bandeira), cod_rede,  flg_dc,
                                nsu,                      autorizacao, rede_adquirente,
                                cnpj_adquirente,          num_cartao, parcelas,
                                std::to_string(GeraIdTef(relogio))};
  std::string comando =
      "INSERT INTO Cad_TEF (COD_VND_NOTA, TIPO_CARTAO, VLR_VALOR, REDE_CARTAO, COD_REDE, FLG_DC, "
      "NSU, AUTORIZACAO, REDE_ADQUIRENTE, CNPJ, NUM_CARTAO, PARCELAS, ID) VALUES (" +
      IntSQL(Cupom) + ", " + IntSQL(tipo_cartao) + ", " + FloatSQL(Valor);
  // The ten texts follow the column order from REDE_CARTAO through ID, and each is quoted by
  // AspasSQL.
  for (const std::string& texto : textos) comando += ", " + AspasSQL(texto);
  comando += ");";
  sql.ExecutaComandoSQL(comando);
  sql.GravaLog("TEF gravado!");
}

}  // namespace tarvo::storage
