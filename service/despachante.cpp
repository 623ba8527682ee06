#include "service/despachante.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "platform/codepage.h"
#include "service/texto.h"
#include "storage/banco_xml.h"
#include "storage/dialeto.h"
#include "storage/movimento.h"
#include "storage/sql.h"
#include "storage/strings.h"

namespace tarvo::service {

namespace {

constexpr int kRetornoCancelamento = 7000;
constexpr int kModeloCFe = 59;
constexpr char kInterrompidoSemCupom[] = "Processamento interrompido: cupom não emitido";
constexpr double kUmMinuto = 1.0 / (24 * 60);
// Commits of a mobile row's sale tables refused before they are given up.
constexpr int kTentativasMovimento = 5;
// The point of sale's resposta column is short: a long error text (a
// driver's message with its details) must not make the write-back fail.
constexpr size_t kTamanhoResposta = 255;

// The first `maximo` characters of UTF-8 text.
std::string Corta(const std::string& texto, size_t maximo) {
  size_t caracteres = 0;
  for (size_t i = 0; i < texto.size(); ++i) {
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80 && caracteres++ == maximo) {
      return texto.substr(0, i);
    }
  }
  return texto;
}

bool EhInteiro(std::string_view texto) {
  if (!texto.empty() && texto.front() == '-') texto.remove_prefix(1);
  if (texto.empty()) return false;
  for (char c : texto) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The note number as an SQL literal: a number as it stands, anything else
// quoted.
std::string LiteralNota(const std::string& cod_vnd_nota) {
  return EhInteiro(cod_vnd_nota) ? cod_vnd_nota : storage::AspasSQL(cod_vnd_nota);
}

// The document text as stored: UTF-8 (bytes in another code page are read
// as Windows-1252), its declaration naming UTF-16.
std::string XmlParaGravar(const std::string& xml) {
  std::string texto = Utf8Valido(xml) ? xml : AnsiParaUtf8(xml);
  texto = Substitui(std::move(texto), "UTF-8", "UTF-16");
  return Substitui(std::move(texto), "utf-8", "UTF-16");
}

bool XmlVazio(const std::string& xml) {
  for (char c : xml) {
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

char EstadoFalha(const std::string& mensagem) {
  std::string texto = storage::RemoveAcentos(mensagem);
  for (char& c : texto) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return texto.find("REJEICAO") != std::string::npos ? 'R' : 'E';
}

Despachante::Despachante(ConexaoLoja& conexao, sat::TFiscSAT& nfSat, LogServico& log,
                         Relogio& relogio, EstadoServico& estado, FluxoStatus& status,
                         FluxoVenda& venda, FluxoCancelamento& cancelamento, const Diario& diario,
                         const std::string& pasta_raiz)
    : conexao_(conexao),
      nfSat_(nfSat),
      log_(log),
      relogio_(relogio),
      estado_(estado),
      status_(status),
      venda_(venda),
      cancelamento_(cancelamento),
      diario_(diario),
      pasta_raiz_(pasta_raiz),
      grava_log_([this](std::string_view texto) { log_.GravaLog(texto); }) {}

void Despachante::tmSatTimer() noexcept {
  try {
    Tick();
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
  } catch (...) {
    log_.GravaLog("Erro desconhecido");
  }
}

void Despachante::VerificaBancoXml() {
  const TDateTime agora = relogio_.Agora();
  if (std::floor(agora.valor) <= estado_.DataVerificacaoXml.valor ||
      agora.valor < proxima_verificacao_xml_.valor) {
    return;
  }
  try {
    storage::VerificaCriaBancoXml(conexao_.Conexao(), relogio_, grava_log_, pasta_raiz_,
                                  estado_.DataVerificacaoXml);
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
    proxima_verificacao_xml_.valor = agora.valor + kUmMinuto;
  }
}

void Despachante::Tick() {
  VerificaBancoXml();

  std::unique_ptr<storage::Consulta> fila;
  try {
    if (!conexao_.Conexao().Conectado()) conexao_.ConectaBanco();
    storage::Banco& banco = conexao_.Conexao();
    fila = banco.Consultar(storage::SqlFilaPendente(banco.motor()));
  } catch (const std::exception& e) {
    log_.GravaLog(std::string("Erro ao abrir tabela...") + "\r" + e.what());
    if (!conexao_.ConectaBanco()) return;
  }

  if (estado_.StatusPendente) {
    estado_.StatusPendente = false;
    status_.EnviarStatus(true);
  }

  // A device answer not yet written back goes first: no new row is taken
  // while one waits.
  if (!ConcluiPendente()) return;

  if (fila && !fila->Eof()) ProcessaLinha(*fila);
}

void Despachante::Recupera(const EmVoo& v) {
  const std::string nome = v.tipo + ":" + v.cod_vnd_nota;
  log_.GravaLog(fmt::format("Linha interrompida: {} (sessão {}, último CF-e antes {})", nome,
                            v.sessao, v.ultimo_cfe));
  const auto fica = [&](const std::string& motivo) {
    log_.GravaLog("Linha interrompida " + nome + " fica em 'P': " + motivo);
    diario_.Apaga();
  };
  if (v.enviado && v.ultimo_cfe < 0) {
    return fica("o número do último CF-e antes do envio é desconhecido");
  }

  // The row as it stands, for the mobile point of sale's data.
  std::unique_ptr<storage::Consulta> linha;
  try {
    linha = conexao_.Conexao().Consultar("select * from nfe_sat_documento where " +
                                         CondicaoLinha(v.cod_vnd_nota, v.id, 'P', true));
  } catch (const std::exception& e) {
    // The database is not there yet: the journal is read again next time.
    log_.GravaLog(e.what());
    diario_lido_ = false;
    return;
  }
  if (linha->Eof()) return fica("a linha não está mais em 'P'");

  estado_.CodVndNotaAtual = v.cod_vnd_nota;
  estado_.SessaoAtual = 0;
  estado_.AguardouProcessamento = false;
  estado_.desfecho = Desfecho{};
  estado_.linha = LinhaAtual{v.tipo, v.cod_vnd_nota, v.id, v.nota};
  const char Tipo = v.tipo.empty() ? '\0' : v.tipo[0];
  if (!v.enviado) {
    // Claimed, but stopped before any command that could issue a document.
    log_.GravaLog("Linha interrompida " + nome + ": nenhum comando de emissão enviado ao SAT");
    estado_.desfecho.erro = kInterrompidoSemCupom;
    Resultado r = ResultadoDaLinha(false, Tipo, v.id);
    CompletaMovel(r, *linha, 0);
    Conclui(r);
    return;
  }
  if (!status_.EnviarStatus(false)) return fica("o SAT não respondeu à consulta de status");
  const int atual = estado_.status.UltimoCupomSat;
  bool emitido = false;
  if (atual == v.ultimo_cfe) {
    estado_.desfecho.erro = kInterrompidoSemCupom;
  } else if (atual == v.ultimo_cfe + 1) {
    const int cupom = v.nota != 0 ? v.nota : (EhInteiro(v.cod_vnd_nota) ? std::stoi(v.cod_vnd_nota) : 0);
    bool de_outra = false;
    try {
      de_outra = venda_.AchaCfe(cupom, atual);
    } catch (const std::exception& e) {
      log_.GravaLog(e.what());
      diario_lido_ = false;
      return;
    }
    if (de_outra) return fica(fmt::format("o CF-e {} pertence a outra linha", atual));
    emitido = true;
    venda_.BuscaDocumentoEmitido(v.sessao, estado_.status.ChaveUltimoCFe, Tipo == 'X');
    // Only a cancellation document can be a cancellation's outcome.
    if (Tipo == 'X' && !estado_.desfecho.documento_no_modelo) {
      return fica("o último documento do SAT não pôde ser lido como um cancelamento");
    }
  } else {
    return fica(fmt::format("o último CF-e do SAT é {}, antes do envio era {}", atual,
                            v.ultimo_cfe));
  }
  log_.GravaLog(emitido ? "Linha interrompida " + nome + ": o SAT emitiu o documento"
                        : "Linha interrompida " + nome + ": o SAT não emitiu o documento");
  Resultado r = ResultadoDaLinha(emitido, Tipo, v.id);
  r.sessao = v.sessao;
  CompletaMovel(r, *linha, v.nota);
  Conclui(r);
}

bool Despachante::ConcluiPendente() {
  if (!diario_lido_) {
    diario_lido_ = true;
    std::optional<EmVoo> em_voo;
    try {
      RegistroDiario registro = diario_.Carrega();
      pendente_ = std::move(registro.resultado);
      em_voo = std::move(registro.em_voo);
      if (pendente_) {
        log_.GravaLog("Resultado pendente encontrado: " + pendente_->tipo + ":" +
                      pendente_->cod_vnd_nota);
      }
    } catch (const std::exception& e) {
      log_.GravaLog(e.what());
    }
    if (em_voo) Recupera(*em_voo);
  }
  if (!pendente_) return true;
  Resultado r = *pendente_;
  if (!r.gravado) {
    log_.GravaLog("Gravando resultado pendente: " + r.tipo + ":" + r.cod_vnd_nota);
    if (!GravaResultado(r)) {
      log_.GravaLog("Resultado não gravado; nova tentativa no próximo ciclo");
      return false;
    }
  }
  return DepoisDaGravacao(std::move(r));
}

void Despachante::Conclui(const Resultado& r) {
  try {
    diario_.Grava(r);
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
  }
  if (!GravaResultado(r)) {
    log_.GravaLog("Resultado não gravado; nova tentativa no próximo ciclo");
    pendente_ = r;
    return;
  }
  DepoisDaGravacao(r);
}

bool Despachante::DepoisDaGravacao(Resultado r) {
  if (!ComMovimento(r)) {
    diario_.Apaga();
    pendente_.reset();
    return true;
  }
  // The journal keeps the row until its sale tables are written: a stop or a
  // database outage in between has them written later, once.
  if (!r.gravado) {
    r.gravado = true;
    try {
      diario_.Grava(r);
    } catch (const std::exception& e) {
      log_.GravaLog(e.what());
    }
  }
  if (!Android(r)) {
    log_.GravaLog("Movimento não gravado; nova tentativa no próximo ciclo");
    pendente_ = std::move(r);
    return false;
  }
  diario_.Apaga();
  pendente_.reset();
  return true;
}

bool Despachante::ComMovimento(const Resultado& r) {
  return !r.id.empty() && r.ok && (r.tipo == "V" || r.tipo == "X");
}

bool Despachante::Android(const Resultado& r) {
  // Without the authorised document (the device issued it but it could not
  // be fetched) the movement is made from the sale data sent.
  const std::string& xml = r.xml.empty() ? r.xml_fila : r.xml;
  const int cupom = EhInteiro(r.cod_vnd_nota) ? std::stoi(r.cod_vnd_nota) : 0;
  storage::Banco* banco = nullptr;
  try {
    banco = &conexao_.Conexao();
    // The archive is written (or rewritten) whole by each call, outside the
    // transaction: SQLite attaches it, which a transaction forbids.
    if (r.tipo == "V") {
      storage::GravaDocNfc(*banco, relogio_, grava_log_, pasta_raiz_, r.nota, r.chave, xml, "C",
                           "", "", 0, 0);
    } else {
      log_.GravaLog("Gravando xml cancelamento");
      storage::GravaDocNfcCancelada(*banco, relogio_, grava_log_, pasta_raiz_, cupom, kModeloCFe,
                                    r.chave, xml, r.protocolo);
    }
  } catch (const std::exception& e) {
    // A missing archive must not keep the sale tables from being written.
    log_.GravaLog(e.what());
  }
  if (banco == nullptr) return false;

  // The sale tables in one transaction: a stop halfway leaves none of them,
  // and the journal has them written again.
  try {
    banco->Executar(storage::SqlIniciaTransacao(banco->motor()));
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
    return false;
  }
  try {
    if (r.tipo == "V") {
      const auto gravado = banco->Consultar("select cod_vnd_nota from vnd_nota where cod_vnd_nota = " +
                                            storage::IntSQL(r.nota));
      if (!gravado->Eof()) {
        log_.GravaLog(fmt::format("Movimento {} já gravado", r.nota));
      } else {
        storage::GeraMovimentoCFe(*banco, relogio_, grava_log_, r.id, r.nota, r.cod_fun,
                                  r.cod_cli, xml, r.json_config);
      }
    } else {
      log_.GravaLog("Gravando cancelamento no banco");
      storage::GravaCancelaVendaBanco(*banco, relogio_, grava_log_, cupom, r.cod_fun);
    }
  } catch (const std::exception& e) {
    // The movement's own failure (an unreadable document): logged, as ever.
    log_.GravaLog(e.what());
  }
  try {
    banco->Executar(storage::kSqlConfirmaTransacao);
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
    try {
      banco->Executar(storage::kSqlDesfazTransacao);
    } catch (const std::exception&) {
    }
    // A transaction the server itself undid would fail the same way at every
    // try: after a few the row's sale tables are given up, logged.
    if (++confirmacoes_recusadas_ >= kTentativasMovimento) {
      confirmacoes_recusadas_ = 0;
      log_.GravaLog(fmt::format("Movimento de {}:{} abandonado após {} tentativas", r.tipo,
                                r.cod_vnd_nota, kTentativasMovimento));
      return true;
    }
    return false;
  }
  confirmacoes_recusadas_ = 0;
  return true;
}

std::string Despachante::CondicaoLinha(const std::string& cod_vnd_nota, const std::string& id,
                                       char estado, bool com_espaco) const {
  std::string condicao = cod_vnd_nota.empty()
                             ? std::string("cod_vnd_nota is null")
                             : (com_espaco ? "cod_vnd_nota = " : "cod_vnd_nota =") +
                                   LiteralNota(cod_vnd_nota);
  condicao += fmt::format(" and flg_enviada = '{}'", estado);
  if (!id.empty()) condicao += " and id = " + storage::AspasSQL(id);
  return condicao;
}

void Despachante::ProcessaLinha(const storage::Consulta& linha) {
  int CfeBef = 0;
  try {
    CfeBef = static_cast<int>(linha.ComoInteiro("CFE_SAT_BEF"));
  } catch (const std::exception&) {
  }
  std::string tipo;
  try {
    tipo = linha.ComoTexto("FLG_TIPO");
  } catch (const std::exception&) {
  }
  const char Tipo = tipo.empty() ? '\0' : tipo[0];
  estado_.CodVndNotaAtual = linha.ComoTexto("COD_VND_NOTA");
  estado_.SessaoAtual = 0;
  estado_.AguardouProcessamento = false;
  estado_.desfecho = Desfecho{};
  estado_.voo_armado = false;
  std::string id;
  try {
    id = linha.ComoTexto("id");
  } catch (const std::exception&) {
  }
  estado_.linha = LinhaAtual{tipo.substr(0, 1), estado_.CodVndNotaAtual, id, 0};

  // The journal names the row before its claim: a stop before any device
  // command then leaves the row to be failed at the next start, not 'P'.
  try {
    diario_.Grava(EmVoo{estado_.linha.tipo, estado_.CodVndNotaAtual, id, 0, 0, -1, false});
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
    diario_.Apaga();
  }
  // Only this row, and only while it still waits: a cancellation queued
  // under its sale's number, or rows of the mobile point of sale that share
  // a provisional number, keep their own state.
  if (!conexao_.ExecutaComandoSQL("update nfe_sat_documento set flg_enviada = 'P' where " +
                                  CondicaoLinha(estado_.CodVndNotaAtual, id, 'F', true))) {
    diario_.Apaga();
    return;
  }

  // A row of the mobile point of sale carries its sale data.
  const auto campo_inteiro = [&](const char* nome) {
    try {
      return static_cast<int>(linha.ComoInteiro(nome));
    } catch (const std::exception&) {
      return 0;
    }
  };
  int Nota = 0;
  bool Ok = false;
  try {
    switch (Tipo) {
      case 'C':
        Ok = venda_.ConsultarSessao(campo_inteiro("COD_SESSAO_CONSULTA"));
        break;
      case 'S':
        Ok = status_.EnviarStatus(true);
        break;
      case 'V': {
        const std::string xml = linha.ComoTexto("DOCUMENTO_XML");
        if (XmlVazio(xml)) {
          estado_.desfecho.erro = "Documento XML da venda não informado";
          break;
        }
        Nota = static_cast<int>(linha.ComoInteiro("COD_VND_NOTA"));
        if (!id.empty()) Nota = ProximaNota(conexao_.Conexao(), campo_inteiro("seq_cxa"));
        estado_.linha.nota = Nota;
        Ok = venda_.EnviarVenda(Nota, xml, CfeBef);
        break;
      }
      case 'X': {
        const std::string xml = linha.ComoTexto("DOCUMENTO_XML");
        if (XmlVazio(xml)) {
          estado_.desfecho.erro = "Documento XML do cancelamento não informado";
          break;
        }
        Ok = cancelamento_.EnviarCancelamento(xml);
        break;
      }
      case '\0':
        estado_.desfecho.erro = "Tipo de documento não informado (FLG_TIPO)";
        break;
      default:
        estado_.desfecho.erro = fmt::format("Tipo de documento desconhecido: '{}'", tipo);
        break;
    }
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
    estado_.desfecho.erro = e.what();
    Ok = false;
  }

  Resultado r = ResultadoDaLinha(Ok, Tipo, id);
  CompletaMovel(r, linha, Tipo == 'V' ? Nota : 0);
  Conclui(r);
}

void Despachante::CompletaMovel(Resultado& r, const storage::Consulta& linha, int nota) const {
  if (r.id.empty()) return;
  const auto campo_inteiro = [&](const char* nome) {
    try {
      return static_cast<int>(linha.ComoInteiro(nome));
    } catch (const std::exception&) {
      return 0;
    }
  };
  r.nota = nota;
  if (r.ok && r.com_documento && r.xml.empty()) {
    try {
      r.xml_fila = XmlParaGravar(linha.ComoTexto("DOCUMENTO_XML"));
    } catch (const std::exception&) {
    }
  }
  r.seq_cxa = campo_inteiro("seq_cxa");
  r.cod_fun = campo_inteiro("cod_fun");
  r.cod_cli = campo_inteiro("cod_cli");
  try {
    r.json_config = linha.ComoTexto("json_config");
  } catch (const std::exception&) {
  }
}

Resultado Despachante::ResultadoDaLinha(bool Ok, char Tipo, const std::string& id) {
  Resultado r;
  r.tipo = Tipo == '\0' ? std::string() : std::string(1, Tipo);
  r.cod_vnd_nota = estado_.CodVndNotaAtual;
  r.id = id;
  r.ok = Ok;
  r.data = relogio_.Agora();
  r.serie = nfSat_.CFe().ide.nserieSAT;
  const service::Desfecho& d = estado_.desfecho;
  const sat::TFiscSATResposta& resposta = d.tem_resposta ? d.resposta : nfSat_.Resposta();
  r.codigo = resposta.codigoDeRetorno();
  r.mensagem = resposta.mensagemRetorno();
  r.sessao = resposta.numeroSessao();
  if (!Ok) {
    // An error that kept the row from the device (or cut its command short)
    // says more than the answer of whatever command ran last.
    if (!d.erro.empty()) {
      r.codigo = 0;
      r.mensagem = d.erro;
    }
    r.mensagem = Corta(r.mensagem, kTamanhoResposta);
    r.estado = std::string(1, EstadoFalha(r.mensagem));
    return r;
  }
  r.mensagem = Corta(r.mensagem, kTamanhoResposta);
  r.estado = "C";
  if (Tipo == 'S') return r;

  r.com_documento = true;
  const bool cancelamento =
      Tipo == 'X' || (Tipo == 'C' && resposta.codigoDeRetorno() == kRetornoCancelamento);
  const std::string& chave_modelo =
      cancelamento ? nfSat_.CFeCanc().infCFe.ID : nfSat_.CFe().infCFe.ID;
  // A looked-up session whose document did not read leaves another one in
  // the model.
  const bool no_modelo =
      d.documento_no_modelo && (Tipo != 'C' || ModeloConfere(chave_modelo, resposta));
  if (no_modelo) {
    // What the reader could not take as written (an amount out of range).
    for (const std::string& alerta : cancelamento ? nfSat_.CFeCanc().AlertasLeitura()
                                                  : nfSat_.CFe().AlertasLeitura()) {
      log_.GravaLog("Alerta de leitura do CF-e: " + alerta);
    }
    if (cancelamento) {
      r.numero = nfSat_.CFeCanc().ide.nCFe;
      r.chave = nfSat_.CFeCanc().infCFe.ID;
      r.xml = XmlParaGravar(nfSat_.CFeCanc().GetAsXMLString());
    } else {
      r.numero = nfSat_.CFe().ide.nCFe;
      r.chave = nfSat_.CFe().infCFe.ID;
      r.xml = XmlParaGravar(nfSat_.CFe().GetAsXMLString());
    }
  } else if (Tipo == 'C') {
    r.chave = ChaveDaResposta(resposta);
    try {
      r.numero = NumeroDaChave(r.chave);
    } catch (const std::exception&) {
    }
    log_.GravaLog("XML autorizado não obtido do SAT (chave " + r.chave +
                  "): o documento enviado é mantido");
  } else {
    r.numero = d.numero;
    r.chave = d.chave;
  }
  if (Tipo == 'X') {
    r.protocolo = "TW" + (r.chave.size() > 31 ? r.chave.substr(31, 13) : std::string());
  }
  return r;
}

bool Despachante::AtualizaXml(const Resultado& r) {
  try {
    storage::Banco& banco = conexao_.Conexao();
    const auto linha =
        banco.Consultar("select cod_vnd_nota from nfe_sat_documento where " +
                        CondicaoLinha(r.cod_vnd_nota, r.id, 'P', true));
    if (linha->Eof()) return true;
    storage::Campos chave;
    if (r.cod_vnd_nota.empty()) {
      chave.emplace_back("cod_vnd_nota", std::monostate{});
    } else if (EhInteiro(r.cod_vnd_nota)) {
      chave.emplace_back("cod_vnd_nota", static_cast<int64_t>(std::stoll(r.cod_vnd_nota)));
    } else {
      chave.emplace_back("cod_vnd_nota", r.cod_vnd_nota);
    }
    chave.emplace_back("flg_enviada", std::string("P"));
    if (!r.id.empty()) chave.emplace_back("id", r.id);
    banco.GravarLinha("nfe_sat_documento", chave, {{"documento_xml", r.xml}});
    return true;
  } catch (const std::exception& e) {
    log_.GravaLog(e.what());
    return false;
  }
}

bool Despachante::GravaResultado(const Resultado& r) {
  const std::string onde = " where " + CondicaoLinha(r.cod_vnd_nota, r.id, 'P', false);
  const std::string comum =
      fmt::format("update nfe_sat_documento set  cod_resposta ={}, resposta={}, data_resposta={}, "
                  "cod_sessao={}, cod_versao_sat={}, flg_enviada=",
                  r.codigo, storage::AspasSQL(r.mensagem), storage::DataHoraSQL(r.data),
                  r.sessao, kVersaoServico);
  if (!r.ok) {
    log_.GravaLog("Resposta: " + r.mensagem);
    return conexao_.ExecutaComandoSQL(comum + storage::AspasSQL(r.estado) +
                                      fmt::format(", sat_serie={}", r.serie) + onde);
  }

  log_.GravaLog("Cupom: " + r.cod_vnd_nota);
  if (r.com_documento) {
    log_.GravaLog("Chave: " + r.chave);
    log_.GravaLog("Atualizando XML...");
    if (!r.xml.empty() && !AtualizaXml(r)) return false;
  }
  log_.GravaLog(fmt::format("Resposta {}:{}|Sessao:{}|Cfe:{}|Chave:{}", r.tipo, r.cod_vnd_nota,
                            r.sessao, r.numero, r.chave));
  std::string sql = comum + fmt::format("'C', sat_serie={}", r.serie);
  if (r.com_documento) {
    sql += fmt::format(", sat_cfe={}, nf_chave={}", r.numero, storage::AspasSQL(r.chave));
  }
  // A mobile sale gets its note number with its state: a point of sale that
  // reads 'C' reads the number too.
  if (!r.id.empty() && r.tipo == "V") sql += fmt::format(", cod_vnd_nota={}", r.nota);
  if (!conexao_.ExecutaComandoSQL(sql + onde)) return false;
  if (!r.id.empty()) {
    log_.GravaLog("Android!");
    if (r.tipo == "V" && !GravaNumeroCupom(conexao_, r.id, r.nota)) return false;
  }
  return true;
}

}  // namespace tarvo::service
