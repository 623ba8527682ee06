#include "service/cancelamento.h"

#include <exception>

#include <fmt/format.h>

#include "platform/codepage.h"

namespace tarvo::service {

namespace {

constexpr int kRetornoCancelamento = 7000;

}  // namespace

FluxoCancelamento::FluxoCancelamento(sat::TFiscSAT& nfSat, LogServico& log,
                                     FluxoStatus& status, FluxoVenda& venda,
                                     EstadoServico& estado)
    : nfSat_(nfSat), log_(log), status_(status), venda_(venda), estado_(estado) {}

bool FluxoCancelamento::EnviarCancelamento(const std::string& Xml) {
  log_.GravaLog("--------------Cancelamento------------ " + estado_.CodVndNotaAtual);
  log_.GravaLog("Executando X: " + estado_.CodVndNotaAtual);
  estado_.SessaoAtual = 0;
  try {
    const std::string bytes = Utf8ParaAnsi(Xml);
    nfSat_.CFeCanc().SetXMLString(bytes);
    const std::string Chave = nfSat_.CFeCanc().infCFe.chCanc;
    // The device's numbering before the command, journaled with the row so
    // that a stop while the device works can be told apart afterwards.
    estado_.voo_ultimo_cfe = status_.EnviarStatus(false) ? estado_.status.UltimoCupomSat : -1;
    estado_.desfecho.erro.clear();
    estado_.SessaoAtual = 0;
    estado_.voo_armado = true;
    nfSat_.CancelarUltimaVenda(Chave, bytes);
    estado_.voo_armado = false;
    log_.GravaLog(fmt::format("Sessao:{}", estado_.SessaoAtual));
  } catch (const std::exception& e) {
    log_.GravaLog(std::string("ERRO AO CANCELAR CF-e: ") + e.what());
    estado_.desfecho.erro = e.what();
    estado_.voo_armado = false;
    // Refused before reaching the device (no key, unreadable request): the
    // answer held is an earlier command's and says nothing of this one.
    if (estado_.SessaoAtual == 0) return false;
  }

  // The cancellation's own session: the status queries of a busy wait draw
  // new ones.
  const int sessao = estado_.SessaoAtual;
  int codigo = nfSat_.Resposta().codigoDeRetorno();
  // A busy device may still be finishing the cancellation: like a sale, it is
  // waited for while the device's numbering can tell.
  if (SatProcessamento(codigo) && estado_.voo_ultimo_cfe >= 0) {
    if (venda_.AguardaProcessamento(estado_.voo_ultimo_cfe, sessao, true)) return true;
    codigo = nfSat_.Resposta().codigoDeRetorno();
  }
  if (codigo == kRetornoCancelamento) {
    if (!ModeloConfere(nfSat_.CFeCanc().infCFe.ID, nfSat_.Resposta())) {
      venda_.BuscaDocumentoEmitido(sessao, ChaveDaResposta(nfSat_.Resposta()), true);
    }
    return true;
  }
  if (codigo != 0 && codigo != 1999) {
    RegistraNaoConfirmada(log_, nfSat_);
    return false;
  }
  if (!venda_.ConsultarSessao(sessao)) return false;
  log_.GravaLog("Sem resposta!");
  log_.GravaLog("Transação confirmada!");
  if (!ModeloConfere(nfSat_.CFeCanc().infCFe.ID, nfSat_.Resposta())) {
    venda_.BuscaDocumentoEmitido(sessao, ChaveDaResposta(nfSat_.Resposta()), true);
  }
  return true;
}

}  // namespace tarvo::service
