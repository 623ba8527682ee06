/*
 * Emulates the fiscal device's commands on top of persistent state and a fault script. Each public
 * command builds a Comando and hands Executa a body lambda. Executa reloads the script, applies
 * delays and block changes, and runs ExecutaCorpo, which handles script busy or refusal, a
 * repeated session, the activation code and then the body. It records the answer by session number
 * and then lets the script alter or drop what the caller sees. Emite serves both sale and
 * cancellation, advancing the document number only on success and keeping the last sale for later
 * cancellation checks.
 */
#include "emulator/dispositivo.h"

#include <filesystem>

#include "emulator/cancelamento.h"
#include "emulator/texto.h"

namespace tarvo::emulator {

// Describes one call as Executa and RespostaSimples need it; codigo views the caller's argument
// and is valid only during that call.
struct Dispositivo::Comando {
  const char* nome;
  int grupo;             // thousands of the return codes: 6 for 06xxx
  bool layout_b;         // answers without the CCCC field
  bool exige_codigo;     // checks the activation code
  // The caller's session number, echoed as the first field of every answer and used as the key the
  // answer is recorded under.
  int sessao;
  std::string_view codigo;
};

namespace {

const char kZeros44[] = "00000000000000000000000000000000000000000000";
// Serial used when neither the settings nor the state file gives one.
const char kSerieNova[] = "900004019";

// Builds a five-digit return code: grupo 6 with numero 7 gives 6007, written as 06007 by Zeros.
std::string Codigo(int grupo, int numero) { return Zeros(grupo * 1000 + numero, 5); }

// Layout A: sessao|EEEEE|CCCC|mensagem|cod|mensagemSEFAZ[|extras].
std::string RespostaA(int sessao, const std::string& codigo, const std::string& cccc,
                      const std::string& mensagem, const std::vector<std::string>& extras = {}) {
  // The empty cod and mensagemSEFAZ fields make a layout A answer without extras exactly six
  // '|'-separated fields, which the five-field fault in Executa relies on.
  std::string r = std::to_string(sessao) + "|" + codigo + "|" + cccc + "|" + mensagem + "||";
  for (const std::string& e : extras) r += "|" + e;
  return r;
}

// Layout B: sessao|EEEEE|mensagem|cod|mensagemSEFAZ[|extras].
std::string RespostaB(int sessao, const std::string& codigo, const std::string& mensagem,
                      const std::vector<std::string>& extras = {}) {
  // A layout B answer without extras has five fields: sessao, code, message and two empty ones.
  std::string r = std::to_string(sessao) + "|" + codigo + "|" + mensagem + "||";
  for (const std::string& e : extras) r += "|" + e;
  return r;
}

}  // namespace

// Chooses the layout from the command; layout A always gets CCCC 0000.
std::string Dispositivo::RespostaSimples(const Comando& c, int numero, const std::string& mensagem) {
  return c.layout_b ? RespostaB(c.sessao, Codigo(c.grupo, numero), mensagem)
                    : RespostaA(c.sessao, Codigo(c.grupo, numero), "0000", mensagem);
}

Dispositivo::Dispositivo(Configuracao config, Relogio relogio, std::string caminho_roteiro,
                         Dormir dormir)
    : config_(std::move(config)),
      relogio_(std::move(relogio)),
      caminho_roteiro_(std::move(caminho_roteiro)),
      dormir_(std::move(dormir)),
      estado_(config_.arquivo_estado, config_.sessoes_guardadas) {
  std::error_code ec;
  // Checked before Carrega, so a missing state file is known to be new and is written at once.
  const bool novo = !std::filesystem::exists(config_.arquivo_estado, ec);
  // Set before Carrega runs, so a number Carrega reads from the state file replaces it; a new
  // state file starts at primeiro_ncfe.
  estado_.dados.proximo_ncfe = config_.primeiro_ncfe;
  estado_.Carrega();
  const std::string serie_antes = estado_.dados.numero_serie;
  // A serial in the settings overrides the stored one; the file is rewritten only when it is new
  // or when the serial changed.
  if (!config_.numero_serie.empty()) estado_.dados.numero_serie = config_.numero_serie;
  if (estado_.dados.numero_serie.empty()) estado_.dados.numero_serie = kSerieNova;
  if (novo || serie_antes != estado_.dados.numero_serie) estado_.Grava();
}

std::string Dispositivo::CodigoAtivacao() const {
  // A code set through TrocarCodigoDeAtivacao is stored in the state and takes precedence over the
  // settings' code.
  return estado_.dados.codigo_ativacao.empty() ? config_.codigo_ativacao
                                               : estado_.dados.codigo_ativacao;
}

std::string Dispositivo::Serie() const { return estado_.dados.numero_serie; }

std::string Dispositivo::Executa(const Comando& c, const std::function<std::string()>& corpo) {
  try {
    // The script is refreshed on every command, so edits to it take effect without a restart.
    roteiro_.Atualiza(caminho_roteiro_);
    for (const emulator::Falha& f : roteiro_.DisparaTodas(c.nome, TipoFalha::kDemora)) {
      dormir_(static_cast<int>(f.numero));
    }
    bool mudou = false;
    // Block and unblock faults change the persisted block state before the command runs, so the
    // body already sees the new value; unblock is applied last and wins when both fire.
    for (const emulator::Falha& f : roteiro_.DisparaTodas(c.nome, TipoFalha::kBloqueio)) {
      estado_.dados.bloqueio = static_cast<int>(f.numero);
      mudou = true;
    }
    if (!roteiro_.DisparaTodas(c.nome, TipoFalha::kDesbloqueio).empty()) {
      estado_.dados.bloqueio = 0;
      mudou = true;
    }
    if (mudou) estado_.Grava();

    // Lost on its way to the device: nothing runs, nothing is recorded.
    if (roteiro_.Dispara(c.nome, {TipoFalha::kPerdidaAntes})) return "";

    bool registrar = true;
    std::string resposta = ExecutaCorpo(c, corpo, registrar);

    // A failure answer of layout A without the SEFAZ message field, as some
    // devices send.
    const std::vector<std::string> campos = Separa(resposta, '|');
    // Only a layout A failure answer without extras has six fields; dropping its last character
    // removes the final '|' and leaves five.
    if (!c.layout_b && campos.size() == 6 && campos[1] != Codigo(c.grupo, 0) &&
        roteiro_.Dispara(c.nome, {TipoFalha::kCincoCampos})) {
      resposta.pop_back();
    }
    // Unrecorded answers (busy, repeated session) also skip the later delay and the post-run
    // faults.
    if (!registrar) return resposta;
    // Recorded before any later alteration, so a session lookup returns the answer as produced,
    // not as garbled, renumbered or lost.
    estado_.RegistraSessao(c.sessao, c.nome, resposta);
    for (const emulator::Falha& f : roteiro_.DisparaTodas(c.nome, TipoFalha::kDemoraDepois)) {
      dormir_(static_cast<int>(f.numero));
    }

    // The command ran: its answer can still be renumbered, garbled or lost
    // on the way, or be a busy answer while the device finishes it.
    if (roteiro_.Dispara(c.nome, {TipoFalha::kOcupadoConcluindo})) {
      // The recorded answer stays the real one; only the caller sees busy.
      return RespostaSimples(c, 98, "SAT em processamento. Tente novamente.");
    }
    // Only success answers of sale or cancellation carry extras. Field 6 is the Base64 document,
    // which is replaced by a truncated XML start before the answer is rejoined.
    if (campos.size() > 6 && (campos[1] == "06000" || campos[1] == "07000") &&
        roteiro_.Dispara(c.nome, {TipoFalha::kDocumentoCorrompido})) {
      std::vector<std::string> adulterada = campos;
      adulterada[6] = CodificaBase64("<CFe><infCFe versao=\"0.07\"><ide><cUF>3");
      resposta = adulterada[0];
      for (size_t i = 1; i < adulterada.size(); ++i) resposta += "|" + adulterada[i];
    }
    if (auto f = roteiro_.Dispara(c.nome, {TipoFalha::kPerdida, TipoFalha::kPerdida1999})) {
      if (f->tipo == TipoFalha::kPerdida) return "";
      // A communication error carries only the session, 01999 and a message.
      return std::to_string(c.sessao) + "|01999|Erro de comunicação com o SAT";
    }
    if (auto f = roteiro_.Dispara(c.nome, {TipoFalha::kOutraSessao})) {
      // A script number of 0 or more is used as is; otherwise the next session is used, wrapping
      // 999999 to 0.
      const int outra = f->numero >= 0 ? static_cast<int>(f->numero) : (c.sessao + 1) % 1000000;
      // Keeps everything from the first '|' on and swaps only the session field.
      resposta = std::to_string(outra) + resposta.substr(resposta.find('|'));
    }
    return resposta;
  } catch (const std::exception& e) {
    // Any exception, including one from state writes or the script, becomes a 99 answer of the
    // command's group instead of escaping.
    return RespostaSimples(c, 99, std::string("Erro desconhecido: ") + e.what());
  }
}

std::string Dispositivo::ExecutaCorpo(const Comando& c, const std::function<std::string()>& corpo,
                                      bool& registrar) {
  // The checks run in order: script busy or refusal, repeated session, activation code, then the
  // body. The first one that answers wins.
  if (auto f = roteiro_.Dispara(c.nome, {TipoFalha::kOcupado, TipoFalha::kRecusa})) {
    if (f->tipo == TipoFalha::kOcupado) {
      // A busy device did not run the command: nothing to look up later.
      registrar = false;
      return RespostaSimples(c, 98, "SAT em processamento. Tente novamente.");
    }
    // A scripted refusal uses the script's code, CCCC and message and is recorded like a real
    // answer.
    return c.layout_b ? RespostaB(c.sessao, f->codigo, f->mensagem)
                      : RespostaA(c.sessao, f->codigo, f->cccc, f->mensagem);
  }
  // Looks back over the last 100 recorded sessions; repeated sessions are refused only when the
  // setting is on.
  if (config_.recusar_sessao_repetida && estado_.SessaoRecente(c.sessao, 100)) {
    // Refused without being recorded, so a lookup still finds the earlier
    // answer of that session.
    registrar = false;
    return RespostaSimples(c, 99, "Número de sessão já utilizado nas últimas 100 sessões");
  }
  // An invalid-code answer is recorded, unlike busy and repeated-session answers.
  if (c.exige_codigo && c.codigo != CodigoAtivacao()) {
    return RespostaSimples(c, 1, "Código de ativação inválido");
  }
  return corpo();
}

std::string Dispositivo::Emite(
    int sessao, bool venda,
    const std::function<std::variant<DocumentoEmitido, Rejeicao>(const DadosEmissao&)>& emite) {
  DadosEstado& d = estado_.dados;
  // Set before emitting, so a rejected sale or cancellation still becomes the last fiscal session.
  d.ultima_sessao_fiscal = sessao;
  // The document takes the current number, which advances only after success, so a rejection does
  // not use up a number.
  const DadosEmissao emissao{Serie(), d.proximo_ncfe, relogio_()};
  const auto resultado = emite(emissao);
  if (const auto* r = std::get_if<Rejeicao>(&resultado)) {
    // Saved so the new ultima_sessao_fiscal persists even when no document is issued.
    estado_.Grava();
    return RespostaA(sessao, r->codigo, r->cccc, r->mensagem);
  }
  const auto& doc = std::get<DocumentoEmitido>(resultado);
  // Wraps from 999999 back to 1.
  d.proximo_ncfe = d.proximo_ncfe >= 999999 ? 1 : d.proximo_ncfe + 1;
  d.ultima_chave = doc.chave;
  d.ultimo_momento = doc.momento.Texto();
  if (venda) {
    d.venda_chave = doc.chave;
    d.venda_momento = doc.momento.Texto();
    d.venda_vcfe = doc.vcfe;
    d.venda_dest = doc.dest;
    d.venda_cancelada = false;
  } else {
    // Marks the sale cancelled, so a second CancelarUltimaVenda finds no last sale and is refused
    // with 07002.
    d.venda_cancelada = true;
  }
  estado_.Grava();
  // Extras follow a fixed order: Base64 XML, moment, "CFe" key, total at two decimals, buyer and
  // QR signature.
  return RespostaA(sessao, venda ? "06000" : "07000", "0000",
                   venda ? "Emitido com sucesso + conteúdo notas."
                         : "Cupom cancelado com sucesso + conteúdo CF-e-SAT cancelado.",
                   {CodificaBase64(doc.xml), doc.momento.Texto(), "CFe" + doc.chave,
                    EscreveDecimal(doc.vcfe, 2), doc.dest, doc.qrcode});
}

std::string Dispositivo::EnviarDadosVenda(int sessao, std::string_view codigo,
                                          std::string_view dados) {
  const Comando c{"EnviarDadosVenda", 6, false, true, sessao, codigo};
  return Executa(c, [&]() -> std::string {
    // Block states 1 to 4 refuse with the sale group's codes 06007, 06006, 06008 and 06007; any
    // other value lets the sale run.
    switch (estado_.dados.bloqueio) {
      case 1: return RespostaSimples(c, 7, "SAT bloqueado pelo Fisco");
      case 2: return RespostaSimples(c, 6, "SAT bloqueado pelo contribuinte");
      case 3: return RespostaSimples(c, 8, "SAT bloqueado por falta de comunicação");
      case 4: return RespostaSimples(c, 7, "SAT bloqueado para desativação");
      default: break;
    }
    // 1500 KB here is 1,536,000 bytes; a text of that size or smaller passes.
    if (dados.size() > 1500 * 1024) return RespostaSimples(c, 5, "Tamanho do CF-e-SAT superior a 1.500KB");
    return Emite(sessao, true, [&](const DadosEmissao& e) { return CompletaVenda(dados, config_, e); });
  });
}

std::string Dispositivo::CancelarUltimaVenda(int sessao, std::string_view codigo,
                                             std::string_view chave, std::string_view dados) {
  const Comando c{"CancelarUltimaVenda", 7, false, true, sessao, codigo};
  return Executa(c, [&]() -> std::string {
    // Same block states as a sale, answered with the cancellation group's codes 07004, 07003,
    // 07005 and 07004.
    switch (estado_.dados.bloqueio) {
      case 1: return RespostaSimples(c, 4, "SAT bloqueado pelo Fisco");
      case 2: return RespostaSimples(c, 3, "SAT bloqueado pelo contribuinte");
      case 3: return RespostaSimples(c, 5, "SAT bloqueado por falta de comunicação");
      case 4: return RespostaSimples(c, 4, "SAT bloqueado para desativação");
      default: break;
    }
    std::optional<UltimaVenda> ultima;
    const DadosEstado& d = estado_.dados;
    // When there is no sale, or it is already cancelled, nullopt is passed and
    // CompletaCancelamento refuses it; an unreadable stored moment becomes a default Momento.
    if (!d.venda_chave.empty() && !d.venda_cancelada) {
      ultima = UltimaVenda{d.venda_chave, Momento::Le(d.venda_momento).value_or(Momento{}),
                           d.venda_vcfe, d.venda_dest};
    }
    return Emite(sessao, false, [&](const DadosEmissao& e) {
      return CompletaCancelamento(chave, dados, config_, e, ultima);
    });
  });
}

std::string Dispositivo::TesteFimAFim(int sessao, std::string_view codigo, std::string_view dados) {
  const Comando c{"TesteFimAFim", 9, false, true, sessao, codigo};
  return Executa(c, [&]() -> std::string {
    // Uses the next number without advancing it or saving state, so a test leaves the numbering
    // untouched.
    const DadosEmissao emissao{Serie(), estado_.dados.proximo_ncfe, relogio_()};
    const auto resultado = CompletaVenda(dados, config_, emissao);
    if (const auto* r = std::get_if<Rejeicao>(&resultado)) {
      // Any rejection becomes code 09010 with the rejection's CCCC.
      return RespostaA(sessao, Codigo(9, 10), r->cccc, r->mensagem);
    }
    const auto& doc = std::get<DocumentoEmitido>(resultado);
    // Success carries no alert field: the document is field 5.
    return RespostaB(sessao, "09000", "Emitido com sucesso",
                     {CodificaBase64(doc.xml), doc.momento.Texto(), Zeros(emissao.ncfe, 6),
                      "CFe" + doc.chave});
  });
}

std::string Dispositivo::Status(int sessao, const std::string& nome) {
  const DadosEstado& d = estado_.dados;
  // Each format fault is asked for once per status answer.
  const bool bytes = roteiro_.Dispara(nome, {TipoFalha::kMemoriaEmBytes}).has_value();
  const bool chaves_vazias = roteiro_.Dispara(nome, {TipoFalha::kChavesVazias}).has_value();
  const bool sem_lista_final = roteiro_.Dispara(nome, {TipoFalha::kSemListaFinal}).has_value();
  const bool por_extenso = roteiro_.Dispara(nome, {TipoFalha::kEstadoPorExtenso}).has_value();
  static const char* const kEstados[] = {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE",
                                         "BLOQUEIO_AUTONOMO", "BLOQUEIO_DESATIVACAO"};
  const int64_t total = int64_t{4} * 1024 * 1024 * 1024;
  // Grows 6144 bytes per document: with proximo_ncfe 10 it is 2,097,152 + 61,440 = 2,158,592
  // bytes, shown as 2 MB.
  const int64_t usada = 2 * 1024 * 1024 + (d.proximo_ncfe % 1000000) * 6144;
  std::string lista_inicial = chaves_vazias ? "" : kZeros44;
  std::string lista_final = lista_inicial;
  if (auto f = roteiro_.Dispara(nome, {TipoFalha::kPendentes});
      f && f->numero > 0 && d.ultima_chave.size() == 44) {
    // The last n documents wait for transmission: the list runs from the
    // first of them to the last document.
    const int64_t ultimo = std::stoll(d.ultima_chave.substr(31, 6));
    const int64_t primeiro = ultimo - f->numero + 1 >= 1 ? ultimo - f->numero + 1 : 1;
    // The first key of the range keeps the last key's other digits and replaces only the number.
    lista_inicial = d.ultima_chave.substr(0, 31) + Zeros(primeiro, 6) + d.ultima_chave.substr(37);
    lista_final = d.ultima_chave;
  }
  const std::optional<Falha> estado = roteiro_.Dispara(nome, {TipoFalha::kEstado});
  std::vector<std::string> campos = {
      Serie(), "DHCP", "192.168.0.50", "00:0A:0B:0C:0D:0E", "255.255.255.0", "192.168.0.1",
      "8.8.8.8", "8.8.4.4", "CONECTADO", "ALTO",
      bytes ? std::to_string(total) : "4 GB",
      bytes ? std::to_string(usada) : std::to_string(usada / (1024 * 1024)) + " MB",
      relogio_().Texto(), config_.versao_sb, config_.versao_layout,
      d.ultima_chave.empty() ? kZeros44 : d.ultima_chave, lista_inicial};
  // Without the final list, every later field moves one position earlier.
  if (!sem_lista_final) campos.push_back(lista_final);
  campos.push_back(d.ultimo_momento);
  campos.push_back(relogio_().Texto());
  campos.push_back(config_.cert_emissao);
  campos.push_back(config_.cert_vencimento);
  if (estado) {
    // A scripted state number is reported as is, whatever the stored block state.
    campos.push_back(std::to_string(estado->numero));
  } else {
    // Only states 0 to 4 have text names; any other value falls back to its number.
    campos.push_back(por_extenso && d.bloqueio >= 0 && d.bloqueio <= 4 ? kEstados[d.bloqueio]
                                                                        : std::to_string(d.bloqueio));
  }
  return RespostaB(sessao, "10000", "Resposta com Sucesso.", campos);
}

std::string Dispositivo::ConsultarStatusOperacional(int sessao, std::string_view codigo) {
  const Comando c{"ConsultarStatusOperacional", 10, true, true, sessao, codigo};
  return Executa(c, [&]() { return Status(sessao, c.nome); });
}

std::string Dispositivo::ConsultarNumeroSessao(int sessao, std::string_view codigo, int consultada) {
  const Comando c{"ConsultarNumeroSessao", 11, true, true, sessao, codigo};
  return Executa(c, [&]() {
    // The stored answer is returned as it was, with the consulted session's number in its first
    // field rather than the current one.
    const Sessao* s = estado_.BuscaSessao(consultada);
    return s != nullptr ? s->resposta : RespostaB(sessao, "11003", "Sessão não existe");
  });
}

std::string Dispositivo::ConsultarUltimaSessaoFiscal(int sessao, std::string_view codigo) {
  const Comando c{"ConsultarUltimaSessaoFiscal", 11, true, true, sessao, codigo};
  return Executa(c, [&]() {
    // A negative value is treated as no fiscal session.
    const Sessao* s = estado_.dados.ultima_sessao_fiscal >= 0
                          ? estado_.BuscaSessao(estado_.dados.ultima_sessao_fiscal)
                          : nullptr;
    return s != nullptr ? s->resposta : RespostaB(sessao, "11003", "Sessão não existe");
  });
}

std::string Dispositivo::ConsultarSAT(int sessao) {
  // Needs no activation code, so exige_codigo is off and codigo is empty.
  const Comando c{"ConsultarSAT", 8, true, false, sessao, {}};
  return Executa(c, [&]() { return RespostaB(sessao, "08000", "SAT em operação"); });
}

std::string Dispositivo::AtivarSAT(int sessao, int subcomando, std::string_view codigo,
                                   std::string_view cnpj, int cuf) {
  const Comando c{"AtivarSAT", 4, false, true, sessao, codigo};
  // Answers 04003 unless an earlier check answers first.
  return Executa(c, [&]() { return RespostaSimples(c, 3, "SAT já ativado"); });
}

std::string Dispositivo::ComunicarCertificadoICPBRASIL(int sessao, std::string_view codigo,
                                                       std::string_view certificado) {
  const Comando c{"ComunicarCertificadoICPBRASIL", 5, false, true, sessao, codigo};
  return Executa(c, [&]() { return RespostaSimples(c, 0, "Certificado transmitido com sucesso"); });
}

std::string Dispositivo::ConfigurarInterfaceDeRede(int sessao, std::string_view codigo,
                                                   std::string_view dados) {
  const Comando c{"ConfigurarInterfaceDeRede", 12, false, true, sessao, codigo};
  return Executa(c, [&]() { return RespostaSimples(c, 0, "Rede Configurada com Sucesso"); });
}

std::string Dispositivo::AssociarAssinatura(int sessao, std::string_view codigo,
                                            std::string_view cnpj, std::string_view assinatura) {
  const Comando c{"AssociarAssinatura", 13, false, true, sessao, codigo};
  return Executa(c, [&]() { return RespostaSimples(c, 0, "Assinatura do AC Registrada"); });
}

std::string Dispositivo::AtualizarSoftwareSAT(int sessao, std::string_view codigo) {
  const Comando c{"AtualizarSoftwareSAT", 14, false, true, sessao, codigo};
  return Executa(c, [&]() { return RespostaSimples(c, 0, "Software Atualizado com Sucesso"); });
}

std::string Dispositivo::ExtrairLogs(int sessao, std::string_view codigo) {
  const Comando c{"ExtrairLogs", 15, false, true, sessao, codigo};
  return Executa(c, [&]() {
    std::string log = relogio_().Texto() + "|SAT|emulador " + Serie() + "\n";
    for (const Sessao& s : estado_.Sessoes()) {
      log += "sessao " + std::to_string(s.numero) + " " + s.comando + " " +
             s.resposta.substr(0, s.resposta.find('|', s.resposta.find('|') + 1)) + "\n";
    }
    return RespostaB(sessao, "15000", "Transferência completa", {CodificaBase64(log)});
  });
}

std::string Dispositivo::BloquearSAT(int sessao, std::string_view codigo) {
  const Comando c{"BloquearSAT", 16, false, true, sessao, codigo};
  return Executa(c, [&]() {
    // State 2 is the taxpayer block, which EnviarDadosVenda then answers with 06006.
    estado_.dados.bloqueio = 2;
    estado_.Grava();
    return RespostaSimples(c, 0, "Equipamento SAT bloqueado com sucesso.");
  });
}

std::string Dispositivo::DesbloquearSAT(int sessao, std::string_view codigo) {
  const Comando c{"DesbloquearSAT", 17, false, true, sessao, codigo};
  return Executa(c, [&]() {
    estado_.dados.bloqueio = 0;
    estado_.Grava();
    return RespostaSimples(c, 0, "Equipamento SAT desbloqueado com sucesso.");
  });
}

std::string Dispositivo::TrocarCodigoDeAtivacao(int sessao, std::string_view codigo, int opcao,
                                                std::string_view novo,
                                                std::string_view confirmacao) {
  // exige_codigo is off because the body checks codigo itself: against the emergency code for
  // opcao 2 and the activation code for opcao 1.
  const Comando c{"TrocarCodigoDeAtivacao", 18, false, false, sessao, codigo};
  return Executa(c, [&]() {
    const std::string esperado = opcao == 2 ? config_.codigo_emergencia : CodigoAtivacao();
    // Any opcao other than 1 or 2, or an empty expected code, is refused as an invalid code.
    if ((opcao != 1 && opcao != 2) || esperado.empty() || codigo != esperado) {
      return RespostaSimples(c, 1, "Código de ativação inválido");
    }
    if (novo.empty() || novo != confirmacao) {
      return RespostaSimples(c, 2, "Código de ativação novo e confirmação não conferem");
    }
    // Persisted, so the new code survives restarts and overrides the settings from then on.
    estado_.dados.codigo_ativacao = std::string(novo);
    estado_.Grava();
    return RespostaSimples(c, 0, "Código de ativação alterado com sucesso.");
  });
}

}  // namespace tarvo::emulator
