// The SAT device component: the one object through which the service talks
// to the fiscal device. It owns the library binding, the parsed last answer
// and status, and the document models of the last sale and cancellation.
//
// Every command goes through one frame: refuse when not initialised or busy,
// draw a session number, log, call the hook event or else the library,
// decode and log the answer, parse it, check its session number, raise the
// tax authority's message event, and turn a returned document into its model
// and a saved file.
//
// Used from one thread; one command at a time.
#ifndef TARVO_SAT_FISC_SAT_H_
#define TARVO_SAT_FISC_SAT_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"
#include "platform/data_hora.h"
#include "platform/relogio.h"
#include "sat/resposta.h"
#include "sat/sat_class.h"

namespace tarvo::sat {

enum class TFiscSATModelo { satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML };
enum class TFiscSATXmlSignLib { xsNone, xsXmlSec, xsLibXml2 };

// Identification and encoding settings of the component.
struct TFiscSATConfig {
  double infCFe_versaoDadosEnt = 0.07;
  std::string ide_CNPJ;
  int ide_numeroCaixa = 0;
  cfe::TfiscTipoAmbiente ide_tpAmb = cfe::TfiscTipoAmbiente::taHomologacao;
  std::string emit_CNPJ;
  std::string emit_IE;
  std::string emit_IM;
  cfe::TfiscRegTrib emit_cRegTrib = cfe::TfiscRegTrib::RTSimplesNacional;
  cfe::TfiscRegTribISSQN emit_cRegTribISSQN =
      cfe::TfiscRegTribISSQN::RTISSMicroempresaMunicipal;
  cfe::TfiscindRatISSQN emit_indRatISSQN = cfe::TfiscindRatISSQN::irSim;
  // Code page of the device's answers: 0 takes their bytes as Windows-1252,
  // 65001 reads them as UTF-8.
  uint16_t PaginaDeCodigo = 0;
  std::string ArqSchema;
  TFiscSATXmlSignLib XmlSignLib = TFiscSATXmlSignLib::xsNone;

  // True exactly when PaginaDeCodigo is 65001.
  bool EhUTF8() const { return PaginaDeCodigo == 65001; }
  // true sets 65001; false sets 0 only when it was 65001.
  void SetEhUTF8(bool valor);
  // Back to the defaults above; PaginaDeCodigo is kept.
  void Clear();
};

// Where and how received and sent documents are saved.
class TFiscSATConfigArquivos {
 public:
  // `pasta_programa` is the base of the empty-folder defaults.
  explicit TFiscSATConfigArquivos(std::string pasta_programa);

  bool SalvarCFe = false;
  bool SalvarCFeCanc = false;
  bool SalvarEnvio = false;
  bool SepararPorCNPJ = false;
  bool SepararPorModelo = false;
  bool SepararPorAno = false;
  std::string PrefixoArqCFe = "AD";
  std::string PrefixoArqCFeCanc = "ADC";

  bool SepararPorMes() const { return fSepararPorMes_; }
  // false also clears SepararPorDia.
  void SetSepararPorMes(bool valor);
  bool SepararPorDia() const { return fSepararPorDia_; }
  // true also sets SepararPorMes.
  void SetSepararPorDia(bool valor);

  // The folders; empty ones read as the program folder + "Vendas",
  // "Cancelamentos" and "Enviado". The setters trim the value and drop
  // trailing "\" and "/".
  std::string PastaCFeVenda() const;
  void SetPastaCFeVenda(std::string_view pasta);
  std::string PastaCFeCancelamento() const;
  void SetPastaCFeCancelamento(std::string_view pasta);
  std::string PastaEnvio() const;
  void SetPastaEnvio(std::string_view pasta);

  // Back to the defaults; SepararPorAno and PastaEnvio are kept.
  void Clear();

 private:
  std::string pasta_programa_;
  bool fSepararPorMes_ = false;
  bool fSepararPorDia_ = false;
  std::string fPastaCFeVenda_;
  std::string fPastaCFeCancelamento_;
  std::string fPastaEnvio_;
};

class TFiscSAT {
 public:
  // Draws a session number from 0 to 999998.
  using SorteioSessao = std::function<int()>;

  // `relogio` must outlive the component. `pasta_programa` is the base of
  // the default file folders. An empty `sorteio` uses a generator seeded at
  // Inicializar.
  explicit TFiscSAT(Relogio& relogio, std::string pasta_programa, SorteioSessao sorteio = {});
  // Unloads the library; never throws.
  ~TFiscSAT();

  TFiscSAT(const TFiscSAT&) = delete;
  TFiscSAT& operator=(const TFiscSAT&) = delete;

  // --- Events (all optional) ---------------------------------------------
  // Each command asks for the activation code (a Windows-1252 byte string,
  // passed to the library as it is); signAC is asked only by InicializaCFe.
  std::function<void(std::string& chave)> OnGetcodigoDeAtivacao;
  std::function<void(std::string& chave)> OnGetsignAC;
  // After each session number is drawn; the handler may replace it.
  std::function<void(int& numero_sessao)> OnGetNumeroSessao;
  // Each log line (UTF-8); a handler that sets `tratado` keeps the line out
  // of ArqLOG.
  std::function<void(const std::string& linha, bool& tratado)> OnGravarLog;
  std::function<void()> OnAguardandoRespostaChange;
  // Hooks: a non-empty answer set here replaces the library call. The
  // answer is decoded like the library's; `dados` is what would be sent.
  std::function<void(std::string& retorno)> OnConsultaStatusOperacional;
  std::function<void(std::string& retorno)> OnConsultarSAT;
  std::function<void(std::string& retorno)> OnExtrairLogs;
  std::function<void(std::string& retorno)> OnConsultarUltimaSessaoFiscal;
  std::function<void(const std::string& dados, std::string& retorno)> OnEnviarDadosVenda;
  std::function<void(const std::string& dados, std::string& retorno)> OnCancelarUltimaVenda;
  std::function<void(const std::string& dados, std::string& retorno)> OnConsultarNumeroSessao;
  std::function<void(int codigo, const std::string& mensagem)> OnMensagemSEFAZ;
  std::function<void(std::string& pasta, const std::string& cnpj, TDateTime data)> OnCalcPath;

  // --- Settings ------------------------------------------------------------
  TFiscSATModelo Modelo() const { return fsModelo_; }
  // Replaces the binding. Throws "Não é possível mudar o Modelo com o SAT
  // Inicializado" while initialised.
  void SetModelo(TFiscSATModelo modelo);
  const std::string& NomeDLL() const { return fsNomeDLL_; }
  // Trimmed; a value without a file name (empty, or ending in a separator)
  // gets "SAT.DLL".
  void SetNomeDLL(std::string_view nome);
  // The component's own log file; empty for none.
  std::string ArqLOG;
  TFiscSATConfig& Config() { return fsConfig_; }
  const TFiscSATConfig& Config() const { return fsConfig_; }
  TFiscSATConfigArquivos& ConfigArquivos() { return fsConfigArquivos_; }
  const TFiscSATConfigArquivos& ConfigArquivos() const { return fsConfigArquivos_; }
  TFiscSATRede& Rede() { return fsRede_; }
  const TFiscSATRede& Rede() const { return fsRede_; }
  // Turn session mismatches into errors and lookups (default off), and how
  // many mismatches are tolerated then (default 1).
  bool ValidarNumeroSessaoResposta = false;
  int NumeroTentativasValidarSessao = 1;

  // --- State -------------------------------------------------------------
  bool Inicializado() const { return fsInicializado_; }
  void SetInicializado(bool valor);
  int numeroSessao() const { return fnumeroSessao_; }
  bool AguardandoResposta() const { return fsAguardandoResposta_; }
  const std::string& RespostaComando() const { return fsRespostaComando_; }
  const TFiscSATResposta& Resposta() const { return fsResposta_; }
  const TFiscSATStatus& Status() const { return fsStatus_; }
  cfe::TCFe& CFe() { return fsCFe_; }
  const cfe::TCFe& CFe() const { return fsCFe_; }
  cfe::TCFeCanc& CFeCanc() { return fsCFeCanc_; }
  const cfe::TCFeCanc& CFeCanc() const { return fsCFeCanc_; }
  const std::string& PrefixoCFe() const { return fsPrefixoCFe_; }
  TFiscSATClass& SAT() { return *fsSATClass_; }
  // Asked from the events each time (empty when unassigned).
  std::string codigoDeAtivacao();
  std::string signAC();

  // --- Lifecycle -----------------------------------------------------------
  // Loads the binding. Throws "Modelo de SAT não definido" for satNenhum and
  // the binding's errors (the component then stays uninitialised).
  void Inicializar();
  // Unloads the binding and clears Status, Resposta and Rede.
  void DesInicializar();

  // --- Commands ------------------------------------------------------------
  // Each returns the decoded answer (also RespostaComando) and throws
  // "FiscSAT não foi inicializado corretamente", "SAT ocupado!...", the
  // "Parâmetro: ..." errors for empty data, the binding's errors, and the
  // errors of a returned document that cannot be decoded or read.

  // Sends a sale; on 6000 loads the returned CF-e into CFe (and saves it).
  std::string EnviarDadosVenda(std::string_view dadosVenda);
  // Cancels the last sale; on 7000 loads the returned CF-e into CFeCanc.
  std::string CancelarUltimaVenda(std::string_view chave, std::string_view dadosCancelamento);
  // Cancels the sale in CFe, with the request derived by CFe2CFeCanc.
  std::string CancelarUltimaVenda();
  // Asks for the answer of an earlier session; loads a sale or a
  // cancellation from it.
  std::string ConsultarNumeroSessao(int cNumeroDeSessao);
  // On 10000 fills Status and Rede.
  std::string ConsultarStatusOperacional();
  std::string ConsultarSAT();
  // Asks for the answer of the device's last sale or cancellation session;
  // loads a sale or a cancellation from it, as ConsultarNumeroSessao does.
  std::string ConsultarUltimaSessaoFiscal();
  // True when the component is initialised with a library that offers
  // ConsultarUltimaSessaoFiscal.
  bool TemConsultarUltimaSessaoFiscal() const;
  std::string AtivarSAT(int subComando, std::string_view CNPJ, int cUF);
  std::string AssociarAssinatura(std::string_view CNPJvalue, std::string_view assinaturaCNPJs);
  std::string AtualizarSoftwareSAT();
  std::string BloquearSAT();
  std::string DesbloquearSAT();
  std::string ComunicarCertificadoICPBRASIL(std::string_view certificado);
  // Empty data sends the XML of Rede; given data is also loaded into Rede.
  std::string ConfigurarInterfaceDeRede(std::string_view dadosConfiguracao = {});
  // On 9000 loads the returned CF-e into CFe.
  std::string TesteFimAFim(std::string_view dadosVenda);
  std::string TrocarCodigoDeAtivacao(std::string_view codigoDeAtivacaoOuEmergencia, int opcao,
                                     std::string_view novoCodigo);
  // On 15000 the device's log, decoded from Base64, is kept in LogExtraido.
  std::string ExtrairLogs();
  const std::string& LogExtraido() const { return fsLogExtraido_; }

  // --- Documents and files -----------------------------------------------
  // Clears `cfe` and fills its identification from Config and signAC.
  void InicializaCFe(cfe::TCFe& cfe);
  // Replaces CFeCanc by the cancellation request of the sale in CFe.
  void CFe2CFeCanc();
  // The folder (ending in a separator) for a document of `cnpj` issued on
  // `data`, under `pasta` (empty: PastaCFeVenda).
  std::string CalcPath(std::string_view pasta, std::string_view cnpj, TDateTime data);
  // The file name of the sale in CFe (or of the cancellation in CFeCanc)
  // under `pasta`; creates the folder.
  std::string CalcCFeNomeArq(std::string_view pasta, std::string_view nome = {},
                             std::string_view extensao = ".xml", std::string_view sufixo = {});
  std::string CalcCFeCancNomeArq(std::string_view pasta, std::string_view nome = {},
                                 std::string_view extensao = ".xml",
                                 std::string_view sufixo = {});

  // Writes one line to the component's log (event, then ArqLOG).
  void DoLog(const std::string& linha);

 private:
  // Takes the command: refuses when not initialised or busy, draws the
  // session number, logs, marks the component busy.
  void IniciaComando(std::string comando_log);
  // Decodes, logs and parses `resposta`, checks the session; returns
  // RespostaComando.
  // `verificar_sessao` false (the call failed) skips the session check.
  std::string FinalizaComando(const std::string& resposta, bool verificar_sessao);
  // Runs `chamada` inside the frame; the frame ends also when it throws.
  std::string ExecutaComando(std::string comando_log, const std::function<std::string()>& chamada);
  void SetAguardandoResposta(bool valor);
  int GerarnumeroSessao();
  std::string DecodificaPaginaDeCodigo(const std::string& resposta) const;
  // The byte string `xml` as UTF-8 XML with its declaration.
  std::string XmlParaUtf8(std::string_view xml) const;
  // Field `indice` of the last answer, decoded from Base64.
  std::string DocumentoBase64(size_t indice) const;
  void DecodificaRetorno6000();
  void DecodificaRetorno7000();
  void VerificarVersaoSAT();
  // Runs `grava`, which names `arquivo` and writes it; logs the file, or
  // logs and swallows a failure.
  void SalvaArquivo(const std::string& arquivo, const std::function<void()>& grava,
                    const std::string& log_prefixo);

  Relogio& relogio_;
  SorteioSessao sorteio_;
  std::mt19937 gerador_;
  // The session numbers drawn last, newest at the back.
  std::deque<int> sessoes_recentes_;

  TFiscSATModelo fsModelo_ = TFiscSATModelo::satNenhum;
  std::string fsNomeDLL_ = "SAT.DLL";
  TFiscSATConfig fsConfig_;
  TFiscSATConfigArquivos fsConfigArquivos_;
  TFiscSATRede fsRede_;
  std::unique_ptr<TFiscSATClass> fsSATClass_;
  bool fsInicializado_ = false;
  int fnumeroSessao_ = 0;
  bool fsAguardandoResposta_ = false;
  std::string fsRespostaComando_;
  TFiscSATResposta fsResposta_;
  TFiscSATStatus fsStatus_;
  cfe::TCFe fsCFe_;
  cfe::TCFeCanc fsCFeCanc_;
  std::string fsPrefixoCFe_ = "CFe";
  std::string fsComandoLog_;
  int fsErrosSessaoCount_ = 0;
  // 0 none, -1 any, otherwise the session being looked up.
  int fsSessaoAVerificar_ = 0;
  std::string fsLogExtraido_;
};

}  // namespace tarvo::sat

#endif  // TARVO_SAT_FISC_SAT_H_
