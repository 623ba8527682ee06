// The half-yearly XML archive: its name from the clock, the daily check
// (database, folder and table script) and the archive rows of sales and
// cancellations, as exact statements on the recording fake (SQL Server) and
// as rows of a real SQLite archive attached to the store connection.
#include "storage/banco_xml.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/banco_fake.h"
#include "fakes/log_fake.h"
#include "loja_sqlite.h"
#include "platform/arquivos.h"
#include "storage/dialeto.h"
#include "storage/mensagens.h"

namespace tarvo::storage {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing::ThrowsMessage;

namespace fs = std::filesystem;

// Months January–June give suffix 01 and July–December give 07. The edges are 30 June
// 23:59:59.999, still 01, and 1 July 00:00, already 07.
TEST(BancoXmlTest, NomeDoSemestre) {
  struct Caso {
    TDateTime agora;
    const char* nome;
  };
  const Caso casos[] = {
      {EncodeDateTime(2026, 3, 15, 10, 0, 0), "BancoXML_2026_01"},
      {EncodeDateTime(2026, 1, 1, 0, 0, 0), "BancoXML_2026_01"},
      {EncodeDateTime(2026, 6, 30, 23, 59, 59, 999), "BancoXML_2026_01"},
      {EncodeDateTime(2026, 7, 1, 0, 0, 0), "BancoXML_2026_07"},
      {EncodeDateTime(2026, 12, 31, 23, 59, 59), "BancoXML_2026_07"},
      {EncodeDateTime(2027, 1, 1, 0, 0, 0, 1), "BancoXML_2027_01"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(NomeBancoXml(RelogioManual(c.agora)), c.nome);
  }
}

// A root folder of the service, on disk, for the checks that create the
// archive folder.
class BancoXmlFakeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Clock ticks in the folder name keep separate runs from sharing a root.
    raiz_ = (fs::temp_directory_path() /
             ("tarvo_raiz_" +
              std::to_string(fs::file_time_type::clock::now().time_since_epoch().count())))
                .generic_string();
    fs::create_directories(raiz_);
  }
  void TearDown() override {
    // The error_code overload keeps cleanup from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(raiz_, ec);
  }

  // The archive folder under the root with a trailing separator, which is the form the FILENAME
  // paths embed.
  std::string PastaArquivo() const { return JuntaCaminho(raiz_, "BancoDados") + kSeparadorPasta; }

  std::string raiz_;
  BancoFake banco_;
  LogFake log_;
  // One second into July, so the archive is BancoXML_2026_07.
  RelogioManual relogio_{EncodeDateTime(2026, 7, 1, 0, 0, 1)};
};

TEST_F(BancoXmlFakeTest, VerificacaoCriaBancoEPastaETabelas) {
  TDateTime verificado;
  VerificaCriaBancoXml(banco_, relogio_, log_.fn, raiz_, verificado);

  const std::string pasta = PastaArquivo();
  EXPECT_TRUE(PastaExiste(pasta));
  // Two statements: a conditional CREATE DATABASE with data and log files in the archive folder,
  // then the whole table script as one command.
  ASSERT_EQ(banco_.comandos().size(), 2u);
  EXPECT_EQ(banco_.comandos()[0],
            "IF NOT EXISTS(SELECT name FROM sys.databases WHERE name = 'BancoXML_2026_07')BEGIN "
            "CREATE DATABASE [BancoXML_2026_07] ON  PRIMARY ( NAME = N'BancoXML_2026_07' , "
            "FILENAME = N'" +
                pasta +
                "BancoXML_2026_07.mdf') LOG ON ( NAME = "
                "N'BancoXML_2026_07_log' , FILENAME = N'" +
                pasta + "BancoXML_2026_07_log.ldf') END");
  const std::string& script = banco_.comandos()[1];
  EXPECT_THAT(script, StartsWith("/****** nfe_documento ******/\r\nif not exists(select * from "
                                 "BancoXML_2026_07.sys.objects where name = 'nfe_documento')\r\n"
                                 "\tcreate table [BancoXML_2026_07].[dbo].[nfe_documento]("));
  EXPECT_THAT(script, HasSubstr("create table [BancoXML_2026_07].[dbo].[nfe_cancelada]("));
  EXPECT_THAT(script, HasSubstr("create table [BancoXML_2026_07].[dbo].[nfe_inutiliza]("));
  // The template's database marker must be replaced everywhere by the archive's name.
  EXPECT_THAT(script, Not(HasSubstr(kMarcaBancoDados)));
  EXPECT_EQ(banco_.timeout_script(), 120);
  EXPECT_THAT(log_.linhas, ElementsAre("Criando BancoXml BancoXML_2026_07"));
  // Only the date part of the clock is stored as the day checked.
  EXPECT_EQ(verificado, EncodeDate(2026, 7, 1));

  // Half a year later the same template serves the new archive.
  relogio_.Definir(EncodeDateTime(2027, 1, 1, 0, 0, 0, 1));
  banco_.LimpaComandos();
  VerificaCriaBancoXml(banco_, relogio_, log_.fn, raiz_, verificado);
  ASSERT_EQ(banco_.comandos().size(), 2u);
  EXPECT_THAT(banco_.comandos()[0], HasSubstr("CREATE DATABASE [BancoXML_2027_01]"));
  EXPECT_THAT(banco_.comandos()[1], HasSubstr("[BancoXML_2027_01].[dbo].[nfe_inutiliza]"));
  EXPECT_EQ(verificado, EncodeDate(2027, 1, 1));
}

TEST_F(BancoXmlFakeTest, CriacaoRecusadaSobeOErroENaoMarcaODia) {
  banco_.Recusa("CREATE DATABASE", "CREATE DATABASE permission denied in database 'master'.");
  TDateTime verificado = EncodeDate(2026, 6, 30);
  // The refusal comes back wrapped with its own prefix, separated by \r. The script is skipped and
  // the day is left unmarked, so the check repeats.
  EXPECT_THAT(
      [&] { VerificaCriaBancoXml(banco_, relogio_, log_.fn, raiz_, verificado); },
      ThrowsMessage<ErroBanco>(
          "Erro ao criar banco de dados\rCREATE DATABASE permission denied in database 'master'."));
  EXPECT_EQ(banco_.comandos().size(), 1u);  // no table script
  EXPECT_EQ(verificado, EncodeDate(2026, 6, 30));
}

TEST_F(BancoXmlFakeTest, ScriptRecusadoFicaNoLogEMarcaODia) {
  // A refused table script is only logged, and the day still counts as checked.
  banco_.Recusa("create table", "CREATE TABLE permission denied in database 'BancoXML_2026_07'.");
  TDateTime verificado;
  VerificaCriaBancoXml(banco_, relogio_, log_.fn, raiz_, verificado);
  EXPECT_THAT(log_.linhas,
              ElementsAre("Criando BancoXml BancoXML_2026_07",
                          "CREATE TABLE permission denied in database 'BancoXML_2026_07'."));
  EXPECT_EQ(verificado, EncodeDate(2026, 7, 1));
}

TEST_F(BancoXmlFakeTest, PastaGanhaSeparadorFinal) {
  const std::string pasta = JuntaCaminho(raiz_, "Arquivo");
  // The folder is created, and a separator is appended before the file names.
  EXPECT_TRUE(CriaBancoDados(banco_, "BancoXML_2026_07", pasta));
  EXPECT_TRUE(PastaExiste(pasta));
  ASSERT_EQ(banco_.comandos().size(), 1u);
  EXPECT_THAT(banco_.comandos()[0],
              HasSubstr("FILENAME = N'" + pasta + kSeparadorPasta + "BancoXML_2026_07.mdf'"));
}

TEST_F(BancoXmlFakeTest, DocumentoNovoEDocumentoExistente) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>utf-8</CFe>";
  // A new row's XML declaration is stored with UTF-16 in place of UTF-8.
  const std::string guardado = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><CFe>utf-8</CFe>";
  const std::string busca =
      "select cod_vnd_nota from BancoXML_2026_07.dbo.nfe_documento where cod_vnd_nota = 15 and "
      "modo_emissao = 0";
  // The first search finds nothing, so a new row is written with an empty key and every field.
  EXPECT_TRUE(GravaDocNfc(banco_, relogio_, log_.fn, raiz_, 15, "3526", xml, "C", "", "", 0, 0));

  // Now the search returns row 15, so the second call edits that row.
  banco_.Responde(busca, {"cod_vnd_nota"}, {{int64_t{15}}});
  EXPECT_TRUE(
      GravaDocNfc(banco_, relogio_, log_.fn, raiz_, 15, "9999", "<b/>", "X", "P1", "D1", 0, 0));
  EXPECT_THAT(banco_.comandos(),
              ElementsAre(busca, "GravarLinha BancoXML_2026_07.dbo.nfe_documento", busca,
                          "GravarLinha BancoXML_2026_07.dbo.nfe_documento"));

  const auto& novo = banco_.linhas_gravadas()[0];
  EXPECT_TRUE(novo.chave.empty());
  EXPECT_EQ(novo.valores, (Campos{{"cod_vnd_nota", int64_t{15}},
                                  {"data_emissao", relogio_.Agora()},
                                  {"digest_value", std::string()},
                                  {"nf_chave", std::string("3526")},
                                  {"nf_modelo", std::string("59")},
                                  {"protocolo_aut", std::string()},
                                  {"documento_xml", guardado},
                                  {"flg_enviada", std::string("C")},
                                  {"chk_exportado", std::string("F")}}));
  const auto& editado = banco_.linhas_gravadas()[1];
  // The edit is keyed by note and emission mode. It leaves data_emissao, digest_value and nf_chave
  // as stored, even though "9999" and "D1" were passed.
  EXPECT_EQ(editado.chave, (Campos{{"cod_vnd_nota", int64_t{15}}, {"modo_emissao", int64_t{0}}}));
  EXPECT_EQ(editado.valores, (Campos{{"nf_modelo", std::string("59")},
                                     {"protocolo_aut", std::string("P1")},
                                     {"documento_xml", std::string("<b/>")},
                                     {"flg_enviada", std::string("X")},
                                     {"chk_exportado", std::string("F")}}));
  EXPECT_TRUE(log_.linhas.empty());
}

TEST_F(BancoXmlFakeTest, ModoETempoSoQuandoPositivos) {
  // Mode 1 and time 250 are positive, so both are appended after the other values; with zero,
  // neither column is written. The search also filters on the mode given.
  GravaDocNfc(banco_, relogio_, log_.fn, raiz_, 15, "k", "<a/>", "C", "", "", 1, 250);
  EXPECT_EQ(banco_.comandos()[0],
            "select cod_vnd_nota from BancoXML_2026_07.dbo.nfe_documento where cod_vnd_nota = 15 "
            "and modo_emissao = 1");
  const Campos& valores = banco_.linhas_gravadas()[0].valores;
  ASSERT_GE(valores.size(), 2u);
  EXPECT_EQ(valores[valores.size() - 2],
            (std::pair<std::string, Valor>{"modo_emissao", int64_t{1}}));
  EXPECT_EQ(valores.back(), (std::pair<std::string, Valor>{"tempo_transmissao", int64_t{250}}));
}

TEST_F(BancoXmlFakeTest, Cancelamento) {
  const std::string busca =
      "select cod_vnd_nota from BancoXML_2026_07.dbo.nfe_cancelada where cod_vnd_nota = 15";
  // As with documents, the UTF-8 declaration is stored as UTF-16 on insert.
  EXPECT_TRUE(GravaDocNfcCancelada(banco_, relogio_, log_.fn, raiz_, 15, 59, "3526",
                                   "encoding=\"UTF-8\"", "TW0000421234567"));
  banco_.Responde(busca, {"cod_vnd_nota"}, {{int64_t{15}}});
  EXPECT_TRUE(
      GravaDocNfcCancelada(banco_, relogio_, log_.fn, raiz_, 15, 59, "3527", "<b/>", "TW2"));
  EXPECT_THAT(banco_.comandos(),
              ElementsAre(busca, "GravarLinha BancoXML_2026_07.dbo.nfe_cancelada", busca,
                          "GravarLinha BancoXML_2026_07.dbo.nfe_cancelada"));
  EXPECT_EQ(banco_.linhas_gravadas()[0].valores,
            (Campos{{"cod_vnd_nota", int64_t{15}},
                    {"data_cancel", relogio_.Agora()},
                    {"protocolo_canc", std::string("TW0000421234567")},
                    {"documento_xml", std::string("encoding=\"UTF-16\"")},
                    {"nf_chave", std::string("3526")},
                    {"chk_exportado", std::string("F")}}));
  // Cancellations are keyed by the note alone, and, unlike documents, the edit rewrites nf_chave
  // (3527).
  EXPECT_EQ(banco_.linhas_gravadas()[1].chave, (Campos{{"cod_vnd_nota", int64_t{15}}}));
  EXPECT_EQ(banco_.linhas_gravadas()[1].valores, (Campos{{"protocolo_canc", std::string("TW2")},
                                                         {"documento_xml", std::string("<b/>")},
                                                         {"nf_chave", std::string("3527")},
                                                         {"chk_exportado", std::string("F")}}));
}

TEST_F(BancoXmlFakeTest, GravacaoRecusadaSoNoLogBuscaRecusadaSobe) {
  // A refused row write is only logged, and both calls still report success.
  banco_.Recusa("GravarLinha", "String or binary data would be truncated.");
  EXPECT_TRUE(GravaDocNfc(banco_, relogio_, log_.fn, raiz_, 15, "k", "<a/>", "C", "", "", 0, 0));
  EXPECT_TRUE(GravaDocNfcCancelada(banco_, relogio_, log_.fn, raiz_, 15, 59, "k", "<a/>", "TW"));
  EXPECT_THAT(log_.linhas, ElementsAre("String or binary data would be truncated.",
                                       "String or binary data would be truncated."));

  BancoFake sem_arquivo;
  // Every statement naming the archive fails, including the initial search, whose error reaches
  // the caller as ErroBanco.
  sem_arquivo.Recusa("BancoXML_2026_07", "Database 'BancoXML_2026_07' does not exist.");
  EXPECT_THAT(
      [&] {
        GravaDocNfc(sem_arquivo, relogio_, log_.fn, raiz_, 15, "k", "<a/>", "C", "", "", 0, 0);
      },
      ThrowsMessage<ErroBanco>("Database 'BancoXML_2026_07' does not exist."));
  EXPECT_THAT(
      [&] {
        GravaDocNfcCancelada(sem_arquivo, relogio_, log_.fn, raiz_, 15, 59, "k", "<a/>", "TW");
      },
      ThrowsMessage<ErroBanco>("Database 'BancoXML_2026_07' does not exist."));
}

// --- The archive as a SQLite file attached to the store connection ---------------

class BancoXmlSqliteTest : public LojaSqlite {
 protected:
  std::unique_ptr<Consulta> Linha(const std::string& tabela, int cupom) {
    // NomeTabelaBanco gives the attached-schema form, such as BancoXML_2026_01.nfe_documento,
    // which the counts below spell out by hand.
    return banco_->Consultar("select * from " +
                             NomeTabelaBanco(Motor::Sqlite, NomeBancoXml(relogio_), tabela) +
                             " where cod_vnd_nota = " + std::to_string(cupom));
  }
  // Reads column n, so every query must alias count(*) as n.
  int64_t Contagem(const std::string& sql) { return banco_->Consultar(sql)->ComoInteiro("n"); }

  LogFake log_;
  // One minute before the half-year turns, so the first check falls in 2026_01.
  RelogioManual relogio_{EncodeDateTime(2026, 6, 30, 23, 59, 0)};
};

TEST_F(BancoXmlSqliteTest, VerificacaoNasViradasDeSemestreEDuasVezesSemMudar) {
  TDateTime verificado;
  VerificaCriaBancoXml(*banco_, relogio_, log_.fn, Raiz(), verificado);
  // Each half-year gets its own .db file under BancoDados.
  EXPECT_TRUE(fs::exists(pasta_ / "BancoDados" / "BancoXML_2026_01.db"));
  EXPECT_EQ(verificado, EncodeDate(2026, 6, 30));

  relogio_.Definir(EncodeDateTime(2026, 7, 1, 0, 0, 0, 1));
  VerificaCriaBancoXml(*banco_, relogio_, log_.fn, Raiz(), verificado);
  EXPECT_TRUE(fs::exists(pasta_ / "BancoDados" / "BancoXML_2026_07.db"));
  EXPECT_EQ(verificado, EncodeDate(2026, 7, 1));
  EXPECT_EQ(Contagem("select count(*) as n from BancoXML_2026_07.sqlite_master where type = "
                     "'table' and name in ('nfe_documento', 'nfe_cancelada', 'nfe_inutiliza')"),
            3);

  GravaDocNfc(*banco_, relogio_, log_.fn, Raiz(), 15, "k", "<a/>", "C", "", "", 0, 0);
  // A repeated check logs "Criando" again but keeps the existing rows.
  VerificaCriaBancoXml(*banco_, relogio_, log_.fn, Raiz(), verificado);
  EXPECT_EQ(Contagem("select count(*) as n from BancoXML_2026_07.nfe_documento"), 1);
  EXPECT_THAT(log_.linhas,
              ElementsAre("Criando BancoXml BancoXML_2026_01", "Criando BancoXml BancoXML_2026_07",
                          "Criando BancoXml BancoXML_2026_07"));
}

TEST_F(BancoXmlSqliteTest, DocumentoGravadoDuasVezesFicaUmaLinha) {
  relogio_.Definir(EncodeDateTime(2026, 12, 9, 14, 5, 31));
  TDateTime verificado;
  VerificaCriaBancoXml(*banco_, relogio_, log_.fn, Raiz(), verificado);
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><xProd>Pão d'Água</xProd></CFe>";
  GravaDocNfc(*banco_, relogio_, log_.fn, Raiz(), 15, "3526", xml, "C", "", "", 0, 0);
  banco_->Executar("update BancoXML_2026_07.nfe_documento set chk_exportado = 'T'");

  // 60000 later the second write must not move data_emissao, which keeps the first write's time.
  relogio_.Avancar(60000);
  GravaDocNfc(*banco_, relogio_, log_.fn, Raiz(), 15, "9999", "<b/>", "X", "P1", "D1", 0, 0);
  EXPECT_EQ(Contagem("select count(*) as n from BancoXML_2026_07.nfe_documento"), 1);
  auto c = Linha("nfe_documento", 15);
  EXPECT_EQ(c->ComoDataHora("data_emissao"), EncodeDateTime(2026, 12, 9, 14, 5, 31));
  EXPECT_EQ(c->ComoTexto("nf_chave"), "3526");
  EXPECT_EQ(c->ComoTexto("digest_value"), "");
  EXPECT_EQ(c->ComoTexto("documento_xml"), "<b/>");
  EXPECT_EQ(c->ComoTexto("protocolo_aut"), "P1");
  EXPECT_EQ(c->ComoTexto("flg_enviada"), "X");
  // The second write puts the export flag back to F over the 'T' set by hand.
  EXPECT_EQ(c->ComoTexto("chk_exportado"), "F");
  EXPECT_EQ(c->ComoTexto("nf_modelo"), "59");
  EXPECT_EQ(c->ComoInteiro("modo_emissao"), 0);
  // Mode 0 and time 0 are not written, so tempo_transmissao stays null.
  EXPECT_TRUE(c->EhNulo("tempo_transmissao"));
  EXPECT_TRUE(c->EhNulo("protocolo_canc"));

  GravaDocNfc(*banco_, relogio_, log_.fn, Raiz(), 16, "3527", xml, "C", "", "", 0, 0);
  EXPECT_EQ(Linha("nfe_documento", 16)->ComoTexto("documento_xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-16\"?><CFe><xProd>Pão d'Água</xProd></CFe>");
  // The only log line expected is the archive's creation; any other line is printed on failure.
  EXPECT_TRUE(log_.linhas.size() == 1) << log_.linhas.back();
}

TEST_F(BancoXmlSqliteTest, CancelamentoGravadoDuasVezesFicaUmaLinha) {
  TDateTime verificado;
  VerificaCriaBancoXml(*banco_, relogio_, log_.fn, Raiz(), verificado);
  GravaDocNfcCancelada(*banco_, relogio_, log_.fn, Raiz(), 15, 59, "3526", "<a/>",
                       "TW0000421234567");
  // 10000 later the second write leaves data_cancel at the first write's time.
  relogio_.Avancar(10000);
  GravaDocNfcCancelada(*banco_, relogio_, log_.fn, Raiz(), 15, 59, "3526", "<b/>", "TW2");
  EXPECT_EQ(Contagem("select count(*) as n from BancoXML_2026_01.nfe_cancelada"), 1);
  auto c = Linha("nfe_cancelada", 15);
  EXPECT_EQ(c->ComoDataHora("data_cancel"), EncodeDateTime(2026, 6, 30, 23, 59, 0));
  EXPECT_EQ(c->ComoTexto("documento_xml"), "<b/>");
  EXPECT_EQ(c->ComoTexto("protocolo_canc"), "TW2");
  EXPECT_EQ(c->ComoTexto("nf_chave"), "3526");
  EXPECT_EQ(c->ComoTexto("chk_exportado"), "F");
  // The model 59 is passed, yet nf_modelo stays null, matching the fake's value lists, which never
  // carry it.
  EXPECT_TRUE(c->EhNulo("nf_modelo"));
  EXPECT_TRUE(c->EhNulo("nf_numero"));
}

// The service replaces its connection object when a reconnection fails: the
// archive of the half-year is reached through the new one too.
TEST_F(BancoXmlSqliteTest, ArquivoAnexadoDeNovoEmOutraConexao) {
  TDateTime verificado;
  VerificaCriaBancoXml(*banco_, relogio_, log_.fn, Raiz(), verificado);
  // The archive was attached by the earlier connection; writes through this fresh one must still
  // reach the same file.
  banco_ = NovaConexao();
  banco_->Abrir();
  GravaDocNfc(*banco_, relogio_, log_.fn, Raiz(), 15, "k", "<a/>", "C", "", "", 0, 0);
  GravaDocNfcCancelada(*banco_, relogio_, log_.fn, Raiz(), 15, 59, "k", "<c/>", "TW");
  EXPECT_EQ(Linha("nfe_documento", 15)->ComoTexto("documento_xml"), "<a/>");
  EXPECT_EQ(Linha("nfe_cancelada", 15)->ComoTexto("documento_xml"), "<c/>");
  EXPECT_TRUE(log_.linhas.size() == 1);
}

TEST_F(BancoXmlSqliteTest, CriadoPelaConexaoQueNaoCriaArquivos) {
  // The service's store connection may not create files: the archive's file
  // must still come into being.
  CriaLoja();
  // NoCreat=1 forbids this connection to create database files, yet the archive's file must
  // appear.
  banco_ = std::make_unique<BancoOdbc>(
      "Driver={SQLite3};Database=" + (pasta_ / "loja.db").generic_string() + ";NoCreat=1;",
      Motor::Sqlite);
  banco_->Abrir();
  TDateTime verificado;
  VerificaCriaBancoXml(*banco_, relogio_, log_.fn, Raiz(), verificado);
  EXPECT_EQ(verificado, EncodeDate(2026, 6, 30));
  GravaDocNfc(*banco_, relogio_, log_.fn, Raiz(), 15, "k", "<a/>", "C", "", "", 0, 0);
  EXPECT_EQ(Linha("nfe_documento", 15)->ComoTexto("documento_xml"), "<a/>");
}

TEST_F(BancoXmlSqliteTest, SemPastaNemArquivo) {
  const std::string raiz = (pasta_ / "nao" / "existe").generic_string();
  TDateTime verificado = EncodeDate(2026, 6, 29);
  try {
    // The root does not exist, so creating the archive fails with the wrapped SQLite error and
    // creates no folders.
    VerificaCriaBancoXml(*banco_, relogio_, log_.fn, raiz, verificado);
    ADD_FAILURE() << "sem erro";
  } catch (const ErroBanco& e) {
    EXPECT_THAT(e.what(), StartsWith("Erro ao criar banco de dados\runable to open database"));
  }
  // A failed check leaves the day unmarked, so the next check tries again.
  EXPECT_EQ(verificado, EncodeDate(2026, 6, 29));
  EXPECT_FALSE(fs::exists(pasta_ / "nao"));

  // Without the archive the document is not written and the caller hears it.
  EXPECT_THAT(
      [&] { GravaDocNfc(*banco_, relogio_, log_.fn, raiz, 15, "k", "<a/>", "C", "", "", 0, 0); },
      ThrowsMessage<ErroBanco>("no such table: BancoXML_2026_01.nfe_documento"));
  EXPECT_THAT(
      [&] { GravaDocNfcCancelada(*banco_, relogio_, log_.fn, Raiz(), 15, 59, "k", "<a/>", "TW"); },
      ThrowsMessage<ErroBanco>("no such table: BancoXML_2026_01.nfe_cancelada"));
}

}  // namespace
}  // namespace tarvo::storage
