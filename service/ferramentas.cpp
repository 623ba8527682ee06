/*
 * Command-line tools over the store database: list the latest queue rows, show every row of one
 * note with its stored document summarised, put a finished row back in the queue, and report the
 * device status the service last published. Each tool runs its queries inside ComBanco, which
 * turns any exception into a message on err and the database-error exit status. Output goes to out
 * as aligned text or JSON. Rows are read through LeLinha, whose per-column readers turn missing or
 * NULL columns into empty values, so tables lacking newer columns still read. PastaHome,
 * ConfiguracaoDoHome and AbreBancoLoja find the configuration and open the connection.
 */
#include "service/ferramentas.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"
#include "platform/erro.h"
#include "service/ini.h"
#include "storage/dialeto.h"
#include "storage/odbc.h"
#include "storage/sql.h"

namespace tarvo::service {

namespace {

using Json = nlohmann::ordered_json;

// Tabs and line breaks become spaces, so a device or database message stays on the row it is
// printed in and on one line of err.
std::string UmaLinha(std::string texto) {
  for (char& c : texto) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return texto;
}

// An empty date prints as "-" in text and becomes null in JSON (DataJson), never as a zero date.
std::string DataHora(TDateTime d) {
  return d.Vazia() ? "-" : FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

Json DataJson(TDateTime d) {
  if (d.Vazia()) return nullptr;
  return FormatDateTime("yyyy-mm-dd hh:nn:ss", d);
}

template <typename T>
Json OuNulo(const std::optional<T>& v) {
  if (!v) return nullptr;
  return *v;
}

// Numero and Ou give "-" for an absent number or an empty text, so no text column is ever blank.
std::string Numero(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "-"; }

std::string Ou(const std::string& texto) { return texto.empty() ? "-" : texto; }

// A column that the table may lack (the service adds some of them at its
// first start) or hold as NULL.
std::optional<int64_t> Inteiro(const storage::Consulta& c, std::string_view campo) {
  try {
    // NULL is tested before the value, so it comes back as absent rather than as whatever
    // ComoInteiro makes of it.
    if (c.EhNulo(campo)) return std::nullopt;
    return c.ComoInteiro(campo);
  } catch (const storage::ErroBanco&) {
    return std::nullopt;
  }
}

std::string Texto(const storage::Consulta& c, std::string_view campo) {
  try {
    return c.ComoTexto(campo);
  } catch (const storage::ErroBanco&) {
    return {};
  }
}

TDateTime Data(const storage::Consulta& c, std::string_view campo) {
  try {
    // Unlike Inteiro and Texto, any std::exception is caught here, so a value that does not read
    // as a date also becomes the empty date.
    return c.ComoDataHora(campo);
  } catch (const std::exception&) {
    return {};
  }
}

// With completa false only the columns a listing shows are read; true adds the rest and the stored
// document for MostraNota. A row with no readable cod_vnd_nota shows note 0.
LinhaFila LeLinha(const storage::Consulta& c, bool completa) {
  LinhaFila l;
  l.nota = Inteiro(c, "cod_vnd_nota").value_or(0);
  l.tipo = Texto(c, "FLG_TIPO");
  l.estado = Texto(c, "flg_enviada");
  l.codigo = Inteiro(c, "cod_resposta");
  l.mensagem = Texto(c, "resposta");
  l.cfe = Inteiro(c, "sat_cfe");
  l.chave = Texto(c, "nf_chave");
  l.data_resposta = Data(c, "data_resposta");
  if (completa) {
    l.id = Texto(c, "id");
    l.seq_cxa = Inteiro(c, "seq_cxa");
    l.sessao = Inteiro(c, "cod_sessao");
    l.sessao_consulta = Inteiro(c, "COD_SESSAO_CONSULTA");
    l.versao = Inteiro(c, "cod_versao_sat");
    l.serie_sat = Inteiro(c, "sat_serie");
    l.cfe_antes = Inteiro(c, "cfe_sat_bef");
    l.cfe_depois = Inteiro(c, "cfe_sat_aft");
    l.xml = Texto(c, "documento_xml");
  }
  return l;
}

std::string_view NomeTipo(const std::string& tipo) {
  if (tipo == "V") return "venda";
  if (tipo == "X") return "cancelamento";
  if (tipo == "S") return "consulta de status";
  if (tipo == "C") return "consulta de sessão";
  // A code outside these four, or an empty FLG_TIPO, reads as "desconhecido" instead of failing;
  // NomeEstado does the same for states.
  return "desconhecido";
}

std::string_view NomeEstado(const std::string& estado) {
  if (estado == "F") return "na fila";
  if (estado == "P") return "em processamento";
  if (estado == "C") return "concluída";
  if (estado == "E") return "erro";
  if (estado == "R") return "rejeitada";
  return "desconhecido";
}

Json LinhaJson(const LinhaFila& l) {
  return Json{{"nota", l.nota},
              {"tipo", l.tipo},
              {"estado", l.estado},
              {"codigo", OuNulo(l.codigo)},
              {"mensagem", l.mensagem},
              {"cfe", OuNulo(l.cfe)},
              {"chave", l.chave},
              {"data_resposta", DataJson(l.data_resposta)}};
}

// The stored document's key fields. The column holds the text with its
// declaration relabelled for the store's xml columns; the reader wants the
// UTF-8 label back, or code-page bytes when the text declares no UTF-8.
struct ResumoDocumento {
  std::string tipo;  // "CF-e de venda", "dados da venda", "CF-e de cancelamento", ...
  std::string erro;
  std::string chave;
  std::string chave_cancelada;
  int numero = 0;
  int serie_sat = 0;
  int caixa = 0;
  TDateTime emissao;
  std::string emitente;
  int itens = 0;
  int pagamentos = 0;
  std::string total;
};

std::string TextoParaLeitor(const std::string& xml) {
  std::string texto = xml;
  for (const char* rotulo : {"UTF-16", "utf-16"}) {
    // Each "UTF-16" label becomes "UTF-8". The next search starts at p + 5, just past the five
    // characters put in, so a replacement is never matched again.
    for (size_t p = texto.find(rotulo); p != std::string::npos; p = texto.find(rotulo, p + 5)) {
      texto.replace(p, 6, "UTF-8");
    }
  }
  // Only the declaration, up to and including "?>", is upper-cased and searched, so "utf-8" in
  // lower case counts too. With no "?>" in the text, npos plus 2 wraps to 1 and only the first
  // character is checked, so such a text is converted.
  const std::string inicio = MaiusculasAscii(texto.substr(0, texto.find("?>") + 2));
  if (inicio.find("UTF-8") == std::string::npos) return Utf8ParaAnsi(texto);
  return texto;
}

bool Vazio(const std::string& texto) {
  return texto.find_first_not_of(" \t\r\n") == std::string::npos;
}

ResumoDocumento LeDocumento(const LinhaFila& l) {
  ResumoDocumento r;
  // Blank text (only spaces, tabs and line breaks, see Vazio) is "nenhum". Any exception from the
  // readers or from the check below makes the document "ilegível", with its message on one line,
  // and leaves the other fields at their defaults.
  if (Vazio(l.xml)) {
    r.tipo = "nenhum";
    return r;
  }
  try {
    // The readers accept a text without the groups they look for, so a text
    // that holds no CF-e at all would show as an empty document.
    if (l.xml.find("<infCFe") == std::string::npos) {
      throw Erro("o texto não contém um CF-e (elemento infCFe ausente)");
    }
    // The presence of "<CFeCanc" picks the cancellation reader; any other text containing infCFe
    // is read as a sale.
    if (l.xml.find("<CFeCanc") != std::string::npos) {
      cfe::TCFeCanc c;
      c.SetXMLString(TextoParaLeitor(l.xml));
      // A cancellation counts as authorised only when the reader found an ID; a sale also counts
      // when it carries a device serial number.
      const bool autorizado = !c.infCFe.ID.empty();
      r.tipo = autorizado ? "CF-e de cancelamento" : "pedido de cancelamento";
      r.chave = c.infCFe.ID;
      r.chave_cancelada = c.infCFe.chCanc;
      r.numero = c.ide.nCFe;
      r.serie_sat = c.ide.nserieSAT;
      r.caixa = c.ide.numeroCaixa;
      r.emissao = c.ide.dhEmi;
      r.emitente = c.Emit.CNPJ;
      r.total = c.Total.vCFe.ToString(2);
    } else {
      cfe::TCFe c;
      c.SetXMLString(TextoParaLeitor(l.xml));
      const bool autorizado = c.ide.nserieSAT != 0 || !c.infCFe.ID.empty();
      r.tipo = autorizado ? "CF-e de venda" : "dados da venda";
      r.chave = c.infCFe.ID;
      r.numero = c.ide.nCFe;
      r.serie_sat = c.ide.nserieSAT;
      r.caixa = c.ide.numeroCaixa;
      r.emissao = c.ide.dhEmi;
      r.emitente = c.Emit.CNPJ;
      r.itens = c.Det.Count();
      r.pagamentos = c.Pagto.Count();
      // Only an authorised sale gets a total; for sale data still waiting, the total stays empty
      // and is then printed as null or not at all.
      if (autorizado) r.total = c.Total.vCFe.ToString(2);
    }
  } catch (const std::exception& e) {
    r.tipo = "ilegível";
    r.erro = UmaLinha(e.what());
  }
  return r;
}

Json DocumentoJson(const ResumoDocumento& r) {
  Json j{{"tipo", r.tipo}};
  if (!r.erro.empty()) j["erro"] = r.erro;
  // An empty or unreadable document gives only tipo (and erro); otherwise every field is written,
  // with an empty total written as null.
  if (r.tipo == "nenhum" || !r.erro.empty()) return j;
  j["chave"] = r.chave;
  if (!r.chave_cancelada.empty()) j["chave_cancelada"] = r.chave_cancelada;
  j["numero"] = r.numero;
  j["serie_sat"] = r.serie_sat;
  j["caixa"] = r.caixa;
  j["emissao"] = DataJson(r.emissao);
  j["emitente"] = r.emitente;
  j["itens"] = r.itens;
  j["pagamentos"] = r.pagamentos;
  j["total"] = r.total.empty() ? Json(nullptr) : Json(r.total);
  return j;
}

void ImprimeDocumento(const ResumoDocumento& r, std::ostream& out) {
  out << "Documento: " << r.tipo;
  if (!r.erro.empty()) out << " (" << r.erro << ")";
  out << "\n";
  if (r.tipo == "nenhum" || !r.erro.empty()) return;
  if (!r.chave.empty()) out << "  Chave: " << r.chave << "\n";
  if (!r.chave_cancelada.empty()) out << "  Cupom cancelado: " << r.chave_cancelada << "\n";
  // Zero-padded: note 42 from device 900001234 on till 5 prints "Número: 000042  SAT: 900001234
  // Caixa: 005".
  out << fmt::format("  Número: {:06}  SAT: {:09}  Caixa: {:03}\n", r.numero, r.serie_sat,
                     r.caixa);
  out << "  Emissão: " << DataHora(r.emissao) << "\n";
  out << "  Emitente: " << Ou(r.emitente) << "\n";
  // The counts line appears only with at least one item or payment, so a cancellation, which
  // leaves both at 0, skips it.
  if (r.itens > 0 || r.pagamentos > 0) {
    out << fmt::format("  Itens: {}  Pagamentos: {}\n", r.itens, r.pagamentos);
  }
  if (!r.total.empty()) out << "  Total: " << r.total << "\n";
}

void ImprimeCompleta(const LinhaFila& l, std::ostream& out) {
  // Labels come in a fixed order, and absent numbers and empty texts print as "-", so every label
  // is printed for every row.
  const std::pair<const char*, std::string> campos[] = {
      {"Nota", std::to_string(l.nota)},
      {"Tipo", fmt::format("{} ({})", Ou(l.tipo), NomeTipo(l.tipo))},
      {"Estado", fmt::format("{} ({})", Ou(l.estado), NomeEstado(l.estado))},
      {"Código", Numero(l.codigo)},
      {"Mensagem", Ou(UmaLinha(l.mensagem))},
      {"CF-e", Numero(l.cfe)},
      {"Chave", Ou(l.chave)},
      {"Data da resposta", DataHora(l.data_resposta)},
      {"Sessão", Numero(l.sessao)},
      {"Sessão consultada", Numero(l.sessao_consulta)},
      {"Versão do serviço", Numero(l.versao)},
      {"Série do SAT", Numero(l.serie_sat)},
      {"CF-e antes do envio (cfe_sat_bef)", Numero(l.cfe_antes)},
      {"CF-e depois do envio (cfe_sat_aft)", Numero(l.cfe_depois)},
      {"Id da venda móvel", Ou(l.id)},
      {"Série do caixa (seq_cxa)", Numero(l.seq_cxa)},
  };
  for (const auto& [nome, valor] : campos) out << nome << ": " << valor << "\n";
  ImprimeDocumento(LeDocumento(l), out);
}

// The keys of a listing row, plus the full row's columns and the summarised document, with absent
// numbers as null.
Json CompletaJson(const LinhaFila& l) {
  Json j = LinhaJson(l);
  j["sessao"] = OuNulo(l.sessao);
  j["sessao_consulta"] = OuNulo(l.sessao_consulta);
  j["versao"] = OuNulo(l.versao);
  j["serie_sat"] = OuNulo(l.serie_sat);
  j["cfe_sat_bef"] = OuNulo(l.cfe_antes);
  j["cfe_sat_aft"] = OuNulo(l.cfe_depois);
  j["id"] = l.id;
  j["seq_cxa"] = OuNulo(l.seq_cxa);
  j["documento"] = DocumentoJson(LeDocumento(l));
  return j;
}

// Runs a tool's database work; a database error is reported on `err` and
// gives exit status 3.
template <typename F>
int ComBanco(std::ostream& err, F&& acao) {
  // Every std::exception from the action is caught, not only database errors, so any failure
  // inside a tool ends with kSaidaErroBanco.
  try {
    return acao();
  } catch (const std::exception& e) {
    err << "tarvosat: erro no banco de dados: " << UmaLinha(e.what()) << "\n";
    return kSaidaErroBanco;
  }
}

std::vector<LinhaFila> LinhasDaNota(storage::Banco& banco, int64_t nota, const std::string& tipo) {
  // The note number goes in through IntSQL and the type through AspasSQL. An empty tipo selects
  // every type of the note, ordered by FLG_TIPO so the output order is stable.
  std::string sql = "select * from nfe_sat_documento where cod_vnd_nota = " + storage::IntSQL(nota);
  if (!tipo.empty()) sql += " and FLG_TIPO = " + storage::AspasSQL(tipo);
  sql += " order by FLG_TIPO";
  std::vector<LinhaFila> linhas;
  for (auto c = banco.Consultar(sql); !c->Eof(); c->Proximo()) linhas.push_back(LeLinha(*c, true));
  return linhas;
}

std::string NaoEncontrada(int64_t nota, const std::string& tipo) {
  return tipo.empty() ? fmt::format("tarvosat: a nota {} não está na fila\n", nota)
                      : fmt::format("tarvosat: a nota {} não tem linha do tipo {} na fila\n", nota,
                                    tipo);
}

// At most two units, rounded down: 59 gives "59 s", 125 gives "2 min 5 s", 3725 gives "1 h 2 min",
// 90061 gives "1 dias 1 h".
std::string Duracao(int64_t segundos) {
  if (segundos < 60) return fmt::format("{} s", segundos);
  if (segundos < 3600) return fmt::format("{} min {} s", segundos / 60, segundos % 60);
  if (segundos < 86400) return fmt::format("{} h {} min", segundos / 3600, segundos % 3600 / 60);
  return fmt::format("{} dias {} h", segundos / 86400, segundos % 86400 / 3600);
}

}  // namespace

std::string PastaHome(const std::string& opcao) {
  // With no option this is the program's own folder. A given path is made absolute against the
  // current working directory and passed through IncluiSeparador; ConfiguracaoDoHome appends
  // kArquivoIni to the result directly.
  if (opcao.empty()) return PastaPrograma();
  return IncluiSeparador(TextoCaminho(std::filesystem::absolute(Caminho(opcao))));
}

Configuracao ConfiguracaoDoHome(const std::string& home) {
  const std::string arquivo = home + kArquivoIni;
  // A missing ini file is not an error: LeConfiguracao gets a null file and the home folder.
  if (!ArquivoExiste(arquivo)) return LeConfiguracao(nullptr, home);
  const ArquivoIni ini = ArquivoIni::DoArquivo(arquivo);
  return LeConfiguracao(&ini, home);
}

std::unique_ptr<storage::Banco> AbreBancoLoja(const Configuracao& cfg) {
  // Nothing here catches a failure to open the connection or to run a session command; it reaches
  // the caller.
  auto banco = std::make_unique<storage::BancoOdbc>(CadeiaOdbc(cfg), cfg.motor);
  banco->Abrir();
  // The same session settings as the service's connection (day-first dates).
  for (const std::string& sql : storage::ComandosDeSessao(banco->motor())) banco->Executar(sql);
  return banco;
}

int ListaFila(storage::Banco& banco, const FiltroFila& filtro, bool json, std::ostream& out,
              std::ostream& err) {
  return ComBanco(err, [&] {
    std::vector<LinhaFila> linhas;
    // The query comes from SqlUltimasFila for this engine, with the filter's state and limit. Rows
    // are collected first so the text branch can tell an empty result apart.
    for (auto c = banco.Consultar(storage::SqlUltimasFila(banco.motor(), filtro.estado,
                                                          filtro.limite));
         !c->Eof(); c->Proximo()) {
      linhas.push_back(LeLinha(*c, false));
    }
    // JSON output is an array, empty when no row matched, with no "Nenhuma linha" message.
    if (json) {
      Json lista = Json::array();
      for (const LinhaFila& l : linhas) lista.push_back(LinhaJson(l));
      out << lista.dump(2) << "\n";
      return kSaidaOk;
    }
    if (linhas.empty()) {
      out << "Nenhuma linha na fila"
          << (filtro.estado.empty() ? "" : " com estado " + filtro.estado) << ".\n";
      return kSaidaOk;
    }
    // The header and the rows share one format. The key column is 44 wide, a full access key, and
    // the message comes last because its width is not fixed.
    out << fmt::format("{:>10} {:4} {:6} {:>6} {:>6} {:19} {:44} {}\n", "NOTA", "TIPO", "ESTADO",
                       "CÓDIGO", "CF-E", "DATA DA RESPOSTA", "CHAVE", "MENSAGEM");
    for (const LinhaFila& l : linhas) {
      out << fmt::format("{:>10} {:4} {:6} {:>6} {:>6} {:19} {:44} {}\n", l.nota, Ou(l.tipo),
                         Ou(l.estado), Numero(l.codigo), Numero(l.cfe), DataHora(l.data_resposta),
                         Ou(l.chave), UmaLinha(l.mensagem));
    }
    return kSaidaOk;
  });
}

int MostraNota(storage::Banco& banco, int64_t nota, const std::string& tipo, bool json,
               std::ostream& out, std::ostream& err) {
  return ComBanco(err, [&] {
    const std::vector<LinhaFila> linhas = LinhasDaNota(banco, nota, tipo);
    // A note with no matching row writes to err and returns kSaidaNaoEncontrada, distinct from a
    // refusal.
    if (linhas.empty()) {
      err << NaoEncontrada(nota, tipo);
      return kSaidaNaoEncontrada;
    }
    if (json) {
      Json lista = Json::array();
      for (const LinhaFila& l : linhas) lista.push_back(CompletaJson(l));
      out << lista.dump(2) << "\n";
      return kSaidaOk;
    }
    for (size_t i = 0; i < linhas.size(); ++i) {
      if (i > 0) out << "\n";
      ImprimeCompleta(linhas[i], out);
    }
    return kSaidaOk;
  });
}

int ReenviaNota(storage::Banco& banco, int64_t nota, const std::string& tipo, bool forcar,
                std::ostream& out, std::ostream& err) {
  return ComBanco(err, [&] {
    const std::vector<LinhaFila> linhas = LinhasDaNota(banco, nota, tipo);
    if (linhas.empty()) {
      err << NaoEncontrada(nota, tipo);
      return kSaidaNaoEncontrada;
    }
    // Without --tipo a note may have one row per type; requeueing more than one at once is
    // refused, and the message lists each row's type and state so the user can choose.
    if (linhas.size() > 1) {
      std::string tipos;
      for (const LinhaFila& l : linhas) tipos += (tipos.empty() ? "" : ", ") + l.tipo + " " + l.estado;
      err << fmt::format(
          "tarvosat: a nota {} tem {} linhas na fila (tipo e estado: {}); escolha uma com --tipo\n",
          nota, linhas.size(), tipos);
      return kSaidaRecusa;
    }
    const LinhaFila& l = linhas.front();
    const std::string rotulo = fmt::format("Nota {} ({})", nota, NomeTipo(l.tipo));
    // Outcomes by state: F is left as it is and succeeds, C is refused, P needs forcar after the
    // warning, E and R go back to the queue, and anything else is refused.
    if (l.estado == "F") {
      out << rotulo << ": já está na fila (F); nada mudou\n";
      return kSaidaOk;
    }
    if (l.estado == "C") {
      err << fmt::format(
          "tarvosat: {} já foi concluída (C){}; uma linha concluída não é reenviada\n", rotulo,
          l.cfe ? fmt::format(", CF-e {} chave {}", *l.cfe, Ou(l.chave)) : std::string());
      return kSaidaRecusa;
    }
    if (l.estado == "P") {
      // The second part of the warning depends on cfe_sat_bef: above 0 it quotes that number,
      // otherwise it says nothing stops a second send.
      const std::string protecao =
          l.cfe_antes && *l.cfe_antes > 0
              ? fmt::format(
                    "O último CF-e do SAT antes do envio desta linha foi o {} (cfe_sat_bef): se o "
                    "SAT mostrar um CF-e mais novo que nenhuma outra linha da fila tem, o serviço "
                    "considera a venda já feita e não a envia de novo.",
                    *l.cfe_antes)
              : std::string("Esta linha não tem cfe_sat_bef: nada impede o serviço de enviá-la "
                            "de novo ao SAT.");
      err << rotulo
          << " está em processamento (P): o serviço a reservou e não gravou a resposta "
             "(parou ou caiu no meio do envio). O SAT pode já ter emitido este cupom; reenviar "
             "pode emitir o cupom duas vezes.\n"
          << protecao
          << "\nAntes de reenviar, confira no log do serviço e com \"tarvosat sat status\" "
             "(ULTIMO_CFe) se o cupom já foi emitido.\n";
      if (!forcar) {
        err << "tarvosat: não reenviada; use --forcar para reenviar mesmo assim\n";
        return kSaidaRecusa;
      }
    } else if (l.estado != "E" && l.estado != "R") {
      err << fmt::format("tarvosat: {} tem um estado desconhecido ({}); não é reenviada\n", rotulo,
                         Ou(l.estado));
      return kSaidaRecusa;
    }
    // The update also requires the state just read, so a row the service changed in the meantime
    // is left alone. No other column is touched, which is why the message reports cfe_sat_bef as
    // kept.
    banco.Executar("update nfe_sat_documento set flg_enviada = 'F' where cod_vnd_nota = " +
                   storage::IntSQL(nota) + " and FLG_TIPO = " + storage::AspasSQL(l.tipo) +
                   " and flg_enviada = " + storage::AspasSQL(l.estado));
    // Reading back confirms the change: an update that matched no row leaves a state other than F,
    // which is reported as a change of state and refused.
    const std::vector<LinhaFila> depois = LinhasDaNota(banco, nota, l.tipo);
    if (depois.size() != 1 || depois.front().estado != "F") {
      err << fmt::format("tarvosat: {} mudou de estado enquanto era reenviada ({}); nada mudou\n",
                         rotulo, depois.empty() ? "-" : depois.front().estado);
      return kSaidaRecusa;
    }
    out << fmt::format("{}: {} -> F, volta para a fila (cfe_sat_bef {} mantido)\n", rotulo,
                       l.estado, Numero(l.cfe_antes));
    return kSaidaOk;
  });
}

int MostraStatusPublicado(storage::Banco& banco, const Relogio& relogio, int periodo_ms,
                          bool json, std::ostream& out, std::ostream& err) {
  return ComBanco(err, [&] {
    const auto c = banco.Consultar("select * from nfe_sat_cfg");
    // An empty nfe_sat_cfg is refused rather than reported as stale; only its first row is read.
    if (c->Eof()) {
      err << "tarvosat: a tabela nfe_sat_cfg não tem nenhuma linha\n";
      return kSaidaRecusa;
    }
    const TDateTime gravado = Data(*c, "data_ultimo_status");
    // The limit is two status periods in whole seconds: a 30000 ms period gives 60 s.
    const int64_t limite_s = 2 * static_cast<int64_t>(periodo_ms) / 1000;
    std::optional<int64_t> idade;
    if (!gravado.Vazia()) {
      // TDateTime counts days, so the difference times 86400 is seconds, rounded: 0.000347222 days
      // gives 30.
      idade = std::llround((relogio.Agora().valor - gravado.valor) * 86400.0);
    }
    // No recorded date counts as not current. A date ahead of the clock gives a negative age,
    // which counts as current and prints as 0 s in text.
    const bool atual = idade && *idade <= limite_s;
    if (json) {
      const Json j{{"sat_serie", Texto(*c, "sat_serie")},
                   {"sat_status", Texto(*c, "sat_status")},
                   {"lan_status", Texto(*c, "lan_status")},
                   {"ultimo_cupom_sat", OuNulo(Inteiro(*c, "ultimo_cupom_sat"))},
                   {"ultimo_cupom_sefaz", OuNulo(Inteiro(*c, "ultimo_cupom_sefaz"))},
                   {"data_ultimo_cupom", DataJson(Data(*c, "data_ultimo_cupom"))},
                   {"data_ultima_comunicacao", DataJson(Data(*c, "data_ultima_comunicacao"))},
                   {"data_ultimo_status", DataJson(gravado)},
                   {"idade_segundos", OuNulo(idade)},
                   {"limite_segundos", limite_s},
                   {"atual", atual}};
      out << j.dump(2) << "\n";
    } else {
      const std::pair<const char*, std::string> campos[] = {
          {"Série do SAT", Ou(Texto(*c, "sat_serie"))},
          {"Estado do SAT", Ou(Texto(*c, "sat_status"))},
          {"Rede (LAN)", Ou(Texto(*c, "lan_status"))},
          {"Último CF-e emitido", Numero(Inteiro(*c, "ultimo_cupom_sat"))},
          {"Último CF-e transmitido", Numero(Inteiro(*c, "ultimo_cupom_sefaz"))},
          {"Data do último CF-e", DataHora(Data(*c, "data_ultimo_cupom"))},
          {"Última comunicação com a SEFAZ", DataHora(Data(*c, "data_ultima_comunicacao"))},
          {"Status gravado em", DataHora(gravado) + (idade ? " (há " + Duracao(std::max<int64_t>(*idade, 0)) + ")" : "")},
      };
      for (const auto& [nome, valor] : campos) out << nome << ": " << valor << "\n";
    }
    // The status is written first in either form; staleness then adds a message on err and returns
    // kSaidaRecusa, so a script can go by the exit status alone.
    if (!atual) {
      err << (idade ? fmt::format("tarvosat: o status tem {}, mais que dois períodos de status "
                                  "({}): o serviço não está publicando o status do SAT\n",
                                  Duracao(*idade), Duracao(limite_s))
                    : std::string("tarvosat: o serviço ainda não publicou nenhum status do SAT\n"));
      return kSaidaRecusa;
    }
    return kSaidaOk;
  });
}

}  // namespace tarvo::service
