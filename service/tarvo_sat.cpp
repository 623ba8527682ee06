/*
 * Runs the service. The constructor reads the timer periods from the INI file, builds the flows
 * around the one shared EstadoServico and gives the device component its load-time settings and
 * event handlers. ServiceStart arms the start-up timer. Its tick loads the configuration, connects
 * to the store, checks the schema, reads the store's data, configures the device, queries its
 * status and finally enables the queue timer, whose ticks hand the work to the dispatcher. Every
 * timer callback goes through Protegido. The store connection is replaced each time the
 * configuration is reloaded.
 */
#include "service/tarvo_sat.h"

#include <charconv>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/codepage.h"
#include "platform/erro.h"
#include "storage/dialeto.h"
#include "storage/estrutura.h"

namespace tarvo::service {

namespace {

constexpr char kSemConexao[] = "Conexão com o banco de dados não configurada";
// The journal of write-backs, in the root folder.
constexpr char kArquivoDiario[] = "TarvoSat.pendente.json";

// The INI file of `home`: nullopt when it does not exist; a file that exists
// but cannot be read is reported through `erro` and counts as missing.
std::optional<ArquivoIni> LeIni(const std::string& home, std::string* erro) {
  // Plain concatenation relies on home ending in a separator, which the constructor guarantees.
  const std::string arquivo = home + kArquivoIni;
  if (!ArquivoExiste(arquivo)) return std::nullopt;
  try {
    return ArquivoIni::DoArquivo(arquivo);
  } catch (const std::exception& e) {
    if (erro != nullptr) *erro = e.what();
    return std::nullopt;
  }
}

Configuracao ConfiguracaoInicial(const std::string& home) {
  const std::optional<ArquivoIni> ini = LeIni(home, nullptr);
  // No error pointer is passed, so an unreadable INI file is silent at construction;
  // CarregaConfiguracao logs it at start-up.
  return LeConfiguracao(ini ? &*ini : nullptr, home);
}

}  // namespace

int TextoParaInteiro(std::string_view texto) {
  std::string_view s = texto;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // from_chars does not take a leading '+', so it is stripped here. For example, "  +42 " becomes
  // "42", which gives 42. The error message shows the original text.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int valor = 0;
  const char* fim = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), fim, valor);
  if (s.empty() || ec != std::errc() || ptr != fim) {
    throw Erro(fmt::format("'{}' não é um valor inteiro válido", texto));
  }
  return valor;
}

// Members are initialized in the order they are declared in the header. That order puts home_
// before cfg_, cfg_ before diario_ and the timers, and estado_ before the flows that keep
// references to it. Reordering the members would give them values that are not yet built.
TTarvoSat::TTarvoSat(asio::io_context& io, Relogio& relogio, LogServico& log,
                     sat::TFiscSAT& nfSat, FabricaBanco fabrica, std::string home,
                     EventosSistema* eventos)
    : relogio_(relogio),
      log_(log),
      nfSat_(nfSat),
      fabrica_(std::move(fabrica)),
      home_(IncluiSeparador(std::move(home))),
      cfg_(ConfiguracaoInicial(home_)),
      diario_(JuntaCaminho(cfg_.raiz, kArquivoDiario)),
      status_(*this, nfSat_, log_, relogio_, estado_),
      venda_(*this, nfSat_, log_, relogio_, status_, estado_),
      cancelamento_(nfSat_, log_, status_, venda_, estado_),
      despachante_(*this, nfSat_, log_, relogio_, estado_, status_, venda_, cancelamento_,
                   diario_, cfg_.raiz),
      tmInicia_(io, cfg_.tempos.inicio, false, [this] { Protegido([this] { tmIniciaTimer(); }); }),
      tmSat_(io, cfg_.tempos.fila, false, [this] { Protegido([this] { tmSatTimer(); }); }),
      tmStatus_(io, cfg_.tempos.status, true, [this] { Protegido([this] { tmStatusTimer(); }); }),
      eventos_(eventos) {
  // Load-time settings of the component; start-up replaces some of them.
  // It keeps no log file of its own: its lines reach the service log
  // through nfSatGravarLog when "Gravalog" is on.
  nfSat_.ArqLOG.clear();
  sat::TFiscSATConfig& c = nfSat_.Config();
  // These values hold until ConfiguraDispositivo overwrites them at start-up with the store's
  // values and version 0.07.
  c.infCFe_versaoDadosEnt = 0.05;
  c.ide_numeroCaixa = 0;
  c.ide_tpAmb = cfe::TfiscTipoAmbiente::taHomologacao;
  c.emit_cRegTrib = cfe::TfiscRegTrib::RTSimplesNacional;
  c.emit_cRegTribISSQN = cfe::TfiscRegTribISSQN::RTISSMicroempresaMunicipal;
  c.emit_indRatISSQN = cfe::TfiscindRatISSQN::irSim;
  // 65001 is the UTF-8 code page.
  c.PaginaDeCodigo = 65001;
  c.XmlSignLib = sat::TFiscSATXmlSignLib::xsNone;
  sat::TFiscSATConfigArquivos& a = nfSat_.ConfigArquivos();
  a.SalvarCFe = true;
  a.SalvarCFeCanc = true;
  a.SepararPorModelo = true;
  a.SepararPorAno = true;
  a.SetSepararPorMes(true);
  a.PrefixoArqCFe = "CFe-";
  a.PrefixoArqCFeCanc = "CancCFe-";
  // Every handler captures `this`, so the component calls back into this object.
  ConectaEventos();
}

void TTarvoSat::ConectaEventos() {
  nfSat_.OnGravarLog = [this](const std::string& linha, bool& tratado) {
    nfSatGravarLog(linha, tratado);
  };
  nfSat_.OnGetcodigoDeAtivacao = [this](std::string& chave) { nfSatGetcodigoDeAtivacao(chave); };
  nfSat_.OnGetsignAC = [this](std::string& chave) { nfSatGetsignAC(chave); };
  nfSat_.OnGetNumeroSessao = [this](int& numero) { nfSatGetNumeroSessao(numero); };
  nfSat_.OnConsultaStatusOperacional = [this](std::string& retorno) {
    nfSatConsultaStatusOperacional(retorno);
  };
  nfSat_.OnMensagemSEFAZ = [this](int codigo, const std::string& mensagem) {
    nfSatMensagemSEFAZ(codigo, mensagem);
  };
}

void TTarvoSat::Protegido(const std::function<void()>& acao) noexcept {
  try {
    acao();
  } catch (const std::exception& e) {
    // Only the message is logged; the timer's event loop never sees the exception.
    GravaLog(e.what());
  } catch (...) {
    GravaLog("Erro desconhecido");
  }
}

void TTarvoSat::ServiceStart() {
  GravaLog("Iniciando Servico!");
  GravaLog(fmt::format("Versão: {}", kVersaoServico));
  if (eventos_) eventos_->Informacao(fmt::format("Serviço TarvoSat iniciado (versão {})", kVersaoServico));
  // The start-up work runs later on the timer, so ServiceStart returns at once. StatusPendente
  // asks for a first status query with write-back.
  tmInicia_.Habilita();
  estado_.StatusPendente = true;
}

void TTarvoSat::ServiceStop() {
  if (banco_) banco_->Fechar();
  if (eventos_) eventos_->Informacao("Serviço TarvoSat parado");
}

void TTarvoSat::VerificaBloqueio(const std::string& texto) {
  // Nothing is reported for an empty or unchanged text. The first "DESBLOQUEADO" is stored
  // silently, a change to "BLOQUEIO_SEFAZ" raises a fault, and a later "DESBLOQUEADO" reports the
  // unlock.
  if (texto.empty() || texto == bloqueio_) return;
  const bool bloqueado = texto != "DESBLOQUEADO";
  if (eventos_) {
    if (bloqueado) {
      eventos_->Falha("SAT bloqueado (" + texto + "): nenhum cupom é emitido até o desbloqueio");
    } else if (!bloqueio_.empty()) {
      eventos_->Informacao("SAT desbloqueado");
    }
  }
  // Stored even without an event sink, so change detection keeps working.
  bloqueio_ = texto;
}

void TTarvoSat::tmStatusTimer() { estado_.StatusPendente = true; }

void TTarvoSat::tmSatTimer() {
  // The guard's destructor enables the timer again, even when the dispatcher throws and Protegido
  // catches the error.
  tmSat_.Desabilita();
  // However the tick ends, the queue goes on.
  struct Reabilita {
    Temporizador& tm;
    ~Reabilita() { tm.Habilita(); }
  } reabilita{tmSat_};
  despachante_.tmSatTimer();
  // Checked after every tick, using the status text the flows keep.
  VerificaBloqueio(estado_.status.SatStatus);
}

void TTarvoSat::tmIniciaTimer() {
  // The timer is enabled again only on a connection failure, so a successful start-up runs once.
  tmInicia_.Desabilita();
  // The configuration is reloaded on each attempt, so INI edits take effect on the next retry.
  CarregaConfiguracao();
  std::string erro_banco;
  if (!ConectaBanco(&erro_banco)) {
    // Told once: the retries every start-up period would flood the event log.
    if (eventos_ && !banco_falhou_) {
      eventos_->Falha("Banco de dados da loja inacessível na partida; nova tentativa a cada " +
                      std::to_string(cfg_.tempos.inicio / 1000) + " s: " + erro_banco);
    }
    banco_falhou_ = true;
    // The period is set again because CarregaConfiguracao may have changed cfg_.tempos.inicio.
    tmInicia_.DefineIntervalo(cfg_.tempos.inicio);
    tmInicia_.Habilita();
    return;
  }
  if (eventos_ && banco_falhou_) eventos_->Informacao("Banco de dados da loja conectado");
  banco_falhou_ = false;

  GravaLog("Verificando estrutura...");
  VerificaEstrutura();

  try {
    // An error in the store's data is logged, and start-up goes on with the values already held.
    LeDadosLoja();
  } catch (const std::exception& e) {
    GravaLog(e.what());
  }

  ConfiguraPasta();

  try {
    ConfiguraDispositivo();
  } catch (const std::exception& e) {
    GravaLog(e.what());
    if (eventos_) {
      eventos_->Falha("Biblioteca do SAT não carregada (" + nfSat_.NomeDLL() +
                      "); nenhum cupom será emitido: " + e.what());
    }
  }

  GravaLog("Verificando Status...");
  std::string resposta;
  try {
    resposta = nfSat_.ConsultarStatusOperacional();
  } catch (const std::exception& e) {
    GravaLog(e.what());
  }
  // Logs an empty line when the query threw.
  GravaLog(resposta);
  // Only a successful answer updates the lock state.
  if (nfSat_.Resposta().codigoDeRetorno() == 10000) {
    VerificaBloqueio(TextoEstadoOperacao(nfSat_.Status().ESTADO_OPERACAO));
  }

  // Both periods come from the configuration just loaded.
  venda_.DefineIntervaloEspera(cfg_.tempos.processamento);
  tmSat_.DefineIntervalo(cfg_.tempos.fila);
  tmSat_.Habilita();
}

// Reads the first row of nfe_sat_cfg and of loja; a value is assigned as soon
// as it is read, so an error leaves the later ones as they were.
void TTarvoSat::LeDadosLoja() {
  if (!banco_) throw Erro(kSemConexao);
  // Both queries run before either is checked, so a failing loja query stops before any value
  // changes.
  const auto config = banco_->Consultar("select * from nfe_sat_cfg");
  const auto loja = banco_->Consultar("select cnpj, uf, ie, cod_uf from loja");
  if (config->Eof()) throw Erro("Nenhum registro em nfe_sat_cfg");
  // The two values from nfe_sat_cfg are set before the loja check, so an empty loja table leaves
  // them new and the rest unchanged.
  estado_.NumeroCaixa = static_cast<int>(config->ComoInteiro("Numero_Caixa"));
  estado_.CodigoAtivacao = config->ComoTexto("codigo_ativacao");
  if (loja->Eof()) throw Erro("Nenhum registro em loja");
  // A cod_uf that is not a number throws here and leaves cnpj, ie and the later keys as they were.
  estado_.CodUf = TextoParaInteiro(loja->ComoTexto("cod_uf"));
  estado_.CnpjLoja = loja->ComoTexto("cnpj");
  estado_.IeLoja = loja->ComoTexto("ie");
  estado_.CnpjSoftwareHouse = kCnpjSoftwareHouse;
  estado_.AssinaturaAC = config->ComoTexto("assinatura_ac");
  estado_.ChaveAcessoValidador = config->ComoTexto("Chave_Acesso_Validador");
  estado_.ChaveRequisicao = config->ComoTexto("Chave_Requisicao");
}

void TTarvoSat::ConfiguraDispositivo() {
  GravaLog(std::to_string(estado_.CodUf));
  nfSat_.SetModelo(sat::TFiscSATModelo::satDinamico_stdcall);
  // The default library is used only when nothing set a name earlier.
  if (estado_.NomeDllSat.empty()) estado_.NomeDllSat = BibliotecaSatPadrao();
  nfSat_.SetNomeDLL(estado_.NomeDllSat);
  GravaLog("DLL:" + nfSat_.NomeDLL());
  sat::TFiscSATConfig& c = nfSat_.Config();
  c.ide_numeroCaixa = estado_.NumeroCaixa;
  c.ide_tpAmb = cfe::TfiscTipoAmbiente::taHomologacao;
  c.ide_CNPJ = estado_.CnpjSoftwareHouse;
  c.emit_CNPJ = estado_.CnpjLoja;
  c.emit_IE = estado_.IeLoja;
  c.emit_cRegTrib = cfe::TfiscRegTrib::RTSimplesNacional;
  c.emit_cRegTribISSQN = cfe::TfiscRegTribISSQN::RTISSMicroempresaMunicipal;
  c.emit_indRatISSQN = cfe::TfiscindRatISSQN::irSim;
  c.PaginaDeCodigo = 65001;
  c.SetEhUTF8(true);
  // Replaces the constructor's 0.05.
  c.infCFe_versaoDadosEnt = 0.07;
  nfSat_.SetInicializado(true);
}

void TTarvoSat::CarregaConfiguracao() {
  GravaLog("Carregando configuração...");
  std::string erro_ini;
  const std::optional<ArquivoIni> ini = LeIni(home_, &erro_ini);
  if (!erro_ini.empty()) GravaLog(erro_ini);
  // cfg_ is replaced whole, but gravar_log and nome_dll override the state only when present, so
  // absent keys keep their earlier values.
  cfg_ = LeConfiguracao(ini ? &*ini : nullptr, home_);
  for (const std::string& aviso : cfg_.avisos) GravaLog(aviso);
  if (cfg_.gravar_log) estado_.GravarLogSat = *cfg_.gravar_log;
  if (cfg_.nome_dll) estado_.NomeDllSat = *cfg_.nome_dll;

  GravaLog("Usuario: " + cfg_.usuario + " Banco: " + cfg_.banco +
           " Instancia: " + cfg_.data_source);

  // The old connection is dropped before the factory runs, so a throwing factory leaves banco_
  // empty and later calls get kSemConexao.
  banco_.reset();
  try {
    banco_ = fabrica_(cfg_);
  } catch (const std::exception& e) {
    GravaLog(e.what());
  }
  // Only the status period is applied here; tmIniciaTimer applies the start-up and queue periods.
  tmStatus_.DefineIntervalo(cfg_.tempos.status);
  GravaLog(std::string(64, '='));
}

bool TTarvoSat::ConectaBanco() { return ConectaBanco(nullptr); }

bool TTarvoSat::ConectaBanco(std::string* erro) {
  GravaLog("Conectando com o banco de dados...");
  try {
    if (!banco_) throw Erro(kSemConexao);
    // Closing first makes a call on an open connection start a fresh session.
    banco_->Fechar();
    banco_->Abrir();
    // The session commands depend on the database engine.
    for (const std::string& sql : storage::ComandosDeSessao(banco_->motor())) {
      banco_->Executar(sql);
    }
  } catch (const std::exception& e) {
    // Also a connection that opened but refused its session settings.
    if (banco_) banco_->Fechar();
    GravaLog(e.what());
    if (erro != nullptr) *erro = e.what();
    try {
      // The reload replaces banco_ with a new, unopened connection or with none, and the result
      // below reflects that.
      CarregaConfiguracao();
    } catch (const std::exception& e2) {
      GravaLog(e2.what());
    }
  }
  return banco_ && banco_->Conectado();
}

std::string TTarvoSat::PastaCFe() const { return JuntaCaminho(cfg_.raiz, "#NFC_XML"); }

void TTarvoSat::ConfiguraPasta() {
  const std::string pasta = PastaCFe();
  // Only one level is created, so the root folder must already exist.
  if (!PastaExiste(pasta)) CriaPastaUmNivel(pasta);
  nfSat_.ConfigArquivos().SetPastaCFeVenda(pasta);
  nfSat_.ConfigArquivos().SetPastaCFeCancelamento(pasta);
  GravaLog("PastaXml: " + pasta);
}

storage::Banco& TTarvoSat::Conexao() {
  if (!banco_) throw Erro(kSemConexao);
  return *banco_;
}

bool TTarvoSat::ExecutaComandoSQL(const std::string& sql) {
  try {
    if (!banco_) throw Erro(kSemConexao);
    banco_->Executar(sql);
    return true;
  } catch (const std::exception& e) {
    GravaLog(e.what());
    return false;
  }
}

void TTarvoSat::VerificaEstrutura() {
  if (banco_) storage::VerificaEstrutura(*banco_);
}

void TTarvoSat::nfSatGravarLog(const std::string& linha, bool& tratado) {
  if (estado_.GravarLogSat) GravaLog(linha);
  // Left false after every line.
  tratado = false;
}

void TTarvoSat::nfSatGetcodigoDeAtivacao(std::string& chave) {
  // The device takes the code as bytes of the ANSI code page.
  if (!estado_.CodigoAtivacao.empty()) chave = Utf8ParaAnsi(estado_.CodigoAtivacao);
}

void TTarvoSat::nfSatGetsignAC(std::string& chave) {
  if (!estado_.AssinaturaAC.empty()) chave = Utf8ParaAnsi(estado_.AssinaturaAC);
}

void TTarvoSat::nfSatGetNumeroSessao(int& numero_sessao) {
  // The session number is recorded for every command, armed or not.
  estado_.SessaoAtual = numero_sessao;
  if (!estado_.voo_armado) return;
  // The command that may issue the row's document starts now.
  estado_.voo_armado = false;
  const LinhaAtual& l = estado_.linha;
  try {
    // The record is written when the component reports the command's session number, just before
    // that command runs, and carries the row's identifiers and that number.
    diario_.Grava(EmVoo{l.tipo, l.cod_vnd_nota, l.id, l.nota, numero_sessao,
                        estado_.voo_ultimo_cfe, true});
  } catch (const std::exception& e) {
    GravaLog(e.what());
    // A record saying that nothing was sent must not outlive this command.
    diario_.Apaga();
  }
}

void TTarvoSat::nfSatConsultaStatusOperacional(std::string& retorno) {
  GravaLog("Evento Status Operacional");
}

void TTarvoSat::nfSatMensagemSEFAZ(int codigo, const std::string& mensagem) {
  GravaLog("SEFAZ: " + mensagem);
}

}  // namespace tarvo::service
