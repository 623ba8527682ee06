// The staff tools over a real SQLite store database through ODBC: the queue
// list, one note in full, the requeue of each state and the published status.
#include "service/ferramentas.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/arquivos.h"
#include "storage/odbc.h"
#include "storage/sql.h"

namespace tarvo::service {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

// Stored in nf_chave of sale 203 and expected word for word in the list and JSON outputs; it
// differs from the key inside the stored XML.
constexpr char kChave[] = "CFe35261211222333000181590000040190001231234567";

// The authorised sample as the service stores it: its declaration relabelled.
std::string XmlGuardado() {
  std::string xml = LeArquivo(std::string(TARVO_TEST_DATA) + "/cfe/autorizado.xml");
  // Only the first "UTF-8" is replaced; in this sample that is the declaration, so the text claims
  // UTF-16 as the service stores it, and MostraNota must still read it.
  const size_t p = xml.find("UTF-8");
  if (p != std::string::npos) xml.replace(p, 5, "UTF-16");
  return xml;
}

class FerramentasTest : public testing::Test {
 protected:
  // The database lives below the current folder and is named with "/", so a
  // Windows build under Wine reaches the same file through its ODBC bridge.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // A folder per test name, emptied before use, so leftovers from an earlier failed run or
    // another test do not mix in.
    pasta_ = fs::path(std::string("tarvo_ferramentas_") + info->name());
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    banco_ = std::make_unique<storage::BancoOdbc>(
        "Driver={SQLite3};Database=" + (pasta_ / "loja.db").generic_string() + ";Timeout=1000;",
        storage::Motor::Sqlite);
    banco_->Abrir();
    // The schema is created first; the five int columns below are then added on top of it.
    banco_->ExecutarScript(LeArquivo(std::string(TARVO_SCHEMA) + "/sqlite.sql"), 60);
    // The columns the service adds at its first start.
    for (const char* c : {"COD_SESSAO", "COD_SESSAO_CONSULTA", "COD_VERSAO_SAT", "CFE_SAT_BEF",
                          "CFE_SAT_AFT"}) {
      banco_->Executar(std::string("alter table nfe_sat_documento add ") + c + " int null");
    }
  }
  void TearDown() override {
    // Closes the connection before removing the folder, so the database file is not in use. The
    // error_code form of remove_all keeps a failed cleanup from throwing.
    banco_.reset();
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  // One row: note, type, state, answer code, message, CF-e, key, answer
  // date ('dd/mm/yyyy hh:mm:ss' as the service writes it), cfe_sat_bef.
  void Linha(int nota, const char* tipo, const char* estado, const char* codigo = "null",
             const char* mensagem = "null", const char* cfe = "null", const char* chave = "null",
             const char* data = "null", const char* bef = "null", const std::string& xml = "") {
    // Arguments are pasted into the SQL as written, so text values bring their own quotes and
    // "null" means SQL NULL. Only xml is quoted here, through AspasSQL; an empty xml gives NULL.
    banco_->Executar(fmt::format(
        "insert into nfe_sat_documento (cod_vnd_nota, FLG_TIPO, flg_enviada, cod_resposta, "
        "resposta, sat_cfe, nf_chave, data_resposta, cfe_sat_bef, documento_xml) values ({}, "
        "'{}', '{}', {}, {}, {}, {}, {}, {}, {})",
        nota, tipo, estado, codigo, mensagem, cfe, chave, data, bef,
        xml.empty() ? std::string("null") : storage::AspasSQL(xml)));
  }

  // A queue with a row in every state; note 203 also has a cancellation.
  void FilaCompleta() {
    Linha(201, "V", "F");
    // An in-process row with a cfe_sat_bef of 122 but no answer yet; it is the case that needs
    // --forcar.
    Linha(202, "V", "P", "null", "null", "null", "null", "null", "122");
    Linha(203, "V", "C", "6000", "'Emitido com sucesso'", "123", (std::string("'") + kChave + "'").c_str(),
          "'09/12/2026 14:05:31'", "122", XmlGuardado());
    Linha(204, "V", "E", "6001", "'Código de ativação inválido'", "null", "null",
          "'08/12/2026 10:00:00'", "118");
    Linha(205, "V", "R", "6010", "'Rejeição: erro de validação'", "null", "null",
          "'31/12/2025 23:59:59'");
    // The cancellation of 203, dated later than the sale, so it sorts before it among answered
    // rows.
    Linha(203, "X", "E", "7001", "'Código de ativação inválido'", "null", "null",
          "'09/12/2026 15:00:00'");
  }

  std::string Estado(int nota, const char* tipo = "V") {
    auto c = banco_->Consultar(fmt::format(
        "select flg_enviada from nfe_sat_documento where cod_vnd_nota = {} and FLG_TIPO = '{}'",
        nota, tipo));
    // Returns "" when no row matches, which the requeue cases expect for note 999.
    return c->Eof() ? "" : c->ComoTexto("flg_enviada");
  }

  fs::path pasta_;
  std::unique_ptr<storage::BancoOdbc> banco_;
  std::ostringstream out_;
  std::ostringstream err_;
};

std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::istringstream in(texto);
  // getline stops at end of input, so a trailing newline adds no empty line.
  for (std::string l; std::getline(in, l);) linhas.push_back(l);
  return linhas;
}

// The note number at the start of each line after the header.
std::vector<int> Notas(const std::string& texto) {
  std::vector<int> notas;
  const std::vector<std::string> linhas = Linhas(texto);
  // Starts at 1 to skip the header. std::stoi reads the leading integer and stops at the first
  // non-digit.
  for (size_t i = 1; i < linhas.size(); ++i) notas.push_back(std::stoi(linhas[i]));
  return notas;
}

TEST_F(FerramentasTest, ListaMaisRecentesPrimeiroComFiltroELimite) {
  FilaCompleta();
  ASSERT_EQ(ListaFila(*banco_, {}, false, out_, err_), kSaidaOk) << err_.str();
  // Rows without an answer first, then by answer date (day-first text on
  // SQLite, so 31/12/2025 is older than 08/12/2026).
  EXPECT_EQ(Notas(out_.str()), (std::vector<int>{202, 201, 203, 203, 204, 205}));
  const std::vector<std::string> linhas = Linhas(out_.str());
  EXPECT_THAT(linhas[0], HasSubstr("NOTA TIPO ESTADO"));
  EXPECT_THAT(linhas[4], HasSubstr(" V    C        6000    123 09/12/2026 14:05:31 " +
                                   std::string(kChave) + " Emitido com sucesso"));
  // Missing answer fields print as "-".
  EXPECT_THAT(linhas[2], HasSubstr(" V    F           -      - -"));

  struct Caso {
    FiltroFila filtro;
    std::vector<int> notas;
  };
  // Filter E matches sale 204 and the cancellation of 203, newer first. A limit of 3 keeps the
  // first three of the full order.
  const Caso casos[] = {
      {{"E", 20}, {203, 204}},
      {{"R", 20}, {205}},
      {{"", 3}, {202, 201, 203}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.filtro.estado + " " + std::to_string(c.filtro.limite));
    std::ostringstream out;
    ASSERT_EQ(ListaFila(*banco_, c.filtro, false, out, err_), kSaidaOk);
    EXPECT_EQ(Notas(out.str()), c.notas);
  }
  std::ostringstream vazia;
  EXPECT_EQ(ListaFila(*banco_, {"P", 20}, false, vazia, err_), kSaidaOk);
  // The first listing still has P rows. After they are deleted, the same filter prints one
  // sentence naming the state and still returns kSaidaOk, so an empty result is not an error.
  banco_->Executar("delete from nfe_sat_documento where flg_enviada = 'P'");
  std::ostringstream nenhuma;
  EXPECT_EQ(ListaFila(*banco_, {"P", 20}, false, nenhuma, err_), kSaidaOk);
  EXPECT_EQ(nenhuma.str(), "Nenhuma linha na fila com estado P.\n");
}

TEST_F(FerramentasTest, ListaEmJson) {
  FilaCompleta();
  ASSERT_EQ(ListaFila(*banco_, {"", 4}, true, out_, err_), kSaidaOk);
  const auto j = nlohmann::json::parse(out_.str());
  ASSERT_TRUE(j.is_array());
  ASSERT_EQ(j.size(), 4u);
  // In JSON, missing numbers and dates stay null, but missing text fields (mensagem, chave) become
  // "".
  EXPECT_EQ(j[0], nlohmann::json::parse(R"({"nota": 202, "tipo": "V", "estado": "P",
      "codigo": null, "mensagem": "", "cfe": null, "chave": "", "data_resposta": null})"));
  EXPECT_EQ(j[2]["tipo"], "X");
  EXPECT_EQ(j[3]["codigo"], 6000);
  EXPECT_EQ(j[3]["cfe"], 123);
  EXPECT_EQ(j[3]["chave"], kChave);
  // The stored day-first text is turned into a year-first date.
  EXPECT_EQ(j[3]["data_resposta"], "2026-12-09 14:05:31");
}

TEST_F(FerramentasTest, MostraNotaComODocumento) {
  FilaCompleta();
  ASSERT_EQ(MostraNota(*banco_, 203, "V", false, out_, err_), kSaidaOk) << err_.str();
  const std::string texto = out_.str();
  EXPECT_THAT(texto, HasSubstr("Nota: 203\nTipo: V (venda)\nEstado: C (concluída)\nCódigo: 6000\n"
                               "Mensagem: Emitido com sucesso\nCF-e: 123\n"));
  // cfe_sat_bef is shown on its own line, under its column name.
  EXPECT_THAT(texto, HasSubstr("CF-e antes do envio (cfe_sat_bef): 122\n"));
  // The stored document read back through the reader, its label restored.
  EXPECT_THAT(texto, HasSubstr("Documento: CF-e de venda\n"
                               "  Chave: 35240512345678000195590001234560000421234567\n"
                               "  Número: 000042  SAT: 000123456  Caixa: 001\n"));
  EXPECT_THAT(texto, HasSubstr("  Emitente: 12345678000195\n"));
  EXPECT_THAT(texto, Not(HasSubstr("X (cancelamento)")));

  // Without a type, both rows of the note.
  std::ostringstream ambas;
  ASSERT_EQ(MostraNota(*banco_, 203, "", false, ambas, err_), kSaidaOk);
  EXPECT_THAT(ambas.str(), HasSubstr("Tipo: X (cancelamento)"));
  // The cancellation row has no XML, so its document is "nenhum".
  EXPECT_THAT(ambas.str(), HasSubstr("Documento: nenhum"));

  std::ostringstream json;
  ASSERT_EQ(MostraNota(*banco_, 203, "V", true, json, err_), kSaidaOk);
  const auto j = nlohmann::json::parse(json.str());
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["cfe_sat_bef"], 122);
  // cod_sessao stays NULL in this row, so sessao is null.
  EXPECT_EQ(j[0]["sessao"], nullptr);
  EXPECT_EQ(j[0]["documento"]["tipo"], "CF-e de venda");
  EXPECT_EQ(j[0]["documento"]["emitente"], "12345678000195");
  EXPECT_FALSE(j[0]["documento"]["chave"].get<std::string>().empty());

  std::ostringstream nada;
  // An unknown note returns kSaidaNaoEncontrada, with the message on err only.
  EXPECT_EQ(MostraNota(*banco_, 999, "", false, nada, err_), kSaidaNaoEncontrada);
  EXPECT_EQ(err_.str(), "tarvosat: a nota 999 não está na fila\n");
  EXPECT_EQ(nada.str(), "");
}

TEST_F(FerramentasTest, DocumentoIlegivelNaoImpedeAVisao) {
  Linha(301, "V", "E", "6001", "null", "null", "null", "null", "null", "isto não é um CF-e");
  ASSERT_EQ(MostraNota(*banco_, 301, "", false, out_, err_), kSaidaOk);
  // An unreadable document still returns kSaidaOk; the reader's failure is shown in place of the
  // document.
  EXPECT_THAT(out_.str(), HasSubstr("Documento: ilegível (o texto não contém um CF-e"));
}

TEST_F(FerramentasTest, ReenviaCadaEstado) {
  FilaCompleta();
  struct Caso {
    int nota;
    const char* tipo;
    bool forcar;
    int saida;
    const char* estado_depois;
    const char* saida_padrao;  // exact, or empty
    const char* erro_contem;   // substring of the error output, or empty
  };
  // The cases share one database and run in order, so P is refused before the forced case moves it
  // to F. E and R return to F and print the kept cfe_sat_bef ("-" when null). F changes nothing. A
  // note with two rows needs a type. A concluded sale is refused with its CF-e and key. With
  // forcar, err names the counter to check on the device.
  const Caso casos[] = {
      {204, "", false, kSaidaOk, "F",
       "Nota 204 (venda): E -> F, volta para a fila (cfe_sat_bef 118 mantido)\n", ""},
      {205, "", false, kSaidaOk, "F",
       "Nota 205 (venda): R -> F, volta para a fila (cfe_sat_bef - mantido)\n", ""},
      {201, "", false, kSaidaOk, "F", "Nota 201 (venda): já está na fila (F); nada mudou\n", ""},
      {203, "", false, kSaidaRecusa, "C", "", "tem 2 linhas na fila (tipo e estado: V C, X E)"},
      {203, "V", false, kSaidaRecusa, "C", "", "já foi concluída (C), CF-e 123 chave"},
      {202, "", false, kSaidaRecusa, "P", "", "reenviar pode emitir o cupom duas vezes"},
      {202, "", true, kSaidaOk, "F",
       "Nota 202 (venda): P -> F, volta para a fila (cfe_sat_bef 122 mantido)\n",
       "foi o 122 (cfe_sat_bef)"},
      {999, "", false, kSaidaNaoEncontrada, "", "", "a nota 999 não está na fila"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.nota) + c.tipo + (c.forcar ? " --forcar" : ""));
    std::ostringstream out, err;
    EXPECT_EQ(ReenviaNota(*banco_, c.nota, c.tipo, c.forcar, out, err), c.saida) << err.str();
    // Estado looks at the sale row by default; for 203 that row stays C throughout.
    EXPECT_EQ(Estado(c.nota), c.estado_depois);
    if (*c.saida_padrao != '\0') {
      EXPECT_EQ(out.str(), c.saida_padrao);
    }
    if (*c.erro_contem != '\0') {
      EXPECT_THAT(err.str(), HasSubstr(c.erro_contem));
    }
  }
  // The cancellation picked by its type; the sale of the same note untouched.
  std::ostringstream out, err;
  EXPECT_EQ(ReenviaNota(*banco_, 203, "X", false, out, err), kSaidaOk);
  EXPECT_EQ(Estado(203, "X"), "F");
  EXPECT_EQ(Estado(203, "V"), "C");
  // The counter that protects a requeued sale is kept.
  auto c = banco_->Consultar("select cfe_sat_bef from nfe_sat_documento where cod_vnd_nota = 202");
  EXPECT_EQ(c->ComoInteiro("cfe_sat_bef"), 122);
}

TEST_F(FerramentasTest, ProcessamentoSemContadorAvisaQueNadaProtege) {
  Linha(401, "V", "P");
  // A P row without cfe_sat_bef is refused. The message says nothing guards against a second
  // emission and points to --forcar, and the state is unchanged.
  EXPECT_EQ(ReenviaNota(*banco_, 401, "", false, out_, err_), kSaidaRecusa);
  EXPECT_THAT(err_.str(), HasSubstr("não tem cfe_sat_bef: nada impede"));
  EXPECT_THAT(err_.str(), HasSubstr("use --forcar"));
  EXPECT_EQ(Estado(401), "P");
}

TEST_F(FerramentasTest, StatusAtualEAntigo) {
  banco_->Executar(
      "insert into nfe_sat_cfg (Numero_Caixa, sat_serie, sat_status, lan_status, "
      "ultimo_cupom_sat, ultimo_cupom_sefaz, data_ultimo_cupom, data_ultima_comunicacao, "
      "data_ultimo_status) values (1, '900004019', 'DESBLOQUEADO', 'CONECTADO', 123, 120, "
      "'09/12/2026 13:00:00', '09/12/2026 13:30:00', '09/12/2026 14:00:00')");
  struct Caso {
    TDateTime agora;
    int saida;
    const char* idade;
  };
  // With a period of 300000 ms the limit is two periods, 600 s. Ages of 5 min 31 s and exactly 10
  // min 0 s pass, while 10 min 1 s is refused, so the limit is inclusive. An age of 43 hours
  // prints as "1 dias 19 h".
  const Caso casos[] = {
      {EncodeDateTime(2026, 12, 9, 14, 5, 31), kSaidaOk, "(há 5 min 31 s)"},
      {EncodeDateTime(2026, 12, 9, 14, 10, 0), kSaidaOk, "(há 10 min 0 s)"},
      {EncodeDateTime(2026, 12, 9, 14, 10, 1), kSaidaRecusa, "(há 10 min 1 s)"},
      {EncodeDateTime(2026, 12, 11, 9, 0, 0), kSaidaRecusa, "(há 1 dias 19 h)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.idade);
    RelogioManual relogio(c.agora);
    std::ostringstream out, err;
    EXPECT_EQ(MostraStatusPublicado(*banco_, relogio, 300000, false, out, err), c.saida);
    EXPECT_THAT(out.str(), HasSubstr("Status gravado em: 09/12/2026 14:00:00 " +
                                     std::string(c.idade) + "\n"));
    if (c.saida == kSaidaRecusa) {
      EXPECT_THAT(err.str(), HasSubstr("mais que dois períodos de status (10 min 0 s)"));
    } else {
      EXPECT_EQ(err.str(), "");
    }
  }
  // Two minutes after the stored status: text output lists every field in a fixed order.
  RelogioManual relogio(EncodeDateTime(2026, 12, 9, 14, 2, 0));
  ASSERT_EQ(MostraStatusPublicado(*banco_, relogio, 300000, false, out_, err_), kSaidaOk);
  EXPECT_EQ(out_.str(),
            "Série do SAT: 900004019\nEstado do SAT: DESBLOQUEADO\nRede (LAN): CONECTADO\n"
            "Último CF-e emitido: 123\nÚltimo CF-e transmitido: 120\n"
            "Data do último CF-e: 09/12/2026 13:00:00\n"
            "Última comunicação com a SEFAZ: 09/12/2026 13:30:00\n"
            "Status gravado em: 09/12/2026 14:00:00 (há 2 min 0 s)\n");

  std::ostringstream json;
  ASSERT_EQ(MostraStatusPublicado(*banco_, relogio, 300000, true, json, err_), kSaidaOk);
  // The JSON output gives the same figures with year-first dates, the age in seconds (120), the
  // limit of two periods (600) and a boolean atual.
  EXPECT_EQ(nlohmann::json::parse(json.str()), nlohmann::json::parse(R"({
      "sat_serie": "900004019", "sat_status": "DESBLOQUEADO", "lan_status": "CONECTADO",
      "ultimo_cupom_sat": 123, "ultimo_cupom_sefaz": 120,
      "data_ultimo_cupom": "2026-12-09 13:00:00", "data_ultima_comunicacao": "2026-12-09 13:30:00",
      "data_ultimo_status": "2026-12-09 14:00:00", "idade_segundos": 120,
      "limite_segundos": 600, "atual": true})"));
}

TEST_F(FerramentasTest, StatusNuncaPublicadoOuSemLinha) {
  RelogioManual relogio;
  // An empty nfe_sat_cfg table is refused with its own message.
  EXPECT_EQ(MostraStatusPublicado(*banco_, relogio, 300000, false, out_, err_), kSaidaRecusa);
  EXPECT_EQ(err_.str(), "tarvosat: a tabela nfe_sat_cfg não tem nenhuma linha\n");

  banco_->Executar("insert into nfe_sat_cfg (Numero_Caixa) values (1)");
  std::ostringstream out, err;
  // A row holding only Numero_Caixa counts as never published: the JSON is still printed, with
  // atual false, and the result is kSaidaRecusa.
  EXPECT_EQ(MostraStatusPublicado(*banco_, relogio, 300000, true, out, err), kSaidaRecusa);
  EXPECT_EQ(nlohmann::json::parse(out.str())["atual"], false);
  EXPECT_EQ(err.str(), "tarvosat: o serviço ainda não publicou nenhum status do SAT\n");
}

TEST_F(FerramentasTest, ErroDoBancoSai3) {
  banco_->Executar("drop table nfe_sat_documento");
  RelogioManual relogio;
  // Once the table is dropped, each tool returns kSaidaErroBanco, writes the driver's message
  // after the prefix to err, and writes nothing to out.
  EXPECT_EQ(ListaFila(*banco_, {}, false, out_, err_), kSaidaErroBanco);
  EXPECT_EQ(MostraNota(*banco_, 1, "", false, out_, err_), kSaidaErroBanco);
  EXPECT_EQ(ReenviaNota(*banco_, 1, "", false, out_, err_), kSaidaErroBanco);
  EXPECT_THAT(err_.str(), HasSubstr("tarvosat: erro no banco de dados: no such table"));
  EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace tarvo::service
