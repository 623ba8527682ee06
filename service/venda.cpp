/*
 * Runs one queued sale through the SAT device and decides whether it counts as made, leaving the
 * outcome in the shared EstadoServico for the caller to write back. EnviarVenda drives the path: a
 * status query, recognising a sale an earlier attempt already issued, recording the CF-e counter
 * before and after, the send, then the busy wait, the session lookup or BuscaDocumentoEmitido when
 * the answer does not hand over the document. Exceptions of the send are caught and the decision
 * is read from the answer the device object holds. The free functions give mobile note numbers and
 * compare answer keys.
 */
#include "service/venda.h"

#include <cstdint>
#include <exception>

#include <fmt/format.h>

#include "platform/codepage.h"
#include "service/texto.h"
#include "storage/sql.h"

namespace tarvo::service {

namespace {

constexpr int kRetornoVenda = 6000;
constexpr int kRetornoCancelamento = 7000;
// Status queries of the busy wait; at the default 2000 ms pause the wait lasts up to about 60 s
// (30 × 2000 ms).
constexpr int kRondasDeEspera = 30;
const std::string kHifens(16, '-');

}  // namespace

void RegistraNaoConfirmada(LogServico& log, const sat::TFiscSAT& nfSat) {
  log.GravaLog("MSG RETORNO: " + nfSat.Resposta().RetornoStr() + "\r" +
               fmt::format("COD RETORNO: {}", nfSat.Resposta().codigoDeRetorno()) + "\r" +
               "RESP CMD: " + nfSat.RespostaComando());
  log.GravaLog("Transação não confirmada!");
}

bool SatProcessamento(int Codigo) {
  if (Codigo == 4098) return true;
  // Within the range only codes ending in 98 pass: 6098, 7098 and 18098 do, while 6099 (remainder
  // 99) and 19098 (above the range) do not.
  return Codigo >= 6098 && Codigo <= 18098 && Codigo % 1000 == 98;
}

std::string ChaveDaResposta(const sat::TFiscSATResposta& resposta) {
  const std::vector<std::string>& campos = resposta.RetornoLst();
  // The key is field 8, so the answer needs at least nine fields; a shorter one gives an empty
  // key, which ModeloConfere never matches.
  if (campos.size() <= 8) return {};
  std::string_view chave = campos[8];
  // Only a leading "CFe" is stripped; a key without it is returned as it stands.
  if (chave.substr(0, 3) == "CFe") chave.remove_prefix(3);
  return std::string(chave);
}

bool ModeloConfere(const std::string& chave_modelo, const sat::TFiscSATResposta& resposta) {
  // An empty model key never matches, even against an answer without a key.
  return !chave_modelo.empty() && chave_modelo == ChaveDaResposta(resposta);
}

int ProximaNota(storage::Banco& banco, int Serie) {
  // Each series owns a million numbers: series 3 starts at base 3000000.
  const int64_t base = int64_t{Serie} * 1000000;
  const auto maximo =
      banco.Consultar("select max(cod_vnd_nota) as num from vnd_nota where nf_serie =" +
                      std::to_string(Serie));
  // max() of a series without notes is NULL, which reads as 0, so n becomes 1 and is lifted to
  // base + 1, e.g. 3000001.
  int64_t n = (maximo->Eof() ? 0 : maximo->ComoInteiro("num")) + 1;
  if (n < base) n = base + 1;
  // Tries the 101 numbers n to n + 100; this lookup spans every series, so a number filed under
  // another nf_serie counts as taken.
  for (int64_t candidato = n; candidato <= n + 100; ++candidato) {
    const auto ocupado = banco.Consultar(
        "select cod_vnd_nota as num from vnd_nota where cod_vnd_nota =" +
        std::to_string(candidato));
    if (ocupado->Eof()) return static_cast<int>(candidato);
  }
  // Every candidate taken (the sale tables file the series' notes under
  // another nf_serie): the number after the highest in the series' million,
  // since its first number is taken too.
  const auto maior = banco.Consultar(
      "select max(cod_vnd_nota) as num from vnd_nota where cod_vnd_nota >" +
      std::to_string(base) + " and cod_vnd_nota <" + std::to_string(base + 1000000));
  // Only a result strictly between base + 1 and the next million is used: with a highest note of
  // 3000150 the answer is 3000151; with none in range max() reads 0, depois is 1 and base + 1 is
  // returned.
  const int64_t depois = (maior->Eof() ? 0 : maior->ComoInteiro("num")) + 1;
  if (depois > base + 1 && depois < base + 1000000) return static_cast<int>(depois);
  return static_cast<int>(base + 1);
}

bool GravaNumeroCupom(ConexaoLoja& conexao, const std::string& sID, int Cupom) {
  // sID is quoted by AspasSQL; the result is ExecutaComandoSQL's.
  return conexao.ExecutaComandoSQL("update nfe_sat_documento set cod_vnd_nota=" + std::to_string(Cupom) +
                            " where id = " + storage::AspasSQL(sID));
}

FluxoVenda::FluxoVenda(ConexaoLoja& conexao, sat::TFiscSAT& nfSat, LogServico& log,
                       Relogio& relogio, FluxoStatus& status, EstadoServico& estado)
    : conexao_(conexao),
      nfSat_(nfSat),
      log_(log),
      relogio_(relogio),
      status_(status),
      estado_(estado) {}

bool FluxoVenda::AchaCfe(int Cupom, int Cfe) {
  const auto dono = conexao_.Conexao().Consultar(
      "select cod_vnd_nota from nfe_sat_documento where sat_cfe =" + std::to_string(Cfe));
  // Only the first matching row is read; no row, or a row of this same Cupom, gives false.
  if (dono->Eof()) return false;
  return dono->ComoInteiro("cod_vnd_nota") != Cupom;
}

// The counters touch only the row being processed: a cancellation or a
// later attempt queued under the same note number keeps its own.
void FluxoVenda::GravaCfeBef(int cupom, int cfe) {
  conexao_.ExecutaComandoSQL("update nfe_sat_documento set cfe_sat_bef = " + std::to_string(cfe) +
                             " where cod_vnd_nota = " + std::to_string(cupom) +
                             " and flg_enviada = 'P'");
}

void FluxoVenda::GravaCfeAft(int cupom, int cfe) {
  conexao_.ExecutaComandoSQL("update nfe_sat_documento set cfe_sat_aft = " + std::to_string(cfe) +
                             " where cod_vnd_nota = " + std::to_string(cupom) +
                             " and flg_enviada = 'P'");
}

void FluxoVenda::RespostaDecisiva() {
  estado_.desfecho.tem_resposta = true;
  estado_.desfecho.resposta = nfSat_.Resposta();
}

bool FluxoVenda::EnviarVenda(int Cupom, const std::string& Xml, int CfeBef) {
  log_.GravaLog(kHifens + std::to_string(Cupom) + kHifens);
  ValoresStatus& st = estado_.status;
  int CfeAnterior = 0;
  bool enviando = false;
  int sessao_venda = 0;
  try {
    // A failed status query ends the attempt before anything reaches the device.
    if (!status_.EnviarStatus(false)) {
      log_.GravaLog(kHifens);
      return false;
    }
    CfeAnterior = st.UltimoCupomSat;
    if (CfeBef > 0) {
      log_.GravaLog(fmt::format("Cupom enviado anteriormente: {}", CfeBef));
      // The earlier attempt stored the counter before its send: with CfeBef 120 and the device now
      // at 121, that send issued 121, which is this sale's unless another note's row already holds
      // it.
      if (CfeBef + 1 == CfeAnterior) {
        log_.GravaLog(fmt::format("O SAT movimentou o CFe-: {}", CfeAnterior));
        if (!AchaCfe(Cupom, CfeAnterior)) {
          log_.GravaLog("Considerar como venda efetuada!");
          // The earlier attempt's document is the device's last one.
          BuscaDocumentoEmitido(0, st.ChaveUltimoCFe, false);
          return true;
        }
      }
    }
    log_.GravaLog(fmt::format("CFe Anterior:{}", CfeAnterior));
    log_.GravaLog(fmt::format("Executando Venda: {}", Cupom));
    // Stored before sending so that a retry can run the check above.
    GravaCfeBef(Cupom, CfeAnterior);
    const std::string xml = Substitui(Xml, "Delivery: 14", fmt::format("Cupom: {}", Cupom));
    // Cleared so that a nonzero value read after the send comes from this send.
    estado_.SessaoAtual = 0;
    enviando = true;
    // The command's session number is journaled with the row before the
    // device gets the sale.
    estado_.voo_armado = true;
    estado_.voo_ultimo_cfe = CfeAnterior;
    nfSat_.EnviarDadosVenda(Utf8ParaAnsi(xml));
    // voo_armado stays true only while the device command runs; the catch clears it too when the
    // send throws.
    estado_.voo_armado = false;
    sessao_venda = estado_.SessaoAtual;
    GravaCfeAft(Cupom, nfSat_.CFe().ide.nCFe);
    log_.GravaLog(fmt::format("CFe Atual:{}", nfSat_.CFe().ide.nCFe));
    log_.GravaLog(fmt::format("Sessao:{}", estado_.SessaoAtual));
  } catch (const std::exception& e) {
    log_.GravaLog(std::string("ERRO AO ENVIAR VENDA: ") + e.what());
    estado_.desfecho.erro = e.what();
    estado_.voo_armado = false;
    // The sale's session is kept only when the send had started; an error in the status query or
    // AchaCfe leaves it 0.
    if (enviando) sessao_venda = estado_.SessaoAtual;
  }

  // Read after the catch too: an exception still leaves the decision to the answer the device
  // object holds.
  int codigo = nfSat_.Resposta().codigoDeRetorno();
  log_.GravaLog(fmt::format("{} - {}", codigo, nfSat_.Resposta().mensagemRetorno()));

  if (SatProcessamento(codigo)) {
    if (AguardaProcessamento(CfeAnterior, sessao_venda, false)) return true;
    // The wait saw no new CF-e: the code is re-read from the latest answer, now the status
    // query's, and checked below.
    codigo = nfSat_.Resposta().codigoDeRetorno();
  }

  if (codigo == kRetornoVenda) {
    // Success; when the model's ID is not the answer's key the document is fetched, but the sale
    // counts as made either way.
    if (!ModeloConfere(nfSat_.CFe().infCFe.ID, nfSat_.Resposta())) {
      // Issued, but the answer's document could not be read: the model
      // still holds an earlier coupon.
      BuscaDocumentoEmitido(sessao_venda, ChaveDaResposta(nfSat_.Resposta()), false);
    }
    return true;
  }
  // Codes 0 and 1999 go on to the session lookup below; any other code is a refusal.
  if (codigo != 0 && codigo != 1999) {
    RegistraNaoConfirmada(log_, nfSat_);
    return false;
  }
  // No answer: the device may still have issued it under the sale's session.
  const int sessao = sessao_venda != 0 ? sessao_venda : estado_.SessaoAtual;
  // Only a session answer of 6000 or 7000 confirms the sale.
  if (!ConsultarSessao(sessao)) return false;
  log_.GravaLog("Sem resposta!");
  log_.GravaLog(fmt::format("Cfe sessao: {}", nfSat_.CFe().ide.nCFe));
  log_.GravaLog("Chave sessao : " + nfSat_.CFe().infCFe.ID);
  log_.GravaLog(fmt::format("sat_serie= {}sat_status= {}ultimo_cupom_sat= {}ultimo_cupom_sefaz= "
                            "{}data_ultimo_cupom= {}",
                            st.SatSerie, st.SatStatus, st.UltimoCupomSat, st.UltimoCupomSefaz,
                            storage::DataHoraSQL(st.DataUltimoCupom)));
  log_.GravaLog("Transação confirmada!");
  if (!ModeloConfere(nfSat_.CFe().infCFe.ID, nfSat_.Resposta())) {
    BuscaDocumentoEmitido(sessao, ChaveDaResposta(nfSat_.Resposta()), false);
  }
  return true;
}

bool FluxoVenda::AguardaProcessamento(int cfe_anterior, int sessao, bool cancelamento) {
  log_.GravaLog("SatProcessamento..");
  // Set before the wait, so it stays set when the wait ends without a document.
  estado_.AguardouProcessamento = true;
  for (int ronda = 0; ronda < kRondasDeEspera; ++ronda) {
    relogio_.Dormir(intervalo_espera_ms_);
    status_.EnviarStatus(false);
    log_.GravaLog("MSG RETORNO: " + nfSat_.Resposta().RetornoStr());
    // Any number past the one before the command counts: cfe_anterior 120 and a status of 121
    // fetch the document under ChaveUltimoCFe.
    if (estado_.status.UltimoCupomSat > cfe_anterior) {
      BuscaDocumentoEmitido(sessao, estado_.status.ChaveUltimoCFe, cancelamento);
      return true;
    }
  }
  return false;
}

bool FluxoVenda::ConsultarSessao(int Num) {
  log_.GravaLog(fmt::format("Executando C: {}", Num));
  try {
    nfSat_.ConsultarNumeroSessao(Num);
  } catch (const std::exception& e) {
    log_.GravaLog(std::string("ERRO AO CONSULTAR SESSAO: ") + e.what());
    estado_.desfecho.erro = e.what();
  }
  // A failed lookup was logged above; the code then comes from whatever answer the device object
  // holds.
  const int codigo = nfSat_.Resposta().codigoDeRetorno();
  log_.GravaLog("MSG SESSAO: " + nfSat_.Resposta().RetornoStr());
  if (codigo != kRetornoVenda && codigo != kRetornoCancelamento) return false;
  log_.GravaLog("**************XML***************");
  log_.GravaLog("XML: " + nfSat_.CFe().GetAsXMLString());
  return true;
}

bool FluxoVenda::BuscaDocumentoEmitido(int sessao, const std::string& chave, bool cancelamento) {
  // The answer that showed the document issued stays the row's, unless the
  // document's own answer is found.
  RespostaDecisiva();
  Desfecho& d = estado_.desfecho;
  d.documento_no_modelo = false;
  d.chave = chave;
  // numero stays 0 when NumeroDaChave throws on the key.
  d.numero = 0;
  try {
    d.numero = NumeroDaChave(chave);
  } catch (const std::exception&) {
  }
  const auto confere = [&] {
    // A cancellation is checked against the cancellation model, a sale against the sale model; an
    // empty key never matches.
    const std::string& id = cancelamento ? nfSat_.CFeCanc().infCFe.ID : nfSat_.CFe().infCFe.ID;
    return !chave.empty() && id == chave;
  };
  if (!confere() && !chave.empty()) {
    log_.GravaLog("Buscando documento emitido: " + chave);
    try {
      // The last fiscal session is asked first; the numbered session only when that did not bring
      // the document and a session is known.
      if (nfSat_.TemConsultarUltimaSessaoFiscal()) nfSat_.ConsultarUltimaSessaoFiscal();
      if (!confere() && sessao > 0) nfSat_.ConsultarNumeroSessao(sessao);
    } catch (const std::exception& e) {
      log_.GravaLog(std::string("ERRO AO CONSULTAR SESSAO: ") + e.what());
    }
    // Only a fetched document that matches replaces the decisive answer set on entry.
    if (confere()) RespostaDecisiva();
  }
  // Not found: desfecho keeps chave and numero with documento_no_modelo false, for the write-back.
  if (!confere()) {
    log_.GravaLog(fmt::format("XML autorizado não obtido do SAT (chave {}): o documento enviado "
                              "é mantido",
                              chave));
    return false;
  }
  d.documento_no_modelo = true;
  return true;
}

}  // namespace tarvo::service
