/*
 * Builds the store's sale rows from an authorised CF-e. GeraMovimentoCFe reads the sale record,
 * hands the XML to the CF-e reader after TextoParaLeitor restores its encoding, and sums the
 * payments into four groups. It then sends the vnd_nota insert, one vnd_item insert per item, the
 * buyer, payment and card writers and the discount conversion, all through one ExecutorSql whose
 * refusal count decides the closing log line. The other functions are the cost look-up, the
 * cancellation flags and the tax-situation letters used by the item rows.
 */
#include "storage/movimento.h"

#include <exception>
#include <optional>

#include "cfe/cfe.h"
#include "platform/codepage.h"
#include "storage/cupom.h"
#include "storage/executor_sql.h"
#include "storage/pagamentos.h"
#include "storage/sql.h"
#include "storage/strings.h"

namespace tarvo::storage {

namespace {

using cfe::TfiscCodigoMP;
using cfe::TfiscCSOSNIcms;
using cfe::TfiscCSTIcms;

std::string TrocaTodos(std::string texto, std::string_view de, std::string_view para) {
  // Scans on from just past each inserted text, so a replacement that contains `de` is not matched
  // again; replacing "UTF-16" by "UTF-8" resumes five characters after the match.
  for (size_t p = texto.find(de); p != std::string::npos; p = texto.find(de, p + para.size())) {
    texto.replace(p, de.size(), para);
  }
  return texto;
}

// Whether the start of the XML declares the UTF-8 encoding, as the CF-e
// reader decides it.
bool DeclaraUtf8(std::string_view xml) {
  // Only the first 50 characters are lowered and searched, and "utf-8" must come after "encoding"
  // within them; a declaration such as <?xml version="1.0" encoding="UTF-8"?> fits in 38.
  const std::string inicio = MinusculasAscii(xml.substr(0, 50));
  const size_t p = inicio.find("encoding");
  return p != std::string::npos && inicio.find("utf-8", p + 8) != std::string::npos;
}

// The CF-e text as the reader takes it. The XML arrives as text with its
// declaration relabelled for the store's xml columns; it goes back to
// "UTF-8". Should the device's UTF-8 bytes have been read through the code
// page on their way here (each accented letter then two or three code-page
// characters), they are restored first. Without a UTF-8 declaration the
// reader takes code-page bytes.
std::string TextoParaLeitor(const std::string& Xml) {
  // Relabelled first, so that the UTF-8 check below sees the declaration the reader will see.
  std::string texto = TrocaTodos(Xml, "UTF-16", "UTF-8");
  const std::string bytes = Utf8ParaAnsi(texto);
  // Taken only when converting changed something, the result is valid UTF-8, and converting it
  // back gives the same text, so no character was lost; e.g. an "é" whose two UTF-8 bytes arrived
  // as two characters, four bytes in all, returns to its two bytes.
  if (bytes != texto && Utf8Valido(bytes) && AnsiParaUtf8(bytes) == texto) texto = bytes;
  // Text that is not valid UTF-8 is already code-page bytes and goes as it is; only UTF-8 text
  // without a UTF-8 declaration is narrowed.
  if (DeclaraUtf8(texto) || !Utf8Valido(texto)) return texto;
  return Utf8ParaAnsi(texto);
}

enum class Grupo { Dinheiro, Cheque, Cartao, Prazo };

// Cash and every code not named below fall in Dinheiro.
Grupo GrupoDoPagamento(TfiscCodigoMP cMP) {
  switch (cMP) {
    case TfiscCodigoMP::mpCheque:
      return Grupo::Cheque;
    case TfiscCodigoMP::mpCartaodeCredito:
    case TfiscCodigoMP::mpCartaodeDebito:
    case TfiscCodigoMP::mpOutros:
      return Grupo::Cartao;
    case TfiscCodigoMP::mpCreditoLoja:
      return Grupo::Prazo;
    default:
      return Grupo::Dinheiro;
  }
}

// The second update finds its rows by the negative vlr_rateio the first one wrote, so the order
// matters: an item with vlr_desconto 2.50 ends with vlr_rateio -2.50 and vlr_desconto 0; an item
// whose vlr_rateio was already negative is cleared too.
void ConverteDescontoEmRateio(ExecutorSql& sql, int Cupom) {
  sql.ExecutaComandoSQL("update vnd_item set vlr_rateio = vlr_desconto * -1 where cod_vnd_nota =" +
                        IntSQL(Cupom) + " and vlr_desconto > 0");
  sql.ExecutaComandoSQL("update vnd_item set vlr_desconto = 0 where cod_vnd_nota =" +
                        IntSQL(Cupom) + " and vlr_rateio < 0");
}

std::string JuntaValores(std::initializer_list<std::string> valores) {
  std::string texto;
  for (const std::string& v : valores) {
    if (!texto.empty()) texto += ", ";
    texto += v;
  }
  return texto;
}

// The values go by position after the fixed cod_loja 1: both dates are the emission date,
// vlr_total is the products' sum rather than the CF-e total, vlr_troco is the change negated,
// cod_versao_app is the bare literal 2.1 and nf_serie takes the till number.
std::string SqlNota(const cfe::TCFe& cfe, int Cupom, int cod_fun, int cod_cli, bool prazo,
                    double dinheiro, double cheque, double cartao, double a_prazo) {
  const cfe::TICMSTot& tot = cfe.Total.ICMSTot;
  return "insert into vnd_nota (cod_loja, cod_vnd_nota, data_emissao, data_movimento, "
         "hora_emissao, cod_func, cod_cli, flg_forma_pag, vlr_total, vlr_dinheiro, vlr_cheque, "
         "vlr_cartao, vlr_prazo, vlr_desconto, vlr_acrescimo, vlr_troco, cod_versao_app, "
         "nf_modelo, nf_serie, nf_numero, nf_chave, nf_cnf, sat_serie, cnpj ) values ( 1," +
         JuntaValores({IntSQL(Cupom), DataSQL(cfe.ide.dEmi()), DataSQL(cfe.ide.dEmi()),
                       HoraSQL(cfe.ide.hEmi()), IntSQL(cod_fun), IntSQL(cod_cli),
                       prazo ? "'P'" : "'V'", FloatSQL(tot.vProd.ToDouble()), FloatSQL(dinheiro),
                       FloatSQL(cheque), FloatSQL(cartao), FloatSQL(a_prazo),
                       FloatSQL(tot.vDesc.ToDouble()), FloatSQL(tot.vOutro.ToDouble()),
                       FloatSQL(-cfe.Pagto.vTroco.ToDouble()), "2.1", IntSQL(cfe.ide.modelo),
                       IntSQL(cfe.ide.numeroCaixa), IntSQL(cfe.ide.nCFe),
                       StrSQL(SoNumeros(cfe.infCFe.ID)), IntSQL(cfe.ide.cNF),
                       IntSQL(cfe.ide.nserieSAT), StrSQL(cfe.Emit.CNPJ)}) +
         ")";
}

std::string SqlItem(Banco& banco, const cfe::TCFe& cfe, const cfe::TDetCollectionItem& det,
                    int Cupom, bool simples) {
  const cfe::TICMS& icms = det.Imposto.ICMS;
  // Under the Simples Nacional regime the CSOSN text goes into nf_cst_icms and nf_csosn becomes
  // "T"; otherwise the CST text, prefixed with "0", goes there and nf_csosn is "F".
  const std::string cst = simples ? cfe::CSOSNIcmsToStr(icms.CSOSN)
                                  : "0" + cfe::CSTIcmsToStr(icms.CST);
  const std::string letra = simples ? SituacaoTribCSOSN(icms.CSOSN) : SituacaoTribCST(icms.CST);

  // Product codes that are not numbers, or a failed look-up, give no cost.
  double custo = 0;
  if (const std::optional<int> cod = InteiroDoTexto(det.Prod.cProd)) {
    try {
      // The query runs on banco directly, outside the executor, so a failed look-up is neither
      // logged nor counted.
      custo = AchaCusto(banco, *cod);
    } catch (const std::exception&) {
      custo = 0;
    }
  }

  const cfe::TProd& prod = det.Prod;
  // The item number fills both item and nf_item, as text; cod_vend, cod_pis and cod_cofins are
  // always 0.
  const std::string n_item = std::to_string(det.nItem);
  return "insert into vnd_item (cod_loja, cod_vnd_nota, cod_vend, vlr_preco_custo, cod_pis, "
         "cod_cofins, nf_cst_icms, nf_csosn, flg_situacao_trib, item, nf_item, cod_prod, "
         "codigo_barras, flg_unidade_venda, descprod, qtde_saida, vlr_desconto, vlr_acrescimo, "
         "vlr_preco_unit, vlr_preco_total, data_saida, hora_saida, nf_cfop, nf_cest, nf_ncm ) "
         "values ( 1," +
         JuntaValores({IntSQL(Cupom), IntSQL(0), FloatSQL(custo), IntSQL(0), IntSQL(0),
                       StrSQL(cst), StrSQL(simples ? "T" : "F"), StrSQL(letra), StrSQL(n_item),
                       StrSQL(n_item), StrSQL(prod.cProd), StrSQL(prod.cEAN), StrSQL(prod.uCom),
                       StrSQL(prod.xProd), FloatSQL(prod.qCom.ToDouble()),
                       FloatSQL(prod.vDesc.ToDouble()), FloatSQL(prod.vOutro.ToDouble()),
                       FloatSQL(prod.vUnCom), FloatSQL(prod.vProd.ToDouble()),
                       DataSQL(cfe.ide.dEmi()), HoraSQL(cfe.ide.hEmi()), StrSQL(prod.CFOP),
                       StrSQL(prod.CEST), StrSQL(prod.NCM)}) +
         ")";
}

}  // namespace

void GeraMovimentoCFe(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                      const std::string& sId, int Cupom, int cod_fun, int /*cod_cli*/,
                      const std::string& Xml, const std::string& JsCupom) {
  // One executor for the whole movement, shared with the writers that receive it below, so its
  // refusal count spans the header, the items and their statements.
  ExecutorSql sql(banco, log);
  sql.GravaLog("Gerando movimento:: " + std::to_string(Cupom));

  int cliente = 0;
  std::optional<TCupom> cupom;
  try {
    // A record that cannot be read leaves cupom empty and cliente 0; the movement still goes on.
    cupom = LeCupom(JsCupom);
    if (cupom->nota) cliente = cupom->nota->cod_cli;
    sql.GravaLog("Classe cupom válida");
  } catch (const std::exception& e) {
    sql.GravaLog(e.what());
  }

  sql.GravaLog("Gravando o movimento: " + std::to_string(Cupom));
  cfe::TCFe cfe;
  // Parsed before any statement is sent, so an XML the reader rejects leaves only the log lines
  // above.
  cfe.SetXMLString(TextoParaLeitor(Xml));

  // vCFe, the CF-e total, goes only to GravaTefPos; vnd_nota.vlr_total takes the products' sum.
  const double total = cfe.Total.vCFe.ToDouble();
  bool prazo = false;
  double dinheiro = 0, cheque = 0, cartao = 0, a_prazo = 0;
  // For example cash 30, credit card 20 and store credit 10 give dinheiro 30, cartao 20, a_prazo
  // 10 and prazo true, so the header's flg_forma_pag is 'P'.
  for (const cfe::TMPCollectionItem& mp : cfe.Pagto) {
    const double valor = mp.vMP.ToDouble();
    switch (GrupoDoPagamento(mp.cMP)) {
      case Grupo::Dinheiro: dinheiro += valor; break;
      case Grupo::Cheque: cheque += valor; break;
      case Grupo::Cartao: cartao += valor; break;
      case Grupo::Prazo:
        a_prazo += valor;
        prazo = true;
        break;
    }
  }
  const bool simples = cfe.Emit.cRegTrib == cfe::TfiscRegTrib::RTSimplesNacional;

  // The header goes first; the items are still sent when it is refused.
  sql.ExecutaComandoSQL(SqlNota(cfe, Cupom, cod_fun, cliente, prazo, dinheiro, cheque, cartao,
                                a_prazo));
  for (const cfe::TDetCollectionItem& det : cfe.Det) {
    sql.ExecutaComandoSQL(SqlItem(banco, cfe, det, Cupom, simples));
  }

  GravaIdCupom(sql, cfe, Cupom);
  sql.GravaLog("Gravando formas");
  GravaFormaPag(sql, cfe, Cupom);
  sql.GravaLog("Gravando Tef");
  try {
    GravaTefPos(sql, relogio, Cupom, cupom ? &*cupom : nullptr, sId, total);
  } catch (const std::exception& e) {
    // The queue row's card columns could not be read: the card row is
    // missing, the rest of the movement still goes in.
    sql.GravaLog(e.what());
    // The exception was caught here, not inside the executor, so the refusal is added to the count
    // by hand.
    sql.ContaRecusa();
  }
  // Runs last, after every vnd_item of the sale is inserted, since it updates them by
  // cod_vnd_nota.
  ConverteDescontoEmRateio(sql, Cupom);

  // For example two refusals for sale 123 log "Movimento 123 gravado com 2 comando(s)
  // recusado(s)"; with none, nothing more is logged.
  if (sql.recusados() > 0) {
    sql.GravaLog("Movimento " + std::to_string(Cupom) + " gravado com " +
                 std::to_string(sql.recusados()) + " comando(s) recusado(s)");
  }
}

void ConverteDescontoEmRateio(Banco& banco, const GravaLogFn& log, int Cupom) {
  // An executor of its own: its refusals are logged, but the count is dropped.
  ExecutorSql sql(banco, log);
  ConverteDescontoEmRateio(sql, Cupom);
}

double AchaCusto(Banco& banco, int cod_prod) {
  const auto linha =
      banco.Consultar("select vlr_ultimo_custo from produto where cod_prod =" + IntSQL(cod_prod));
  if (linha->Eof()) return 0;
  const double custo = linha->ComoDouble("vlr_ultimo_custo");
  // For example a stored -3.20 becomes 0.
  return custo < 0 ? 0 : custo;
}

void GravaCancelaVendaBanco(Banco& banco, const Relogio& relogio, const GravaLogFn& log,
                            int cupom, int func) {
  ExecutorSql sql(banco, log);
  // The two updates are independent: a refused header update still leaves the items flagged;
  // data_cancel takes the clock's date and time.
  sql.ExecutaComandoSQL(
      "update vnd_nota set chk_cupom_excluido = 'T', chk_cancelado_ecf = 'T', chk_exportado = "
      "'F', data_cancel = " +
      DataHoraSQL(relogio.Agora()) + ", " + "cod_func_cancel = " + IntSQL(func) +
      " where cod_vnd_nota = " + IntSQL(cupom));
  sql.GravaLog("Cancelando item bco: " + std::to_string(cupom));
  sql.ExecutaComandoSQL(
      "update vnd_item set chk_excluido = 'T', chk_exportado = 'F', chk_cancelado_ecf = 'T'  "
      "where cod_vnd_nota = " +
      IntSQL(cupom));
}

std::string SituacaoTribCST(TfiscCSTIcms CST) {
  switch (CST) {
    case TfiscCSTIcms::cst00:
    case TfiscCSTIcms::cst20:
      return "T";
    case TfiscCSTIcms::cst10:
    case TfiscCSTIcms::cst60:
    case TfiscCSTIcms::cst70:
    case TfiscCSTIcms::cstPart10:
    case TfiscCSTIcms::cstRep60:
      return "F";
    case TfiscCSTIcms::cst30:
    case TfiscCSTIcms::cst40:
      return "I";
    case TfiscCSTIcms::cst41:
    case TfiscCSTIcms::cst45:
    case TfiscCSTIcms::cst50:
    case TfiscCSTIcms::cst51:
    case TfiscCSTIcms::cst80:
    case TfiscCSTIcms::cst81:
    case TfiscCSTIcms::cst90:
    case TfiscCSTIcms::cstICMSOutraUF:
    case TfiscCSTIcms::cstICMSSN:
    case TfiscCSTIcms::cstPart90:
    case TfiscCSTIcms::cstRep41:
      return "N";
    default:
      return "";
  }
}

std::string SituacaoTribCSOSN(TfiscCSOSNIcms CSOSN) {
  switch (CSOSN) {
    case TfiscCSOSNIcms::csosn101:
    case TfiscCSOSNIcms::csosn102:
      return "T";
    case TfiscCSOSNIcms::csosn103:
    case TfiscCSOSNIcms::csosn300:
      return "I";
    case TfiscCSOSNIcms::csosn201:
    case TfiscCSOSNIcms::csosn202:
    case TfiscCSOSNIcms::csosn203:
    case TfiscCSOSNIcms::csosn500:
      return "F";
    case TfiscCSOSNIcms::csosn400:
    case TfiscCSOSNIcms::csosn900:
      return "N";
    default:
      return "";
  }
}

}  // namespace tarvo::storage
