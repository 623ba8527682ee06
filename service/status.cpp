/*
 * Tracks the device's operational status. FluxoStatus asks the component for it and copies the
 * answer field by field into the status values shared through EstadoServico. When asked, it also
 * writes those values to nfe_sat_cfg through the store connection. Each copied field is guarded on
 * its own, so one bad field leaves only that field stale. The free helpers split pipe-separated
 * answers, name the operating state and take the CF-e number out of an access key.
 */
#include "service/status.h"

#include <charconv>
#include <exception>

#include <fmt/format.h>

#include "platform/erro.h"
#include "storage/sql.h"

namespace tarvo::service {

namespace {

// The return code of a successful status query; any other code takes the failure branch.
constexpr int kRetornoStatus = 10000;

// Runs one step of the status copy; a step that fails leaves its value as
// it was and the next steps still run.
template <typename F>
void Passo(F&& passo) {
  // Only std::exception is caught here; anything else still propagates.
  try {
    passo();
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string TextInPipe(std::string_view Text, int Indice, char Separador) {
  if (Indice < 1) return {};
  size_t inicio = 0;
  // Skips Indice - 1 separators. For example, TextInPipe("a|b|c", 2, '|') moves inicio to 2, finds
  // fim at 3 and returns "b". With Indice 4, the third search fails and an empty string is
  // returned.
  for (int i = 1; i < Indice; ++i) {
    const size_t p = Text.find(Separador, inicio);
    if (p == std::string_view::npos) return {};
    inicio = p + 1;
  }
  const size_t fim = Text.find(Separador, inicio);
  // The last field has no closing separator, so npos as the length takes the rest. For example,
  // field 3 of "a|b|c" is "c".
  return std::string(Text.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio));
}

std::string TextoEstadoOperacao(sat::TFiscSATEstadoOperacao estado) {
  static const char* const kTextos[] = {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE",
                                        "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"};
  const int valor = static_cast<int>(estado);
  // The array index is the enum's numeric value, so only 0 to 4 are named.
  if (valor >= 0 && valor <= 4) return kTextos[valor];
  return fmt::format("DESCONHECIDO ({})", valor);
}

int NumeroDaChave(std::string_view chave) {
  // Takes offsets 31 to 36. A key shorter than 37 characters gives an empty view, which the check
  // below rejects.
  const std::string_view digitos = chave.size() >= 37 ? chave.substr(31, 6) : std::string_view();
  int numero = 0;
  const auto [fim, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), numero);
  // from_chars alone accepts a numeric prefix; comparing fim with the end rejects text such as
  // "12a456".
  if (digitos.empty() || ec != std::errc() || fim != digitos.data() + digitos.size()) {
    throw Erro(fmt::format("'{}' não é um valor inteiro válido", digitos));
  }
  return numero;
}

FluxoStatus::FluxoStatus(ConexaoLoja& conexao, sat::TFiscSAT& nfSat, LogServico& log,
                         const Relogio& relogio, EstadoServico& estado)
    : conexao_(conexao),
      nfSat_(nfSat),
      log_(log),
      relogio_(relogio),
      estado_(estado),
      status_(estado.status) {}

bool FluxoStatus::EnviarStatus(bool Gravar) {
  log_.GravaLog("Consultando status...");
  try {
    nfSat_.ConsultarStatusOperacional();
  } catch (const std::exception& e) {
    log_.GravaLog(std::string("ERRO AO CONSULTAR STATUS: ") + e.what());
    // The query's exception is recorded, but the code below is still read from the component's
    // response.
    estado_.desfecho.erro = e.what();
  }
  const int codigo = nfSat_.Resposta().codigoDeRetorno();
  log_.GravaLog(fmt::format("status:{}", codigo));
  if (codigo == kRetornoStatus) {
    CarregaStatus();
    if (Gravar) GravaStatusOperacional();
    return true;
  }
  log_.GravaLog("MSG RETORNO: " + nfSat_.Resposta().RetornoStr());
  if (Gravar) GravaStatusErro();
  return false;
}

void FluxoStatus::CarregaStatus() {
  const sat::TFiscSATStatus& s = nfSat_.Status();
  Passo([&] {
    status_.SatStatus = TextoEstadoOperacao(s.ESTADO_OPERACAO);
    status_.SatSerie = s.NSERIE;
    status_.LanStatus = sat::StatusLanToStr(s.STATUS_LAN);
    status_.DataUltimoStatus = relogio_.Agora();
    status_.DataUltimaComunicacao = s.DH_ULTIMA;
    status_.DataUltimoCupom = s.DH_CFe;
    // -1 marks an unknown SEFAZ number. This step runs before UltimoCupomSat is updated, so it
    // copies the previous SAT number.
    if (status_.UltimoCupomSefaz == -1) status_.UltimoCupomSefaz = status_.UltimoCupomSat;
  });
  // Each number on its own: an empty list of untransmitted documents (which
  // some devices send when nothing waits) must not keep the last CF-e's
  // number and key from being brought up to date.
  Passo([&] { status_.UltimoCupomSat = NumeroDaChave(s.ULTIMO_CFe); });
  // The number in LISTA_INICIAL's key minus one; for example, a key holding 000123 gives 122. An
  // empty list throws, which keeps the earlier value.
  Passo([&] { status_.UltimoCupomSefaz = NumeroDaChave(s.LISTA_INICIAL) - 1; });
  Passo([&] {
    // The 21st pipe-separated field of the raw answer.
    status_.ChaveUltimoCFe = TextInPipe(nfSat_.Resposta().RetornoStr(), 21, '|');
    log_.GravaLog("Chave:" + status_.ChaveUltimoCFe);
  });
  // Depends on the step above: an empty or short key throws, and the number keeps its earlier
  // value.
  Passo([&] { status_.NumeroUltimoCFe = NumeroDaChave(status_.ChaveUltimoCFe); });
}

void FluxoStatus::GravaStatusOperacional() {
  using storage::AspasSQL;
  using storage::DataHoraSQL;
  // Numbers are written bare, texts go through AspasSQL and dates through DataHoraSQL.
  conexao_.ExecutaComandoSQL(
      "update nfe_sat_cfg set sat_serie= " + AspasSQL(status_.SatSerie) +
      ", sat_status= " + AspasSQL(status_.SatStatus) +
      ", lan_status= " + AspasSQL(status_.LanStatus) +
      ", ultimo_cupom_sat= " + std::to_string(status_.UltimoCupomSat) +
      ", ultimo_cupom_sefaz= " + std::to_string(status_.UltimoCupomSefaz) +
      ", data_ultimo_cupom= " + DataHoraSQL(status_.DataUltimoCupom) +
      ", data_ultima_comunicacao= " + DataHoraSQL(status_.DataUltimaComunicacao) +
      ", data_ultimo_status= " + DataHoraSQL(status_.DataUltimoStatus));
}

void FluxoStatus::GravaStatusErro() {
  // Only the two status columns change; the numbers and dates keep their last published values.
  conexao_.ExecutaComandoSQL("update nfe_sat_cfg set  sat_status= " +
                             storage::AspasSQL("DESLIGADO") +
                             ", lan_status= " + storage::AspasSQL("DESCONECTADO"));
}

}  // namespace tarvo::service
