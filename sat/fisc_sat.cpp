/*
 * Drives a fiscal device's command library through a binding object and wraps each command in one
 * frame. IniciaComando checks that the component is initialised and idle, draws a fresh session
 * number and logs the command. The call then goes to an event hook or to the binding.
 * FinalizaComando re-decodes the answer, parses it into fsResposta_ and checks that it carries the
 * expected session number, retrying through a session lookup when it does not. After the frame,
 * sale and cancellation answers are base64-decoded into the CFe models and optionally saved to
 * folders built by CalcPath. Inicializar must run before any command, and the model can change
 * only while uninitialised.
 */
#include "sat/fisc_sat.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/base64.h"
#include "platform/codepage.h"
#include "platform/erro.h"
#include "sat/mensagens.h"
#include "sat/sat_dinamico.h"
#include "sat/texto.h"

namespace tarvo::sat {

namespace {

constexpr char kDeclaracaoUtf8[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Session numbers are kept within 0..999998.
constexpr int kMaiorSessao = 999998;
// The device confuses a session number used again among its last 100
// commands, and answers a lookup of it with the old command's answer.
constexpr size_t kSessoesLembradas = 100;

constexpr int kRetornoVenda = 6000;
constexpr int kRetornoCancelamento = 7000;
constexpr int kRetornoTesteFimAFim = 9000;
constexpr int kRetornoStatus = 10000;
constexpr int kRetornoSessaoInexistente = 11003;
constexpr int kRetornoLogs = 15000;

// A folder setting: trimmed, without trailing separators.
std::string NormalizaPasta(std::string_view pasta) {
  pasta = Apara(pasta);
  while (!pasta.empty() && (pasta.back() == '\\' || pasta.back() == '/')) pasta.remove_suffix(1);
  return std::string(pasta);
}

// True when the first 50 characters name UTF-8 as the encoding.
bool DeclaraUtf8(std::string_view xml) {
  // Lowercased, so "Encoding='UTF-8'" also counts; "utf-8" must appear after "encoding" and within
  // those 50 characters.
  const std::string inicio = MinusculasAscii(xml.substr(0, 50));
  const size_t encoding = inicio.find("encoding");
  return encoding != std::string::npos && inicio.find("utf-8", encoding) != std::string::npos;
}

bool TemDeclaracao(std::string_view xml) {
  // Any "<?" followed later by "?>" counts, wherever it sits in the text.
  const size_t abre = xml.find("<?");
  return abre != std::string_view::npos && xml.find("?>", abre + 2) != std::string_view::npos;
}

// A document key as a file-name part: characters no file system accepts in
// a name (a separator above all) become "_".
std::string NomeSeguro(std::string_view nome) {
  std::string saida(nome);
  for (char& c : saida) {
    const auto b = static_cast<unsigned char>(c);
    // Control bytes below space are replaced too, e.g. "CFe/12" becomes "CFe_12"; bytes of 128 and
    // above are left as they are.
    if (b < ' ' || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
  }
  return saida;
}

}  // namespace

// --- TFiscSATConfig ----------------------------------------------------------

void TFiscSATConfig::SetEhUTF8(bool valor) {
  // Setting true selects code page 65001; setting false clears the page only when it was 65001, so
  // another code page survives.
  if (valor)
    PaginaDeCodigo = 65001;
  else if (PaginaDeCodigo == 65001)
    PaginaDeCodigo = 0;
}

void TFiscSATConfig::Clear() {
  // Every setting returns to its default except the code page, which is carried across the reset.
  const uint16_t pagina = PaginaDeCodigo;
  *this = TFiscSATConfig{};
  PaginaDeCodigo = pagina;
}

// --- TFiscSATConfigArquivos ----------------------------------------------------

TFiscSATConfigArquivos::TFiscSATConfigArquivos(std::string pasta_programa)
    : pasta_programa_(std::move(pasta_programa)) {}

void TFiscSATConfigArquivos::SetSepararPorMes(bool valor) {
  // Keeps the rule that separating by day implies separating by month: turning months off also
  // turns days off.
  fSepararPorMes_ = valor;
  if (!valor) fSepararPorDia_ = false;
}

void TFiscSATConfigArquivos::SetSepararPorDia(bool valor) {
  // Turning days on also turns months on, since the day folder is created only under the month
  // folder.
  fSepararPorDia_ = valor;
  if (valor) fSepararPorMes_ = true;
}

std::string TFiscSATConfigArquivos::PastaCFeVenda() const {
  // An empty setting means a default subfolder of the program folder; the same holds for the
  // cancellation and send folders.
  return fPastaCFeVenda_.empty() ? JuntaCaminho(pasta_programa_, "Vendas") : fPastaCFeVenda_;
}
void TFiscSATConfigArquivos::SetPastaCFeVenda(std::string_view pasta) {
  fPastaCFeVenda_ = NormalizaPasta(pasta);
}
std::string TFiscSATConfigArquivos::PastaCFeCancelamento() const {
  return fPastaCFeCancelamento_.empty() ? JuntaCaminho(pasta_programa_, "Cancelamentos")
                                        : fPastaCFeCancelamento_;
}
void TFiscSATConfigArquivos::SetPastaCFeCancelamento(std::string_view pasta) {
  fPastaCFeCancelamento_ = NormalizaPasta(pasta);
}
std::string TFiscSATConfigArquivos::PastaEnvio() const {
  return fPastaEnvio_.empty() ? JuntaCaminho(pasta_programa_, "Enviado") : fPastaEnvio_;
}
void TFiscSATConfigArquivos::SetPastaEnvio(std::string_view pasta) {
  fPastaEnvio_ = NormalizaPasta(pasta);
}

void TFiscSATConfigArquivos::Clear() {
  SalvarCFe = false;
  SalvarCFeCanc = false;
  SalvarEnvio = false;
  SepararPorCNPJ = false;
  SepararPorModelo = false;
  fSepararPorMes_ = false;
  fSepararPorDia_ = false;
  PrefixoArqCFe = "AD";
  PrefixoArqCFeCanc = "ADC";
  fPastaCFeVenda_.clear();
  fPastaCFeCancelamento_.clear();
}

// --- TFiscSAT: lifecycle and settings ------------------------------------------

TFiscSAT::TFiscSAT(Relogio& relogio, std::string pasta_programa, SorteioSessao sorteio)
    : relogio_(relogio),
      sorteio_(std::move(sorteio)),
      fsConfigArquivos_(std::move(pasta_programa)),
      fsSATClass_(std::make_unique<TFiscSATClass>(this)) {}

// The binding's destructor unloads the library. Nothing is logged here: the
// owner's log may already be gone.
TFiscSAT::~TFiscSAT() = default;

// Choosing the current model again does nothing; changing it while initialised throws. The old
// binding is destroyed before the new one is made, and every model except satDinamico_stdcall gets
// the base binding.
void TFiscSAT::SetModelo(TFiscSATModelo modelo) {
  if (modelo == fsModelo_) return;
  if (fsInicializado_) throw Erro(kMudarModeloInicializado);
  fsSATClass_.reset();
  if (modelo == TFiscSATModelo::satDinamico_stdcall)
    fsSATClass_ = std::make_unique<TFiscSATDinamico_stdcall>(this);
  else
    fsSATClass_ = std::make_unique<TFiscSATClass>(this);
  fsModelo_ = modelo;
}

void TFiscSAT::SetNomeDLL(std::string_view nome) {
  std::string valor(Apara(nome));
  // An empty name or a folder gets the default file name, e.g. "C:\SAT\" becomes "C:\SAT\SAT.DLL".
  if (valor.empty() || valor.back() == '\\' || valor.back() == '/') valor += "SAT.DLL";
  fsNomeDLL_ = std::move(valor);
}

void TFiscSAT::SetInicializado(bool valor) {
  if (valor)
    Inicializar();
  else
    DesInicializar();
}

// The activation code comes only from the hook; with no hook it is empty. The same holds for
// signAC.
std::string TFiscSAT::codigoDeAtivacao() {
  std::string chave;
  if (OnGetcodigoDeAtivacao) OnGetcodigoDeAtivacao(chave);
  return chave;
}

std::string TFiscSAT::signAC() {
  std::string chave;
  if (OnGetsignAC) OnGetsignAC(chave);
  return chave;
}

// Order matters: VerificarVersaoSAT runs a full command, so fsInicializado_ must already be true
// and the busy flag cleared. The generator is seeded only when no draw function was injected.
void TFiscSAT::Inicializar() {
  if (fsInicializado_) return;
  if (fsModelo_ == TFiscSATModelo::satNenhum) throw Erro(kModeloNaoDefinido);
  try {
    fsSATClass_->Inicializar();
  } catch (...) {
    // Nothing stays half-loaded: a later attempt starts from scratch.
    fsSATClass_->UnloadDLL();
    throw;
  }
  if (!sorteio_) gerador_.seed(std::random_device{}());
  DoLog(kLogInicializado);
  fsInicializado_ = true;
  fsAguardandoResposta_ = false;
  fsPrefixoCFe_ = "CFe";
  // The device is asked for its layout version only when the settings carry no positive version.
  if (fsConfig_.infCFe_versaoDadosEnt <= 0) VerificarVersaoSAT();
}

// Status, last answer and network data are cleared so nothing from the old session is read
// afterwards.
void TFiscSAT::DesInicializar() {
  if (!fsInicializado_) return;
  fsSATClass_->DesInicializar();
  DoLog(kLogDesInicializado);
  fsInicializado_ = false;
  fsStatus_.Clear();
  fsResposta_.Clear();
  fsRede_.Clear();
}

// Throws unless the status answer has code 10000. The version must parse as a whole positive
// number after commas become dots, e.g. "0,07" gives 0.07, while "0,07a" or "0" throws with the
// raw text attached.
void TFiscSAT::VerificarVersaoSAT() {
  ConsultarStatusOperacional();
  if (fsResposta_.codigoDeRetorno() != kRetornoStatus) throw Erro(kErroVersaoStatus);
  std::string versao(Apara(fsStatus_.VER_LAYOUT));
  for (char& c : versao)
    if (c == ',') c = '.';
  double valor = 0;
  const auto [fim, erro] = std::from_chars(versao.data(), versao.data() + versao.size(), valor);
  if (erro != std::errc() || fim != versao.data() + versao.size() || !(valor > 0))
    throw Erro(kErroVersaoLeitura, fsStatus_.VER_LAYOUT);
  fsConfig_.infCFe_versaoDadosEnt = valor;
}

// --- Log -----------------------------------------------------------------------

void TFiscSAT::DoLog(const std::string& linha) {
  // A hook can take the line by setting tratado; otherwise the line goes to ArqLOG with a
  // millisecond timestamp, converted to ANSI. With no hook and no file name the line is dropped.
  bool tratado = false;
  if (OnGravarLog) OnGravarLog(linha, tratado);
  if (tratado || ArqLOG.empty()) return;
  const std::string texto =
      FormatDateTime("dd/mm/yy hh:nn:ss:zzz", relogio_.Agora()) + " - " + linha + "\r\n";
  // A log file that cannot be written (ArqLOG naming a folder, say) is
  // ignored: the component's log is a convenience, never a reason to fail.
  AcrescentaArquivo(ArqLOG, Utf8ParaAnsi(texto));
}

// --- Command frame ---------------------------------------------------------------

int TFiscSAT::GerarnumeroSessao() {
  // Draws a number and folds it into 0..999998, negative ones included: -5 becomes ((-5 % 999999)
  // + 999999) % 999999 = 999994. A number among the last 100 is drawn again; after 1001 draws the
  // code walks forward to the next free one. With only 100 numbers remembered out of 999999, that
  // walk always ends.
  auto recente = [&](int n) {
    for (int s : sessoes_recentes_)
      if (s == n) return true;
    return false;
  };
  int numero = 0;
  for (int tentativa = 0;; ++tentativa) {
    numero = sorteio_ ? sorteio_() : std::uniform_int_distribution<int>(0, kMaiorSessao)(gerador_);
    numero = ((numero % (kMaiorSessao + 1)) + (kMaiorSessao + 1)) % (kMaiorSessao + 1);
    if (!recente(numero)) break;
    if (tentativa >= 1000) {
      // A source that keeps repeating itself: take the next free number.
      while (recente(numero)) numero = (numero + 1) % (kMaiorSessao + 1);
      break;
    }
  }
  // The hook may replace the number, and the replaced value is the one remembered and used.
  if (OnGetNumeroSessao) OnGetNumeroSessao(numero);
  sessoes_recentes_.push_back(numero);
  // Only the most recent 100 numbers are kept, oldest dropped first.
  if (sessoes_recentes_.size() > kSessoesLembradas) sessoes_recentes_.pop_front();
  return numero;
}

// The hook fires on every assignment, including one that does not change the value.
void TFiscSAT::SetAguardandoResposta(bool valor) {
  fsAguardandoResposta_ = valor;
  if (OnAguardandoRespostaChange) OnAguardandoRespostaChange();
}

void TFiscSAT::IniciaComando(std::string comando_log) {
  if (!fsInicializado_) throw Erro(kNaoInicializado);
  // A command started while another waits for its answer throws, naming the pending session
  // number.
  if (fsAguardandoResposta_) throw Erro(fmt::format(kOcupado, fnumeroSessao_));
  // Reset for every command; a command's call may then set it: a positive value names a session
  // being looked up, and -1 accepts any session number in the answer.
  fsSessaoAVerificar_ = 0;
  fnumeroSessao_ = GerarnumeroSessao();
  fsRespostaComando_.clear();
  fsComandoLog_ = std::move(comando_log);
  std::string linha = fmt::format("NumeroSessao: {}", fnumeroSessao_);
  if (!fsComandoLog_.empty()) linha += " - Comando: " + fsComandoLog_;
  DoLog(linha);
  SetAguardandoResposta(true);
}

std::string TFiscSAT::DecodificaPaginaDeCodigo(const std::string& resposta) const {
  if (fsConfig_.PaginaDeCodigo == 0) return resposta;
  // The binding read the library's bytes as Windows-1252; these are those
  // bytes again.
  const std::string bytes = Utf8ParaAnsi(resposta);
  // Only with code page 65001 and bytes that are valid UTF-8 is the answer rebuilt; any other
  // page, or invalid bytes, leave it unchanged.
  if (fsConfig_.PaginaDeCodigo == 65001 && Utf8Valido(bytes))
    return AnsiParaUtf8(Utf8ParaAnsi(bytes));
  // Not UTF-8 after all, or another code page: the bytes are taken as they
  // came rather than lost.
  return resposta;
}

std::string TFiscSAT::FinalizaComando(const std::string& resposta, bool verificar_sessao) {
  fsRespostaComando_ = DecodificaPaginaDeCodigo(resposta);
  fsComandoLog_.clear();
  // The busy flag is cleared before the session check, because that check may start a nested
  // ConsultarNumeroSessao command, which IniciaComando would otherwise reject as busy.
  SetAguardandoResposta(false);
  std::string linha = fmt::format("NumeroSessao: {}", fnumeroSessao_);
  if (!fsRespostaComando_.empty()) linha += " - Resposta:" + fsRespostaComando_;
  DoLog(linha);
  fsResposta_.SetRetornoStr(fsRespostaComando_);
  if (!verificar_sessao) return fsRespostaComando_;

  // A mismatch is accepted when the answer carries the looked-up session, or when that session is
  // -1. Otherwise, with validation on, the code looks up the session again. E.g. with
  // NumeroTentativasValidarSessao 2, the first and second mismatches each trigger a lookup, and
  // the third throws and resets the count. With validation off, the mismatch is only logged.
  const int sessao_resposta = fsResposta_.numeroSessao();
  if (sessao_resposta != fnumeroSessao_) {
    if (fsSessaoAVerificar_ >= 0 && sessao_resposta != fsSessaoAVerificar_) {
      const std::string erro = fmt::format(kSessaoDiferente, sessao_resposta, fnumeroSessao_);
      DoLog("   " + erro);
      if (ValidarNumeroSessaoResposta) {
        ++fsErrosSessaoCount_;
        if (fsErrosSessaoCount_ > NumeroTentativasValidarSessao) {
          fsErrosSessaoCount_ = 0;
          throw Erro(erro, fsRespostaComando_);
        }
        const int sessao = fsSessaoAVerificar_ != 0 ? fsSessaoAVerificar_ : fnumeroSessao_;
        DoLog(fmt::format(kConsultandoSessao, sessao, fsErrosSessaoCount_));
        // The nested lookup leaves its own answer in fsResposta_, so the outer command decodes the
        // looked-up session's answer.
        return ConsultarNumeroSessao(sessao);
      }
    } else if (fsSessaoAVerificar_ > 0) {
      DoLog(fmt::format(kSessaoRecuperada, fsSessaoAVerificar_));
    }
  } else if (fsResposta_.codigoDeRetorno() == kRetornoSessaoInexistente &&
             fsSessaoAVerificar_ > 0 && fsErrosSessaoCount_ > 0) {
    fsErrosSessaoCount_ = 0;
    throw Erro(fmt::format(kSessaoNaoRespondida, fsSessaoAVerificar_), fsRespostaComando_);
  }
  // Any accepted answer clears the mismatch count, so retries are counted per command.
  fsErrosSessaoCount_ = 0;
  // The SEFAZ hook is called only when the answer carries a code above 0 or a message.
  if (OnMensagemSEFAZ && (fsResposta_.codigoSEFAZ() > 0 || !fsResposta_.mensagemSEFAZ().empty()))
    OnMensagemSEFAZ(fsResposta_.codigoSEFAZ(), fsResposta_.mensagemSEFAZ());
  return fsRespostaComando_;
}

std::string TFiscSAT::ExecutaComando(std::string comando_log,
                                     const std::function<std::string()>& chamada) {
  // The work runs only after IniciaComando succeeds, so a component that is uninitialised or busy
  // throws before any call is made.
  IniciaComando(std::move(comando_log));
  std::string resposta;
  try {
    resposta = chamada();
  } catch (...) {
    // The frame ends whatever happened, so the component is never left busy;
    // the call's own error is the one the caller sees.
    try {
      FinalizaComando(std::string(), false);
    } catch (...) {
    }
    throw;
  }
  // Only a normal return has its session number checked; the error path finishes the frame without
  // that check.
  return FinalizaComando(resposta, true);
}

// --- Documents -------------------------------------------------------------------

std::string TFiscSAT::XmlParaUtf8(std::string_view xml) const {
  // Four cases: declared UTF-8 and valid is kept as is; declared UTF-8 but invalid is converted
  // from ANSI. Any other declaration is dropped and the body converted, e.g. an ISO-8859-1
  // declaration followed by "<CFe>…" becomes the UTF-8 declaration followed by the converted body.
  // Text with no declaration is converted and given one.
  if (DeclaraUtf8(xml)) {
    // Declared UTF-8 but holding Windows-1252 bytes (accented text taken
    // from the store's tables): the device would reject it, so convert.
    return Utf8Valido(xml) ? std::string(xml) : AnsiParaUtf8(xml);
  }
  // A declaration of another encoding goes: two declarations would make the
  // document unreadable to the device.
  if (xml.substr(0, 5) == "<?xml") {
    const size_t fim = xml.find("?>");
    if (fim != std::string_view::npos) xml = Apara(xml.substr(fim + 2));
  }
  return kDeclaracaoUtf8 + AnsiParaUtf8(xml);
}

std::string TFiscSAT::DocumentoBase64(size_t indice) const {
  // The index counts the fields of the split answer. A missing or blank field, or invalid base64,
  // throws with the raw answer attached.
  const std::vector<std::string>& campos = fsResposta_.RetornoLst();
  if (indice >= campos.size() || Apara(campos[indice]).empty())
    throw Erro(fmt::format(kRespostaSemDocumento, indice), fsRespostaComando_);
  std::string documento;
  if (!DecodificaBase64(campos[indice], documento))
    throw Erro(fmt::format(kDocumentoBase64Invalido, indice), fsRespostaComando_);
  return documento;
}

namespace {

// A fresh model with the generation options of `modelo`.
cfe::TCFe ModeloVazio(const cfe::TCFe& modelo) {
  // Only the generation options are copied, so a reloaded document keeps the caller's formatting
  // choices while every data field starts empty.
  cfe::TCFe novo;
  novo.IdentarXML = modelo.IdentarXML;
  novo.RetirarAcentos = modelo.RetirarAcentos;
  novo.RetirarEspacos = modelo.RetirarEspacos;
  novo.TamanhoIdentacao = modelo.TamanhoIdentacao;
  novo.AjustarTagNro = modelo.AjustarTagNro;
  return novo;
}

cfe::TCFeCanc ModeloVazio(const cfe::TCFeCanc& modelo) {
  cfe::TCFeCanc novo;
  novo.IdentarXML = modelo.IdentarXML;
  novo.RetirarAcentos = modelo.RetirarAcentos;
  novo.RetirarEspacos = modelo.RetirarEspacos;
  novo.TamanhoIdentacao = modelo.TamanhoIdentacao;
  return novo;
}

// Reads `xml` into a fresh model and replaces `modelo` only when the
// document reads and, when `exige_chave`, carries its access key: a failing
// answer leaves the model as it was, and a text that is no authorised
// document can never leave the previous document's key in place.
template <typename Modelo>
void CarregaDocumento(Modelo& modelo, const std::string& xml, bool exige_chave) {
  Modelo novo = ModeloVazio(modelo);
  try {
    novo.SetXMLString(xml);
  } catch (const std::exception& e) {
    throw Erro(fmt::format(kDocumentoIlegivel, e.what()), xml);
  }
  if (exige_chave && Apara(novo.infCFe.ID).empty())
    throw Erro(fmt::format(kDocumentoIlegivel, "chave de acesso ausente"), xml);
  modelo = std::move(novo);
}

}  // namespace

// Only std::exception is caught here. The file name logged is the one the writer had set by then,
// and is empty if it failed before choosing one.
void TFiscSAT::SalvaArquivo(const std::string& arquivo, const std::function<void()>& grava,
                            const std::string& log_prefixo) {
  // The document has been issued and is in the model: a failure to keep its
  // file copy is logged, never turned into a failed command.
  try {
    grava();
    DoLog(log_prefixo + arquivo);
  } catch (const std::exception& e) {
    DoLog(fmt::format(kErroGravarArquivo, arquivo) + " - " + e.what());
  }
}

void TFiscSAT::DecodificaRetorno6000() {
  // A sale answer (6000) carries the authorised document in field 6; a declaration is added when
  // missing. The model is replaced only if the document reads and has an access key, and is then
  // saved if SalvarCFe is set.
  if (fsResposta_.codigoDeRetorno() != kRetornoVenda) return;
  std::string xml = DocumentoBase64(6);
  if (!TemDeclaracao(xml)) xml = kDeclaracaoUtf8 + xml;
  CarregaDocumento(fsCFe_, xml, true);
  if (fsConfigArquivos_.SalvarCFe) {
    std::string arquivo;
    SalvaArquivo(
        arquivo,
        [&] {
          arquivo = CalcCFeNomeArq(fsConfigArquivos_.PastaCFeVenda());
          fsCFe_.SaveToFile(arquivo);
        },
        "  Gravando XML Venda recebido: ");
  }
}

// Same as for sales with code 7000 and field 6, but no declaration is added before reading.
void TFiscSAT::DecodificaRetorno7000() {
  if (fsResposta_.codigoDeRetorno() != kRetornoCancelamento) return;
  CarregaDocumento(fsCFeCanc_, DocumentoBase64(6), true);
  if (fsConfigArquivos_.SalvarCFeCanc) {
    std::string arquivo;
    SalvaArquivo(
        arquivo,
        [&] {
          arquivo = CalcCFeCancNomeArq(fsConfigArquivos_.PastaCFeCancelamento());
          fsCFeCanc_.SaveToFile(arquivo);
        },
        "  Gravando XML Cancelamento recebido: ");
  }
}

// Builds nested folders in a fixed order: CNPJ digits, model prefix, year, month, day. E.g. folder
// "C:\V", CNPJ "12.345.678/0001-00", by model and by day without year gives C:\V → 12345678000100
// → CFe → yyyymm → dd. An empty CNPJ falls back to the issuer's CNPJ and is skipped if still
// empty. An empty date means now. The hook may rewrite the path last.
std::string TFiscSAT::CalcPath(std::string_view pasta, std::string_view cnpj, TDateTime data) {
  std::string caminho = pasta.empty() ? fsConfigArquivos_.PastaCFeVenda() : std::string(pasta);
  if (fsConfigArquivos_.SepararPorCNPJ) {
    std::string digitos = SoDigitos(cnpj);
    if (digitos.empty()) digitos = SoDigitos(fsConfig_.emit_CNPJ);
    if (!digitos.empty()) caminho = JuntaCaminho(caminho, digitos);
  }
  if (fsConfigArquivos_.SepararPorModelo) caminho = JuntaCaminho(caminho, fsPrefixoCFe_);
  const bool por_data = fsConfigArquivos_.SepararPorAno || fsConfigArquivos_.SepararPorMes() ||
                        fsConfigArquivos_.SepararPorDia();
  if (por_data) {
    if (data.Vazia()) data = relogio_.Agora();
    if (fsConfigArquivos_.SepararPorAno) caminho = JuntaCaminho(caminho, FormatDateTime("yyyy", data));
    if (fsConfigArquivos_.SepararPorMes()) {
      caminho = JuntaCaminho(
          caminho, FormatDateTime(fsConfigArquivos_.SepararPorAno ? "mm" : "yyyymm", data));
      if (fsConfigArquivos_.SepararPorDia()) caminho = JuntaCaminho(caminho, FormatDateTime("dd", data));
    }
  }
  if (OnCalcPath) OnCalcPath(caminho, std::string(cnpj), data);
  return IncluiSeparador(caminho);
}

std::string TFiscSAT::CalcCFeNomeArq(std::string_view pasta, std::string_view nome,
                                     std::string_view extensao, std::string_view sufixo) {
  // The folder is created before the name is returned, so callers can write to it at once.
  const std::string caminho = CalcPath(pasta, fsCFe_.Emit.CNPJ, fsCFe_.ide.dEmi());
  CriaPasta(caminho);
  const std::string arquivo =
      nome.empty() ? fsConfigArquivos_.PrefixoArqCFe + NomeSeguro(fsCFe_.infCFe.ID) : std::string(nome);
  return caminho + arquivo + std::string(sufixo) + std::string(extensao);
}

std::string TFiscSAT::CalcCFeCancNomeArq(std::string_view pasta, std::string_view nome,
                                         std::string_view extensao, std::string_view sufixo) {
  const std::string caminho = CalcPath(pasta, fsCFeCanc_.Emit.CNPJ, fsCFeCanc_.ide.dEmi());
  CriaPasta(caminho);
  std::string arquivo(nome);
  if (arquivo.empty()) {
    // A model without an ID is named after the digits of the key it cancels.
    std::string id = fsCFeCanc_.infCFe.ID;
    if (id.empty()) id = SoDigitos(fsCFeCanc_.infCFe.chCanc);
    arquivo = fsConfigArquivos_.PrefixoArqCFeCanc + NomeSeguro(id);
  }
  return caminho + arquivo + std::string(sufixo) + std::string(extensao);
}

// --- Commands --------------------------------------------------------------------

std::string TFiscSAT::EnviarDadosVenda(std::string_view dadosVenda) {
  const std::string dados(Apara(dadosVenda));
  std::string comando = "EnviarDadosVenda( " + AnsiParaUtf8(dados) + " )";
  // The command text is built first, but a blank sale throws before any frame starts, so no
  // session number is drawn.
  if (dados.empty()) throw Erro(fmt::format(kParametroNaoInformado, "dadosVenda"));
  const std::string xml = XmlParaUtf8(dados);
  ExecutaComando(std::move(comando), [&] {
    // The copy is written inside the frame so its name can carry this command's session number,
    // zero-padded: session 42 gives "-000042-env.xml".
    if (fsConfigArquivos_.SalvarEnvio) {
      std::string arquivo;
      SalvaArquivo(
          arquivo,
          [&] {
            const std::string pasta = CalcPath(fsConfigArquivos_.PastaEnvio(), fsConfig_.emit_CNPJ,
                                               TDateTime());
            CriaPasta(pasta);
            arquivo = pasta + fsConfigArquivos_.PrefixoArqCFe +
                      FormatDateTime("yyyymmddhhnnss", relogio_.Agora()) +
                      fmt::format("-{:06d}-env.xml", fnumeroSessao_);
            GravaArquivo(arquivo, xml);
          },
          "  Gravando XML Venda enviado: ");
    }
    DoLog("  Inicio do Envio");
    const TDateTime inicio = relogio_.Agora();
    std::string resposta;
    if (OnEnviarDadosVenda) OnEnviarDadosVenda(xml, resposta);
    // A hook answer that is not empty replaces the library call; an empty one falls through to the
    // binding.
    if (resposta.empty()) resposta = fsSATClass_->EnviarDadosVenda(xml);
    // The clock's values count days, so the difference times 86400 gives seconds, e.g. 0.0001 days
    // gives 8.640 seconds.
    const double segundos = (relogio_.Agora().valor - inicio.valor) * 86400.0;
    DoLog(fmt::format("  Tempo de Processamento: {:.3f} segundos", segundos));
    return resposta;
  });
  DecodificaRetorno6000();
  return fsRespostaComando_;
}

std::string TFiscSAT::CancelarUltimaVenda(std::string_view chave,
                                          std::string_view dadosCancelamento) {
  std::string comando = "CancelarUltimaVenda( " + AnsiParaUtf8(chave) + ", " +
                        AnsiParaUtf8(dadosCancelamento) + " )";
  const std::string chave_aparada(Apara(chave));
  if (chave_aparada.empty()) throw Erro(fmt::format(kParametroNaoInformado, "chave"));
  const std::string dados(Apara(dadosCancelamento));
  if (dados.empty()) throw Erro(fmt::format(kParametroNaoInformado, "dadosCancelamento"));
  const std::string xml = XmlParaUtf8(dados);
  // Unlike a sale, this copy is written before the frame, and its name comes from the cancellation
  // model as it stands at that point.
  if (fsConfigArquivos_.SalvarEnvio) {
    std::string arquivo;
    SalvaArquivo(
        arquivo,
        [&] {
          arquivo = CalcCFeCancNomeArq(fsConfigArquivos_.PastaEnvio(), {}, ".xml", "-env");
          GravaArquivo(arquivo, xml);
        },
        "  Gravando XML Cancelamento enviado: ");
  }
  ExecutaComando(std::move(comando), [&] {
    std::string resposta;
    if (OnCancelarUltimaVenda) OnCancelarUltimaVenda(xml, resposta);
    if (resposta.empty()) resposta = fsSATClass_->CancelarUltimaVenda(chave_aparada, xml);
    return resposta;
  });
  DecodificaRetorno7000();
  return fsRespostaComando_;
}

std::string TFiscSAT::CancelarUltimaVenda() {
  // Builds the cancellation from the last sale model and cancels by the key CFe2CFeCanc derived
  // from it.
  CFe2CFeCanc();
  const std::string dados = fsCFeCanc_.GerarXML(true);
  return CancelarUltimaVenda(fsCFeCanc_.infCFe.chCanc, dados);
}

std::string TFiscSAT::ConsultarNumeroSessao(int cNumeroDeSessao) {
  ExecutaComando(fmt::format("ConsultarNumeroSessao( {} )", cNumeroDeSessao), [&] {
    // Set inside the call because IniciaComando has just reset it to 0; a positive value lets
    // FinalizaComando accept an answer that carries the looked-up session's number.
    fsSessaoAVerificar_ = cNumeroDeSessao;
    std::string resposta;
    if (OnConsultarNumeroSessao) OnConsultarNumeroSessao(std::to_string(cNumeroDeSessao), resposta);
    if (resposta.empty()) resposta = fsSATClass_->ConsultarNumeroSessao(cNumeroDeSessao);
    return resposta;
  });
  // The answer is the looked-up session's own: a sale or a cancellation.
  DecodificaRetorno6000();
  DecodificaRetorno7000();
  return fsRespostaComando_;
}

std::string TFiscSAT::ConsultarStatusOperacional() {
  ExecutaComando("ConsultarStatusOperacional", [&] {
    std::string resposta;
    if (OnConsultaStatusOperacional) OnConsultaStatusOperacional(resposta);
    if (resposta.empty()) resposta = fsSATClass_->ConsultarStatusOperacional();
    return resposta;
  });
  // Status and network data are refreshed only from a status answer (10000); any other code leaves
  // them as they were.
  if (fsResposta_.codigoDeRetorno() == kRetornoStatus) PreencheStatus(fsResposta_, fsStatus_, fsRede_);
  return fsRespostaComando_;
}

std::string TFiscSAT::ConsultarSAT() {
  return ExecutaComando("ConsultarSAT", [&] {
    std::string resposta;
    if (OnConsultarSAT) OnConsultarSAT(resposta);
    if (resposta.empty()) resposta = fsSATClass_->ConsultarSAT();
    return resposta;
  });
}

std::string TFiscSAT::ConsultarUltimaSessaoFiscal() {
  ExecutaComando("ConsultarUltimaSessaoFiscal", [&] {
    // The answer carries the looked-up session's number, not this one's.
    fsSessaoAVerificar_ = -1;
    std::string resposta;
    if (OnConsultarUltimaSessaoFiscal) OnConsultarUltimaSessaoFiscal(resposta);
    if (resposta.empty()) resposta = fsSATClass_->ConsultarUltimaSessaoFiscal();
    return resposta;
  });
  DecodificaRetorno6000();
  DecodificaRetorno7000();
  return fsRespostaComando_;
}

bool TFiscSAT::TemConsultarUltimaSessaoFiscal() const {
  // False while uninitialised, whatever the binding supports.
  return fsInicializado_ && fsSATClass_ && fsSATClass_->TemConsultarUltimaSessaoFiscal();
}

std::string TFiscSAT::AtivarSAT(int subComando, std::string_view CNPJ, int cUF) {
  // The CNPJ is reduced to digits before it is logged and passed to the binding.
  const std::string cnpj = SoDigitos(CNPJ);
  return ExecutaComando(fmt::format("AtivarSAT( {}, {}, {} )", subComando, cnpj, cUF),
                        [&] { return fsSATClass_->AtivarSAT(subComando, cnpj, cUF); });
}

std::string TFiscSAT::AssociarAssinatura(std::string_view CNPJvalue,
                                         std::string_view assinaturaCNPJs) {
  const std::string cnpj = SoDigitos(CNPJvalue);
  const std::string assinatura(assinaturaCNPJs);
  return ExecutaComando(
      fmt::format("AssociarAssinatura( {}, {} )", cnpj, AnsiParaUtf8(assinatura)),
      [&] { return fsSATClass_->AssociarAssinatura(cnpj, assinatura); });
}

std::string TFiscSAT::AtualizarSoftwareSAT() {
  return ExecutaComando("AtualizarSoftwareSAT", [&] { return fsSATClass_->AtualizarSoftwareSAT(); });
}

std::string TFiscSAT::BloquearSAT() {
  return ExecutaComando("BloquearSAT", [&] { return fsSATClass_->BloquearSAT(); });
}

std::string TFiscSAT::DesbloquearSAT() {
  return ExecutaComando("DesbloquearSAT", [&] { return fsSATClass_->DesbloquearSAT(); });
}

std::string TFiscSAT::ComunicarCertificadoICPBRASIL(std::string_view certificado) {
  const std::string dados(certificado);
  return ExecutaComando(
      "ComunicarCertificadoICPBRASIL( " + AnsiParaUtf8(dados) + " )",
      [&] { return fsSATClass_->ComunicarCertificadoICPBRASIL(dados); });
}

std::string TFiscSAT::ConfigurarInterfaceDeRede(std::string_view dadosConfiguracao) {
  std::string dados(Apara(dadosConfiguracao));
  // An empty argument sends the current network model; a given XML is loaded into that model
  // first, so the model always matches what was sent.
  if (dados.empty())
    dados = fsRede_.AsXMLString();
  else
    fsRede_.SetXMLString(dados);
  return ExecutaComando("ConfigurarInterfaceDeRede( " + AnsiParaUtf8(dados) + " )",
                        [&] { return fsSATClass_->ConfigurarInterfaceDeRede(dados); });
}

std::string TFiscSAT::TesteFimAFim(std::string_view dadosVenda) {
  const std::string dados(Apara(dadosVenda));
  std::string comando = "TesteFimAFim( " + AnsiParaUtf8(dados) + " )";
  if (dados.empty()) throw Erro(fmt::format(kParametroNaoInformado, "dadosVenda"));
  const std::string xml = XmlParaUtf8(dados);
  ExecutaComando(std::move(comando), [&] { return fsSATClass_->TesteFimAFim(xml); });
  // A test answer (9000) carries the document in field 5; no access key is required, since a test
  // issues no authorised sale.
  if (fsResposta_.codigoDeRetorno() == kRetornoTesteFimAFim) {
    std::string cfe = DocumentoBase64(5);
    if (!TemDeclaracao(cfe)) cfe = kDeclaracaoUtf8 + cfe;
    CarregaDocumento(fsCFe_, cfe, false);
  }
  return fsRespostaComando_;
}

std::string TFiscSAT::TrocarCodigoDeAtivacao(std::string_view codigoDeAtivacaoOuEmergencia,
                                             int opcao, std::string_view novoCodigo) {
  const std::string codigo(codigoDeAtivacaoOuEmergencia);
  const std::string novo(novoCodigo);
  // Only the option number is logged, never the codes themselves.
  return ExecutaComando(fmt::format("TrocarCodigoDeAtivacao( {} )", opcao), [&] {
    return fsSATClass_->TrocarCodigoDeAtivacao(codigo, opcao, novo);
  });
}

std::string TFiscSAT::ExtrairLogs() {
  ExecutaComando("ExtrairLogs", [&] {
    std::string resposta;
    if (OnExtrairLogs) OnExtrairLogs(resposta);
    if (resposta.empty()) resposta = fsSATClass_->ExtrairLogs();
    return resposta;
  });
  // The size check makes sure field 5 exists; DocumentoBase64 still throws if that field is blank
  // or is not valid base64.
  if (fsResposta_.codigoDeRetorno() == kRetornoLogs && fsResposta_.RetornoLst().size() > 5)
    fsLogExtraido_ = DocumentoBase64(5);
  return fsRespostaComando_;
}

// --- Models from the configuration -------------------------------------------------

void TFiscSAT::InicializaCFe(cfe::TCFe& cfe) {
  // Clears the model and fills its identification and issuer fields from the settings, with model
  // 59 and the configured data version.
  cfe.Clear();
  cfe.ide.CNPJ = fsConfig_.ide_CNPJ;
  cfe.ide.tpAmb = fsConfig_.ide_tpAmb;
  cfe.ide.numeroCaixa = fsConfig_.ide_numeroCaixa;
  cfe.ide.signAC = AnsiParaUtf8(signAC());
  cfe.ide.modelo = 59;
  cfe.Emit.CNPJ = fsConfig_.emit_CNPJ;
  cfe.Emit.IE = fsConfig_.emit_IE;
  cfe.Emit.IM = fsConfig_.emit_IM;
  cfe.Emit.cRegTrib = fsConfig_.emit_cRegTrib;
  cfe.Emit.cRegTribISSQN = fsConfig_.emit_cRegTribISSQN;
  cfe.Emit.indRatISSQN = fsConfig_.emit_indRatISSQN;
  cfe.infCFe.versaoDadosEnt =
      cfe::Currency::FromDouble(fsConfig_.infCFe_versaoDadosEnt);
}

void TFiscSAT::CFe2CFeCanc() {
  fsCFeCanc_.Clear();
  fsCFeCanc_.infCFe.versao = fsCFe_.infCFe.versao.ToDouble();
  // The key to cancel is the prefix set by Inicializar ("CFe") followed by the sale's ID, so the
  // model must hold an issued sale before this runs.
  fsCFeCanc_.infCFe.chCanc = fsPrefixoCFe_ + fsCFe_.infCFe.ID;
  fsCFeCanc_.infCFe.SetdEmi(fsCFe_.ide.dEmi());
  fsCFeCanc_.infCFe.SethEmi(fsCFe_.ide.hEmi());
  fsCFeCanc_.ide.CNPJ = fsCFe_.ide.CNPJ;
  fsCFeCanc_.ide.signAC = fsCFe_.ide.signAC;
  fsCFeCanc_.ide.numeroCaixa = fsCFe_.ide.numeroCaixa;
  fsCFeCanc_.Dest.CNPJCPF = fsCFe_.Dest.CNPJCPF;
}

}  // namespace tarvo::sat
