// The ODBC backend against a real SQLite database through the SQLite3 ODBC
// driver: connection, statements, queries, NULLs, large and accented texts,
// the server's error texts, single-row writes, scripts and attached archives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "storage/dialeto.h"
#include "storage/esquema.h"
#include "storage/estrutura.h"
#include "storage/odbc.h"
#include "storage/sql.h"

namespace tarvo::storage {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;

namespace fs = std::filesystem;

// Reads the whole file in binary so the bytes compare exactly, as with the schema text checked
// against EsquemaSqlite(); a file that cannot be opened yields an empty string, which CriaLoja
// rejects.
std::string LeTexto(const fs::path& arquivo) {
  std::ifstream in(arquivo, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Each test gets its own fresh folder and an already open SQLite connection to loja.db inside it,
// so tests share no database state.
class OdbcSqliteTest : public testing::Test {
 protected:
  // The databases live in a folder below the current one, named with "/":
  // the same text then reaches the same file from a Windows build run under
  // Wine, whose ODBC bridge hands it to the Linux driver.
  void SetUp() override {
    // The static counter keeps two folder names distinct even when two SetUp calls read the same
    // clock tick.
    static std::atomic<int> contador{0};
    pasta_ = fs::path("tarvo_odbc_" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                      "_" + std::to_string(contador++));
    fs::create_directories(pasta_);
    // loja.db does not exist yet in the fresh folder; without NoCreat=1 in the string the open
    // creates it, unlike the refusals in SoAbreUmBancoQueExiste.
    banco_ = std::make_unique<BancoOdbc>(Cadeia(pasta_ / "loja.db"), Motor::Sqlite);
    banco_->Abrir();
  }
  void TearDown() override {
    // The connection is closed first so the database file is no longer held open when the folder
    // is removed; the error_code overload keeps a failed removal from throwing out of TearDown.
    banco_.reset();
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  static std::string Cadeia(const fs::path& arquivo) {
    // generic_string gives the "/" separators that the SetUp comment relies on, on every platform.
    return "Driver={SQLite3};Database=" + arquivo.generic_string() + ";Timeout=5000;";
  }

  void CriaLoja() {
    // The schema file sits two levels above TARVO_TEST_DATA, under schema/sqlite.sql.
    const std::string script =
        LeTexto(fs::path(TARVO_TEST_DATA).parent_path().parent_path() / "schema" / "sqlite.sql");
    // An ASSERT inside this helper only returns from CriaLoja, not from the calling test.
    ASSERT_FALSE(script.empty());
    banco_->ExecutarScript(script, 120);
  }

  fs::path pasta_;
  std::unique_ptr<BancoOdbc> banco_;
};

// Column names are matched without regard to case or alias spelling ("N", "TEXTO", "Valor"), and a
// NULL is read as the type's zero value while EhNulo still tells it apart.
TEST_F(OdbcSqliteTest, ExecutaEConsultaComAsRegrasDeNulo) {
  EXPECT_TRUE(banco_->Conectado());
  banco_->Executar("create table t (n int, texto varchar(20), valor decimal(15,2), quando datetime)");
  banco_->Executar("insert into t values (7, 'sete', 25.9, " +
                   DataHoraSQL(EncodeDateTime(2026, 12, 9, 14, 5, 31)) + ")");
  banco_->Executar("insert into t values (null, null, null, null)");

  // SQLite sorts NULL as the smallest value, so with "desc" the row with 7 comes first and the
  // all-NULL row second.
  auto c = banco_->Consultar("select n, texto AS Texto, valor, quando from t order by n desc");
  ASSERT_FALSE(c->Eof());
  EXPECT_EQ(c->ComoInteiro("N"), 7);
  EXPECT_EQ(c->ComoTexto("TEXTO"), "sete");
  EXPECT_DOUBLE_EQ(c->ComoDouble("Valor"), 25.9);
  EXPECT_EQ(c->ComoDataHora("quando"), EncodeDateTime(2026, 12, 9, 14, 5, 31));
  // An unknown field name throws, and the message carries the name asked for.
  EXPECT_THAT([&] { c->ComoTexto("nao_tem"); },
              ThrowsMessage<ErroBanco>("Campo 'nao_tem' não encontrado"));
  c->Proximo();
  ASSERT_FALSE(c->Eof());
  EXPECT_TRUE(c->EhNulo("n"));
  EXPECT_EQ(c->ComoInteiro("n"), 0);
  EXPECT_EQ(c->ComoTexto("texto"), "");
  EXPECT_EQ(c->ComoDouble("valor"), 0.0);
  EXPECT_EQ(c->ComoDataHora("quando"), TDateTime());
  c->Proximo();
  EXPECT_TRUE(c->Eof());

  // A query with no rows is at Eof at once; max() over no rows still returns one row whose NULL
  // reads as 0.
  EXPECT_TRUE(banco_->Consultar("select * from t where n = 99")->Eof());
  auto maximo = banco_->Consultar("select max(n) as num from t where n > 100");
  ASSERT_FALSE(maximo->Eof());
  EXPECT_EQ(maximo->ComoInteiro("num"), 0);
}

// Mixes two-, three- and four-byte UTF-8 characters, so any narrowing of wide text shows up.
constexpr char kAcentuado[] = "Ação çÇ ãõ é ü ñ € 😀";

// False only where the driver manager cannot carry every character: Wine's
// ODBC bridge hands wide text to the Linux SQLite driver through an 8-bit
// code page, while a Windows driver takes it whole. Never false on Linux,
// where a lost character is a fault of the backend.
bool UnicodeInteiro(Banco& banco) {
#ifdef _WIN32
  // Round-trips the text through a select literal; a changed result or any error counts as a
  // driver manager that cannot carry it.
  try {
    return banco.Consultar("select " + AspasSQL(kAcentuado) + " as x")->ComoTexto("x") ==
           kAcentuado;
  } catch (const ErroBanco&) {
    return false;
  }
#else
  // On Linux the check is skipped and text is always taken as whole.
  return true;
#endif
}

TEST_F(OdbcSqliteTest, TextoGrandeVoltaInteiro) {
  // With a narrowing driver manager the piece falls back to plain ASCII, so the size and content
  // checks still run.
  const std::string pedaco = UnicodeInteiro(*banco_)
                                 ? "<det><xProd>Pão de Açúcar € 😀 'aspas'</xProd></det>"
                                 : "<det><xProd>Pao de Acucar 'aspas'</xProd></det>";
  banco_->Executar("create table x (id int, documento_xml text)");
  // Grows the document to just past 500 KiB, far beyond any small fixed buffer, so a value cut
  // short on read would fail the size check.
  std::string grande = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><CFe>";
  while (grande.size() < 500 * 1024) grande += pedaco;
  grande += "</CFe>";

  // Row 1 goes in as a quoted literal and row 2 through GravarLinha, so both write paths are read
  // back and compared.
  banco_->Executar("insert into x values (1, " + AspasSQL(grande) + ")");
  banco_->GravarLinha("x", {}, {{"id", int64_t{2}}, {"documento_xml", grande}});

  auto c = banco_->Consultar("select id, documento_xml from x order by id");
  for (int id = 1; id <= 2; ++id) {
    SCOPED_TRACE(id);
    ASSERT_FALSE(c->Eof());
    const std::string lido = c->ComoTexto("documento_xml");
    EXPECT_EQ(lido.size(), grande.size());
    // A plain boolean check keeps a failure from printing half a megabyte of text twice.
    EXPECT_TRUE(lido == grande);
    c->Proximo();
  }
}

TEST_F(OdbcSqliteTest, TextoAcentuadoVoltaIgual) {
  if (!UnicodeInteiro(*banco_)) {
    GTEST_SKIP() << "the driver manager narrows wide text (Wine over unixODBC)";
  }
  banco_->Executar("create table x (id int, texto text)");
  banco_->Executar("insert into x values (1, " + AspasSQL(kAcentuado) + ")");
  banco_->GravarLinha("x", {}, {{"id", int64_t{2}}, {"texto", std::string(kAcentuado)}});
  // length() is computed by SQLite itself, so it counts characters as stored in the file.
  auto c = banco_->Consultar("select texto, length(texto) as n from x order by id");
  for (int id = 1; id <= 2; ++id) {
    SCOPED_TRACE(id);
    ASSERT_FALSE(c->Eof());
    EXPECT_EQ(c->ComoTexto("texto"), kAcentuado);
    // The text reached the file as UTF-8, as SQLite's own functions see it.
    EXPECT_EQ(c->ComoInteiro("n"), 20);
    c->Proximo();
  }
}

// The exception message is the server's text unchanged, while detalhe() holds the SQLSTATE; both
// Executar and Consultar are checked.
TEST_F(OdbcSqliteTest, ErrosTrazemOTextoDoServidor) {
  struct Caso {
    std::string sql, mensagem;
  };
  const Caso casos[] = {
      {"selec x", "near \"selec\": syntax error"},
      {"select * from nao_existe", "no such table: nao_existe"},
      {"update loja set nao_existe = 1", "no such column: nao_existe"},
  };
  // The table exists so the third case fails on the column, not on the table.
  banco_->Executar("create table loja (cnpj varchar(14))");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    try {
      banco_->Executar(c.sql);
      ADD_FAILURE() << "sem erro";
    } catch (const ErroBanco& e) {
      EXPECT_EQ(std::string(e.what()), c.mensagem);
      EXPECT_THAT(e.detalhe(), HasSubstr("SQLSTATE HY000"));
    }
    EXPECT_THAT([&] { banco_->Consultar(c.sql); }, ThrowsMessage<ErroBanco>(c.mensagem));
  }
  // The connection is still usable after a refusal.
  EXPECT_NO_THROW(banco_->Executar("insert into loja values ('1')"));
}

// GravarLinha with an empty key inserts a row; with key columns it updates the row matching all of
// them.
TEST_F(OdbcSqliteTest, GravarLinhaInsereEAtualiza) {
  banco_->Executar(
      "create table doc (cod_vnd_nota int, modo_emissao int default 0, data_emissao datetime, "
      "nf_chave varchar(44), documento_xml text, vlr decimal(15,2))");
  const TDateTime quando = EncodeDateTime(2026, 7, 1, 0, 0, 5);
  // modo_emissao is left out, so the column default 0 applies; the update below matches on it.
  banco_->GravarLinha("doc", {},
                      {{"cod_vnd_nota", int64_t{15}}, {"data_emissao", quando},
                       {"nf_chave", std::string("3526")}, {"documento_xml", std::string("<a/>")},
                       {"vlr", 2.5}});
  // An empty Valor writes NULL, which EhNulo("vlr") confirms afterwards.
  banco_->GravarLinha("doc", {{"cod_vnd_nota", int64_t{15}}, {"modo_emissao", int64_t{0}}},
                      {{"documento_xml", std::string("<b>d'Água</b>")}, {"vlr", Valor{}}});

  auto c = banco_->Consultar("select * from doc");
  ASSERT_FALSE(c->Eof());
  EXPECT_EQ(c->ComoInteiro("cod_vnd_nota"), 15);
  EXPECT_EQ(c->ComoInteiro("modo_emissao"), 0);
  // A datetime read as text comes back as day/month/year with seconds, while ComoDataHora gives
  // back the exact value written.
  EXPECT_EQ(c->ComoTexto("data_emissao"), "01/07/2026 00:00:05");
  EXPECT_EQ(c->ComoDataHora("data_emissao"), quando);
  EXPECT_EQ(c->ComoTexto("nf_chave"), "3526");
  EXPECT_EQ(c->ComoTexto("documento_xml"), "<b>d'Água</b>");
  EXPECT_TRUE(c->EhNulo("vlr"));
  c->Proximo();
  EXPECT_TRUE(c->Eof());

  // A key that matches no row throws kErroLinhaNaoEncontrada instead of inserting a new row.
  EXPECT_THAT([&] {
    banco_->GravarLinha("doc", {{"cod_vnd_nota", int64_t{16}}}, {{"vlr", 1.0}});
  }, ThrowsMessage<ErroBanco>(kErroLinhaNaoEncontrada));
  // An unknown column makes the write fail with a message that names it.
  EXPECT_THAT([&] { banco_->GravarLinha("doc", {}, {{"nao_tem", int64_t{1}}}); },
              ThrowsMessage<ErroBanco>(HasSubstr("nao_tem")));
}

TEST_F(OdbcSqliteTest, ScriptDeVariosComandos) {
  // Statements split on ";" with a block comment between them still run; two inserts give a count
  // of 2.
  banco_->ExecutarScript("create table a (x int);\n/* comentário */\ninsert into a values (1);\n"
                         "insert into a values (2);\n",
                         120);
  EXPECT_EQ(banco_->Consultar("select count(*) as n from a")->ComoInteiro("n"), 2);
  // A failing statement later in the script makes the whole call throw; whether the earlier insert
  // stays is not checked.
  EXPECT_THROW(banco_->ExecutarScript("insert into a values (3);\ninsert into nao_existe values (1);",
                                      120),
               ErroBanco);
}

TEST_F(OdbcSqliteTest, SemConexao) {
  // The folder "nao/existe" is missing, so even a creating open cannot make the file.
  BancoOdbc ruim(Cadeia(pasta_ / "nao" / "existe" / "loja.db"), Motor::Sqlite);
  EXPECT_THROW(ruim.Abrir(), ErroBanco);
  EXPECT_FALSE(ruim.Conectado());
  // Without a connection both calls fail with kErroSemConexao before reaching the driver.
  EXPECT_THAT([&] { ruim.Executar("select 1"); }, ThrowsMessage<ErroBanco>(kErroSemConexao));
  EXPECT_THAT([&] { ruim.Consultar("select 1"); }, ThrowsMessage<ErroBanco>(kErroSemConexao));

  struct Caso {
    std::string cadeia;
    Motor motor;
  };
  const Caso recusadas[] = {
      {"Driver={NaoExiste};Database=x;", Motor::Sqlite},
      // A SQL Server that is not there (nothing listens on port 1).
      {"Driver={FreeTDS};Server=127.0.0.1;Port=1;Database=BancoTarvo;UID=sa;PWD=x;"
       "TDS_Version=7.4;ClientCharset=UTF-8;",
       Motor::SqlServer},
  };
  // An unknown driver and a port with no listener both fail with a non-empty message and a
  // SQLSTATE in the detail.
  for (const Caso& c : recusadas) {
    SCOPED_TRACE(c.cadeia);
    BancoOdbc recusado(c.cadeia, c.motor);
    try {
      recusado.Abrir();
      ADD_FAILURE() << "sem erro";
    } catch (const ErroBanco& e) {
      EXPECT_NE(std::string(e.what()), "");
      EXPECT_THAT(e.detalhe(), HasSubstr("SQLSTATE"));
    }
    EXPECT_FALSE(recusado.Conectado());
  }

  // A closed connection refuses statements, and the same object can be opened again afterwards.
  banco_->Fechar();
  EXPECT_FALSE(banco_->Conectado());
  EXPECT_THROW(banco_->Executar("select 1"), ErroBanco);
  banco_->Abrir();
  EXPECT_TRUE(banco_->Conectado());
}

// The connection never makes the store database: a file that is not there,
// that an earlier creating open left empty, or that is no database refuses
// the connection as an unreachable server does, and stays as it was.
TEST_F(OdbcSqliteTest, SoAbreUmBancoQueExiste) {
  // The table lets the later open of loja.db show that it reached the existing file.
  banco_->Executar("create table t (x int)");
  const auto sem_criar = [](const fs::path& arquivo) { return Cadeia(arquivo) + "NoCreat=1;"; };
  const fs::path ausente = pasta_ / "lojaa.db";
  const fs::path vazio = pasta_ / "vazio.db";
  const fs::path texto = pasta_ / "texto.db";
  // Flushing the temporary stream leaves a zero-byte file behind.
  std::ofstream(vazio, std::ios::binary).flush();
  std::ofstream(texto, std::ios::binary) << "nao sou um banco de dados\n";
  struct Caso {
    fs::path arquivo;
    const char* mensagem;
  };
  // Only the empty file has its own message; the missing and non-database files share
  // kErroArquivoBanco, each formatted with the path.
  const Caso casos[] = {
      {ausente, kErroArquivoBanco}, {vazio, kErroBancoVazio}, {texto, kErroArquivoBanco}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo.generic_string());
    BancoOdbc banco(sem_criar(c.arquivo), Motor::Sqlite);
    // fmt::runtime is needed because the format text comes from a variable, not a literal.
    EXPECT_THAT([&] { banco.Abrir(); },
                ThrowsMessage<ErroBanco>(
                    fmt::format(fmt::runtime(c.mensagem), c.arquivo.generic_string())));
    EXPECT_FALSE(banco.Conectado());
  }
  // After the refusals the missing file is still absent, the empty one still empty, and the text
  // file unchanged.
  EXPECT_FALSE(fs::exists(ausente));
  EXPECT_EQ(fs::file_size(vazio), 0u);
  EXPECT_EQ(LeTexto(texto), "nao sou um banco de dados\n");

  BancoOdbc existente(sem_criar(pasta_ / "loja.db"), Motor::Sqlite);
  existente.Abrir();
  EXPECT_TRUE(existente.Conectado());
  EXPECT_TRUE(existente.Consultar("select * from t")->Eof());

  // A stopping service opens nothing, not even a database it may create.
  std::atomic<bool> parar{true};
  // This string lacks NoCreat=1, so the open would create the file; the stop flag, already set,
  // refuses it first.
  BancoOdbc parando(Cadeia(ausente), Motor::Sqlite, OpcoesOdbc{.parar = &parar});
  EXPECT_THAT([&] { parando.Abrir(); }, ThrowsMessage<ErroBanco>(kErroConexaoInterrompida));
  EXPECT_FALSE(fs::exists(ausente));
}

// The schema built into the program is schema/sqlite.sql; it fills a new
// database, and in one that lacks tables adds only those, with their
// indexes, leaving the others and their rows alone.
TEST_F(OdbcSqliteTest, EsquemaCriaSoAsTabelasQueFaltam) {
  // The embedded schema must match the file byte for byte.
  EXPECT_EQ(EsquemaSqlite(),
            LeTexto(fs::path(TARVO_TEST_DATA).parent_path().parent_path() / "schema" / "sqlite.sql"));
  const std::vector<std::string> todas = {"nfe_sat_documento", "nfe_sat_cfg", "loja",
                                          "vnd_nota", "vnd_item", "vnd_nota_forma_pag",
                                          "cad_tef", "id_cupom", "produto"};
  // The first call creates all nine tables and returns their names in this order; the second finds
  // nothing missing.
  EXPECT_EQ(CriaTabelasFaltantes(*banco_, EsquemaSqlite()), todas);
  EXPECT_EQ(CriaTabelasFaltantes(*banco_, EsquemaSqlite()), std::vector<std::string>{});

  banco_->Executar("insert into loja (cod_loja, cnpj) values (1, '11222333000181')");
  banco_->Executar("drop table nfe_sat_documento");
  // Dropped with mixed case, the table is still reported as "cad_tef", since SQLite names ignore
  // case.
  banco_->Executar("drop table Cad_TEF");
  banco_->Executar("create table outra (x int)");
  EXPECT_EQ(CriaTabelasFaltantes(*banco_, EsquemaSqlite()),
            (std::vector<std::string>{"nfe_sat_documento", "cad_tef"}));
  EXPECT_EQ(banco_->Consultar("select cnpj from loja")->ComoTexto("cnpj"), "11222333000181");
  // The dropped table's index is created again along with it.
  EXPECT_FALSE(banco_->Consultar("select name from sqlite_master where type = 'index' and "
                                 "name = 'ix_nfe_sat_documento_flg_enviada'")
                   ->Eof());
  // Tables outside the schema, such as "outra", are listed too, in any order.
  EXPECT_THAT(TabelasSqlite(*banco_), testing::UnorderedElementsAreArray([&] {
                auto com_outra = todas;
                com_outra.push_back("outra");
                return com_outra;
              }()));
}

TEST_F(OdbcSqliteTest, LojaEColunasDoServico) {
  // Running the script twice must succeed and change nothing.
  CriaLoja();
  CriaLoja();  // again: nothing changes
  // Before VerificaEstrutura the service columns are absent, which TamanhoCampo reports as 0.
  for (const CampoServico& campo : kCamposServico) {
    EXPECT_EQ(TamanhoCampo(*banco_, "nfe_sat_documento", campo.nome), 0) << campo.nome;
  }
  VerificaEstrutura(*banco_);
  // Lookups ignore case in table and column names; a missing column or table gives 0.
  EXPECT_EQ(TamanhoCampo(*banco_, "nfe_sat_documento", "COD_SESSAO"), 4);
  EXPECT_EQ(TamanhoCampo(*banco_, "NFE_SAT_DOCUMENTO", "id_origem"), 32);
  EXPECT_EQ(TamanhoCampo(*banco_, "nfe_sat_documento", "nf_chave"), 44);
  EXPECT_EQ(TamanhoCampo(*banco_, "nfe_sat_documento", "nao_tem"), 0);
  EXPECT_EQ(TamanhoCampo(*banco_, "nao_tem", "COD_SESSAO"), 0);
  banco_->Executar("create table tipos (x xml)");
  EXPECT_EQ(TamanhoCampo(*banco_, "tipos", "x"), 1);
  // A second start-up finds every column and adds nothing.
  VerificaEstrutura(*banco_);
  // Adding a column succeeds on an existing table and returns false where the table is missing.
  EXPECT_TRUE(AdicionaCampo(*banco_, "nfe_sat_documento", "CFE_SAT_BEF", "int"));
  EXPECT_FALSE(AdicionaCampo(*banco_, "nao_tem", "CFE_SAT_BEF", "int"));

  // The queue's statements run on SQLite as the service writes them.
  banco_->Executar("insert into nfe_sat_documento (cod_vnd_nota, FLG_TIPO, flg_enviada) values "
                   "(1234, 'V', 'F')");
  // A row with flg_enviada 'F' is pending; columns left unset read as 0 and "".
  auto fila = banco_->Consultar(SqlFilaPendente(Motor::Sqlite));
  ASSERT_FALSE(fila->Eof());
  EXPECT_EQ(fila->ComoInteiro("COD_VND_NOTA"), 1234);
  EXPECT_EQ(fila->ComoInteiro("CFE_SAT_BEF"), 0);
  EXPECT_EQ(fila->ComoTexto("id"), "");
  banco_->Executar("update nfe_sat_documento set flg_enviada = 'P' where cod_vnd_nota = 1234");
  banco_->Executar("update nfe_sat_documento set  cod_resposta =6000, resposta='Emitido com "
                   "sucesso', data_resposta=" + DataHoraSQL(EncodeDateTime(2026, 12, 9, 14, 5, 31)) +
                   ", cod_sessao=482913, cod_versao_sat=300, flg_enviada='C', sat_serie=900004019, "
                   "sat_cfe=5678, nf_chave='3526' where cod_vnd_nota =1234");
  // Once flg_enviada is 'C' the row leaves the pending queue.
  EXPECT_TRUE(banco_->Consultar(SqlFilaPendente(Motor::Sqlite))->Eof());
  auto feito = banco_->Consultar("select * from nfe_sat_documento where cod_vnd_nota = 1234");
  EXPECT_EQ(feito->ComoTexto("flg_enviada"), "C");
  EXPECT_EQ(feito->ComoInteiro("cod_sessao"), 482913);
  EXPECT_EQ(feito->ComoDataHora("data_resposta"), EncodeDateTime(2026, 12, 9, 14, 5, 31));
}

TEST_F(OdbcSqliteTest, BancoXmlAnexadoSobreviveAReconexao) {
  const std::string nome = "BancoXML_2026_07";
  const std::string pasta = (pasta_ / "BancoDados").generic_string() + "/";
  fs::create_directories(pasta_ / "BancoDados");
  std::string script = ScriptTabelasBancoXml(Motor::Sqlite);
  // Replaces each occurrence of the marker in the script with the archive name.
  for (size_t p; (p = script.find(kMarcaBancoDados)) != std::string::npos;) {
    script.replace(p, std::string(kMarcaBancoDados).size(), nome);
  }
  // Creating the archive and running its script twice must succeed, so both steps can repeat on
  // every start.
  for (int vez = 0; vez < 2; ++vez) {
    SCOPED_TRACE(vez);
    banco_->Executar(SqlCriaBancoDados(Motor::Sqlite, nome, pasta));
    banco_->ExecutarScript(script, 120);
  }
  EXPECT_TRUE(fs::exists(pasta_ / "BancoDados" / (nome + ".db")));

  // The table name is qualified with the archive name, so writes reach the attached file.
  const std::string tabela = NomeTabelaBanco(Motor::Sqlite, nome, "nfe_documento");
  banco_->GravarLinha(tabela, {},
                      {{"cod_vnd_nota", int64_t{15}}, {"documento_xml", std::string("<CFe/>")},
                       {"flg_enviada", std::string("C")}, {"chk_exportado", std::string("F")},
                       {"nf_modelo", std::string("59")}});
  // After reconnecting, the archive table is still reachable, so the attachment comes back with
  // the connection.
  banco_->Fechar();
  banco_->Abrir();
  auto c = banco_->Consultar("select * from " + tabela + " where cod_vnd_nota = 15");
  ASSERT_FALSE(c->Eof());
  EXPECT_EQ(c->ComoInteiro("modo_emissao"), 0);
  EXPECT_TRUE(c->EhNulo("tempo_transmissao"));
  EXPECT_EQ(c->ComoTexto("documento_xml"), "<CFe/>");
  // The archive is its own file, not a table of the store database.
  EXPECT_THROW(banco_->Consultar("select * from main.nfe_documento"), ErroBanco);
}

// Twelve half-years of archives on one connection: past SQLite's limit of
// attached databases the oldest gives way and the newest is still reachable.
TEST_F(OdbcSqliteTest, MuitosBancosXmlNaMesmaConexao) {
  // The trailing "/" is part of the folder text handed to SqlCriaBancoDados.
  const std::string pasta = pasta_.generic_string() + "/";
  // Six years of two halves make twelve archives on a single connection.
  for (int ano = 2026; ano < 2032; ++ano) {
    for (const char* metade : {"_01", "_07"}) {
      const std::string nome = "BancoXML_" + std::to_string(ano) + metade;
      SCOPED_TRACE(nome);
      banco_->Executar(SqlCriaBancoDados(Motor::Sqlite, nome, pasta));
      banco_->Executar("create table if not exists " + NomeTabelaBanco(Motor::Sqlite, nome, "t") +
                       " (x int)");
    }
  }
  EXPECT_TRUE(banco_->Consultar("select * from BancoXML_2031_07.t")->Eof());
  // The oldest archive is no longer attached, so its table cannot be found.
  EXPECT_THROW(banco_->Consultar("select * from BancoXML_2026_01.t"), ErroBanco);
  // Attached again, the oldest keeps its table.
  banco_->Executar(SqlCriaBancoDados(Motor::Sqlite, "BancoXML_2026_01", pasta));
  // Attaching it again finds the table still in its file.
  EXPECT_TRUE(banco_->Consultar("select * from BancoXML_2026_01.t")->Eof());
}

}  // namespace
}  // namespace tarvo::storage
