/*
 * Exercises the TTarvoSat service's start-up, reconnection and device events against a recording
 * BancoFake, a manual clock and a log file under a temporary home folder. The fixture answers the
 * store's two configuration reads up front, then builds the service lazily in Servico(). It passes
 * the service a factory that records every Configuracao and returns a BancoEncaminhado over the
 * shared fake, so every connection the service opens reports its statements to banco_. A test
 * usually writes TarvoSat.ini, calls Servico(), fires timer handlers such as tmIniciaTimer
 * directly or runs the io_context, and then compares the log lines, estado() and the component's
 * configuration.
 */
#include "service/tarvo_sat.h"

#include <chrono>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apoio.h"
#include "platform/ambiente.h"
#include "platform/arquivos.h"
#include "sat/fisc_sat.h"
#include "sat/mensagens.h"

namespace tarvo::service {
namespace {

using storage::BancoFake;
using teste::BancoEncaminhado;
using teste::LinhasArquivo;
using teste::PastaTemporaria;

// Sixty-four '=' characters: the rule line that closes the configuration block in the log, as
// LinhasConfiguracao expects it.
const std::string kSeparador(64, '=');

class TarvoSatTest : public testing::Test {
 protected:
  // Each fixture starts with nfe_sat_cfg and loja answered, so start-up finds cashier 7 and the
  // store's data unless a test replaces an answer.
  TarvoSatTest() { RespondeLoja(banco_); }

  // The ini sits directly in the home folder. Write it before the first Servico() call, because
  // the service reads settings such as [TEMPOS] Inicio when it is built.
  void EscreveIni(const std::string& texto) { GravaArquivo(home_.str() + "TarvoSat.ini", texto); }

  // Static, so the per-case fakes in the looping tests can get the same answers as banco_.
  static void RespondeLoja(BancoFake& banco) {
    // Answers are keyed by a fragment of the statement: "from nfe_sat_cfg" matches the service's
    // "select * from nfe_sat_cfg".
    banco.Responde("from nfe_sat_cfg",
                    {"Numero_Caixa", "codigo_ativacao", "assinatura_ac", "Chave_Acesso_Validador",
                     "Chave_Requisicao"},
                    {{int64_t{7}, std::string("123456789"), std::string("SIGN"),
                      std::string("VAL"), std::string("REQ")}});
    banco.Responde("from loja", {"cnpj", "uf", "ie", "cod_uf"},
                    {{std::string("11222333000181"), std::string("SP"),
                      std::string("111111111111"), std::string("35")}});
  }

  // Builds the service once and caches it, so repeated calls return the same instance with its
  // timers and state.
  TTarvoSat& Servico() {
    if (!servico_) {
      // The factory lambda logs each Configuracao it receives into fabricadas_. Each connection,
      // first or reconnected, forwards to banco_, which keeps one command list and one open count
      // across attempts.
      servico_ = std::make_unique<TTarvoSat>(
          io_, relogio_, log_, nfSat_,
          [this](const Configuracao& cfg) {
            fabricadas_.push_back(cfg);
            return std::make_unique<BancoEncaminhado>(banco_);
          },
          home_.str());
    }
    return *servico_;
  }

  // The log's lines without their date-time prefix.
  std::vector<std::string> Linhas() const {
    std::vector<std::string> textos;
    for (const std::string& l : LinhasArquivo(log_.ArquivoDoDia())) {
      // The date-time prefix is 20 characters wide. A shorter line is kept whole so that substr
      // never throws.
      textos.push_back(l.size() >= 20 ? l.substr(20) : l);
    }
    return textos;
  }

  // The three lines each configuration load writes. The default user is what an ini without a
  // [DATABASE] section yields; with Banco=NorvaEcf it becomes "NorvaEcf Banco: NorvaEcf Instancia:
  // .\\Tarvo".
  std::vector<std::string> LinhasConfiguracao(const std::string& usuario = "sa Banco: BancoTarvo "
                                                                           "Instancia: .\\Tarvo") {
    return {"Carregando configuração...", "Usuario: " + usuario, kSeparador};
  }

  // Declaration order matters. home_ and relogio_ must exist before log_ and nfSat_, which take
  // them. servico_ comes last so it is destroyed first, while everything it refers to is still
  // alive.
  PastaTemporaria home_;
  // A fixed clock pins the day, and with it the log file ArquivoDoDia opens.
  RelogioManual relogio_{EncodeDateTime(2026, 12, 9, 14, 5, 31)};
  LogServico log_{relogio_, home_.str()};
  sat::TFiscSAT nfSat_{relogio_, home_.str()};
  BancoFake banco_;
  std::vector<Configuracao> fabricadas_;
  asio::io_context io_;
  std::unique_ptr<TTarvoSat> servico_;
};

// Concatenates expected log sequences. The left operand is taken by value, so the arguments stay
// untouched.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(TarvoSatTest, PartidaCompletaNaOrdem) {
  // The device is the emulator, activated with the store's code.
  teste::EmuladorTeste emulador(home_.str(), "codigo_ativacao=123456789\n");
  // TARVO_SATEMU is the emulator library's path, so start-up binds a real library, and status
  // answers come back.
  EscreveIni(std::string("[SAT]\nNomeDll=") + TARVO_SATEMU + "\n");
  TTarvoSat& s = Servico();
  EXPECT_TRUE(s.tmStatus().Habilitado());
  EXPECT_FALSE(s.tmInicia().Habilitado());

  // ServiceStart only arms tmInicia at 30000 and flags a pending status check. The start-up itself
  // runs in tmIniciaTimer, which is called directly so the test never waits.
  s.ServiceStart();
  EXPECT_TRUE(s.tmInicia().Habilitado());
  EXPECT_EQ(s.tmInicia().Intervalo(), 30000);
  EXPECT_TRUE(s.estado().StatusPendente);

  s.tmIniciaTimer();
  const std::string pasta = JuntaCaminho(RaizPadrao(home_.str()), "#NFC_XML");
  std::vector<std::string> linhas = Linhas();
  ASSERT_FALSE(linhas.empty());
  // The last line is the raw answer of the status query; its session number varies, so it is
  // checked apart from the fixed lines.
  const std::string status = linhas.back();
  linhas.pop_back();
  EXPECT_EQ(linhas, (std::vector<std::string>{"Iniciando Servico!", "Versão: 300"} +
                     LinhasConfiguracao() +
                     std::vector<std::string>{
                         "Conectando com o banco de dados...", "Verificando estrutura...",
                         "PastaXml: " + pasta, "35", std::string("DLL:") + TARVO_SATEMU,
                         "Verificando Status...", "Evento Status Operacional"}));
  // The raw answer of the first status query.
  const size_t campo = status.find('|');
  ASSERT_NE(campo, std::string::npos) << status;
  EXPECT_NE(TextoParaInteiro(status.substr(0, campo)), 0);  // the session number
  // 29 is the length of the expected text, counting its leading and trailing pipes, so anything
  // after the fourth field is ignored.
  EXPECT_EQ(status.substr(campo, 29), "|10000|Resposta com Sucesso.|");

  const EstadoServico& e = s.estado();
  EXPECT_EQ(e.NumeroCaixa, 7);
  EXPECT_EQ(e.CodigoAtivacao, "123456789");
  EXPECT_EQ(e.AssinaturaAC, "SIGN");
  EXPECT_EQ(e.CodUf, 35);
  EXPECT_EQ(e.CnpjLoja, "11222333000181");
  EXPECT_EQ(e.IeLoja, "111111111111");
  EXPECT_EQ(e.CnpjSoftwareHouse, kCnpjSoftwareHouse);
  EXPECT_EQ(e.ChaveAcessoValidador, "VAL");
  EXPECT_EQ(e.ChaveRequisicao, "REQ");
  EXPECT_EQ(e.NomeDllSat, TARVO_SATEMU);

  // The component got the store's configuration and its library.
  EXPECT_TRUE(nfSat_.Inicializado());
  EXPECT_EQ(nfSat_.Modelo(), sat::TFiscSATModelo::satDinamico_stdcall);
  EXPECT_EQ(nfSat_.Config().ide_numeroCaixa, 7);
  EXPECT_EQ(nfSat_.Config().ide_CNPJ, kCnpjSoftwareHouse);
  EXPECT_EQ(nfSat_.Config().emit_CNPJ, "11222333000181");
  EXPECT_EQ(nfSat_.Config().emit_IE, "111111111111");
  EXPECT_EQ(nfSat_.Config().infCFe_versaoDadosEnt, 0.07);
  EXPECT_TRUE(nfSat_.Config().EhUTF8());
  EXPECT_EQ(nfSat_.ConfigArquivos().PastaCFeVenda(), pasta);
  EXPECT_EQ(nfSat_.ConfigArquivos().PastaCFeCancelamento(), pasta);
  EXPECT_EQ(nfSat_.ConfigArquivos().PrefixoArqCFe, "CFe-");
  EXPECT_EQ(nfSat_.Resposta().codigoDeRetorno(), 10000);
  // The CF-e folder is made one level only, and here its parent is missing.
  EXPECT_FALSE(PastaExiste(pasta));

  // The session's date format, six catalogue lookups, each followed by its
  // ALTER, then the two reads.
  ASSERT_EQ(banco_.comandos().size(), 15u);
  // Index arithmetic behind 15: the date format at 0, six lookup/ALTER pairs at 1–12 (the last
  // ALTER at 12), then the two reads at 13 and 14.
  EXPECT_EQ(banco_.comandos()[0], "SET DATEFORMAT dmy");
  EXPECT_NE(banco_.comandos()[1].find("COLUNAS.name = 'COD_SESSAO'"), std::string::npos);
  EXPECT_EQ(banco_.comandos()[2], "ALTER TABLE nfe_sat_documento ADD COD_SESSAO int");
  EXPECT_EQ(banco_.comandos()[12], "ALTER TABLE nfe_sat_documento ADD ID_ORIGEM varchar(32)");
  EXPECT_EQ(banco_.comandos()[13], "select * from nfe_sat_cfg");
  EXPECT_EQ(banco_.comandos()[14], "select cnpj, uf, ie, cod_uf from loja");

  // A finished start-up switches the one-shot start timer off and leaves tmSat polling every 1000.
  EXPECT_FALSE(s.tmInicia().Habilitado());
  EXPECT_TRUE(s.tmSat().Habilitado());
  EXPECT_EQ(s.tmSat().Intervalo(), 1000);

  s.ServiceStop();
  // Stopping the service closes its connection on the fake.
  EXPECT_FALSE(banco_.Conectado());
}

TEST_F(TarvoSatTest, ColunasExistentesNaoGeramAlter) {
  // A row from the catalogue query means every column already exists, so nine statements remain:
  // the date format, six lookups and the two reads.
  banco_.Responde("SYSCOLUMNS", {"COLUNA", "TAMANHO"}, {{std::string("x"), int64_t{4}}});
  Servico().tmIniciaTimer();
  for (const std::string& c : banco_.comandos()) EXPECT_EQ(c.find("ALTER"), std::string::npos) << c;
  EXPECT_EQ(banco_.comandos().size(), 9u);
}

// Every SQL Server connection reads dates day first whatever the login's
// language, from the first statement on, and says nothing about it; SQLite
// keeps dates as written and gets nothing.
TEST_F(TarvoSatTest, SessaoDoSqlServerLeDatasComDiaPrimeiro) {
  struct Caso {
    storage::Motor motor;
    std::vector<std::string> comandos;
  };
  const Caso casos[] = {
      {storage::Motor::SqlServer, {"SET DATEFORMAT dmy"}},
      {storage::Motor::Sqlite, {}},
  };
  for (const Caso& c : casos) {
    // Labels any failure with the engine's numeric value.
    SCOPED_TRACE(static_cast<int>(c.motor));
    BancoFake banco(c.motor);
    RelogioManual relogio;
    LogServico log(relogio, home_.str());
    asio::io_context io;
    TTarvoSat s(io, relogio, log, nfSat_,
                [&](const Configuracao&) { return std::make_unique<BancoEncaminhado>(banco); },
                home_.str());
    s.CarregaConfiguracao();
    // Counted after the configuration load, so only the connection's own lines add to it.
    const size_t linhas = LinhasArquivo(log.ArquivoDoDia()).size();
    ASSERT_TRUE(s.ConectaBanco());
    EXPECT_EQ(banco.comandos(), c.comandos);
    EXPECT_EQ(LinhasArquivo(log.ArquivoDoDia()).size(), linhas + 1);  // "Conectando..." only

    // Again on every reconnection.
    banco.LimpaComandos();
    // Derruba drops the open connection, so the next ConectaBanco must reopen it and repeat the
    // session setting.
    banco.Derruba();
    ASSERT_TRUE(s.ConectaBanco());
    EXPECT_EQ(banco.comandos(), c.comandos);
  }

  // A server that refuses the setting gives no connection.
  BancoFake banco;
  // The fake fails any statement containing "DATEFORMAT". The connection is then refused and the
  // log line ends with " - " and the server's message.
  banco.Recusa("DATEFORMAT", "Incorrect syntax near 'DATEFORMAT'.");
  RelogioManual relogio;
  LogServico log(relogio, home_.str());
  asio::io_context io;
  TTarvoSat s(io, relogio, log, nfSat_,
              [&](const Configuracao&) { return std::make_unique<BancoEncaminhado>(banco); },
              home_.str());
  s.CarregaConfiguracao();
  EXPECT_FALSE(s.ConectaBanco());
  EXPECT_THAT(LinhasArquivo(log.ArquivoDoDia()),
              testing::Contains(testing::EndsWith(" - Incorrect syntax near 'DATEFORMAT'.")));
}

TEST_F(TarvoSatTest, BancoForaDoArTentaDeNovoNoPeriodo) {
  // Sets the database name and a 250 retry interval. The open is then refused with a login error.
  EscreveIni("[DATABASE]\nBanco=NorvaEcf\n[TEMPOS]\nInicio=250\n");
  banco_.RecusaAbrir("Login failed for user 'NorvaEcf'.");
  TTarvoSat& s = Servico();
  EXPECT_EQ(s.tmInicia().Intervalo(), 250);  // read before the start request

  s.ServiceStart();
  s.tmIniciaTimer();
  const auto config = LinhasConfiguracao("NorvaEcf Banco: NorvaEcf Instancia: .\\Tarvo");
  // After the refused open, the error is logged and the configuration is loaded again for the next
  // attempt, so its three lines follow the error.
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"Iniciando Servico!", "Versão: 300"} + config +
                       std::vector<std::string>{"Conectando com o banco de dados...",
                                                "Login failed for user 'NorvaEcf'."} +
                       config));
  EXPECT_TRUE(s.tmInicia().Habilitado());
  EXPECT_EQ(s.tmInicia().Intervalo(), 250);
  EXPECT_FALSE(s.tmSat().Habilitado());
  EXPECT_FALSE(nfSat_.Inicializado());
  // The component keeps its default library name until a start-up gets past the database.
  EXPECT_EQ(nfSat_.NomeDLL(), "SAT.DLL");  // not configured yet
  // The password never reaches the log.
  EXPECT_EQ(LeArquivo(log_.ArquivoDoDia()).find("5048196"), std::string::npos);

  // Once the server answers, start-up runs to its end and never again.
  banco_.RecusaAbrir(std::nullopt);
  s.tmIniciaTimer();
  EXPECT_FALSE(s.tmInicia().Habilitado());
  EXPECT_TRUE(s.tmSat().Habilitado());
  EXPECT_EQ(Linhas().back(), "");
  // The ini names no library, so the default one is configured.
  EXPECT_EQ(nfSat_.NomeDLL(), BibliotecaSatPadrao());
}

TEST_F(TarvoSatTest, RetentativaPeloLacoDeEventos) {
  // A 20 retry interval against 300 of event-loop time leaves room for at least three attempts.
  EscreveIni("[TEMPOS]\nInicio=20\n");
  banco_.RecusaAbrir("[FreeTDS][SQL Server]Unable to connect to data source");
  TTarvoSat& s = Servico();
  s.ServiceStart();
  io_.run_for(std::chrono::milliseconds(300));
  int tentativas = 0;
  // The bool comparison adds 0 or 1. Each attempt logs one "Conectando" line and makes one open,
  // so the two counts match.
  for (const std::string& l : Linhas()) tentativas += l == "Conectando com o banco de dados...";
  EXPECT_GE(tentativas, 3);
  EXPECT_EQ(banco_.aberturas(), tentativas);

  banco_.RecusaAbrir(std::nullopt);
  io_.run_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(s.tmSat().Habilitado());
  EXPECT_FALSE(s.tmInicia().Habilitado());
  const int aberturas = banco_.aberturas();
  // A further 100 with no new opens shows that no retry stays armed after success.
  io_.run_for(std::chrono::milliseconds(100));
  EXPECT_EQ(banco_.aberturas(), aberturas);
}

TEST_F(TarvoSatTest, FalhasNaLeituraDaLojaNaoParamAPartida) {
  // erro is the expected sixth log line. When it is empty, that line must instead name the missing
  // codigo_ativacao column.
  struct Caso {
    std::string nome;
    std::function<void(BancoFake&)> prepara;
    std::string erro;
    int numero_caixa;
    std::string codigo;
    int cod_uf;
    std::string cnpj;
  };
  // What the start-up is expected to keep in each case. A non-numeric cod_uf keeps the cashier's
  // values and loses the store's; an empty or missing table leaves them all zero or empty.
  const Caso casos[] = {
      {"nfe_sat_cfg vazia",
       [](BancoFake& b) { b.Responde("from nfe_sat_cfg", {"Numero_Caixa"}, {}); },
       "Nenhum registro em nfe_sat_cfg", 0, "", 0, ""},
      {"cod_uf nao numerico",
       [](BancoFake& b) {
         b.Responde("from loja", {"cnpj", "uf", "ie", "cod_uf"},
                    {{std::string("1"), std::string("SP"), std::string("2"), std::string("SP")}});
       },
       "'SP' não é um valor inteiro válido", 7, "123456789", 0, ""},
      {"coluna ausente",
       [](BancoFake& b) {
         b.Responde("from nfe_sat_cfg", {"Numero_Caixa"}, {{int64_t{3}}});
       },
       "", 3, "", 0, ""},
      {"tabela ausente",
       [](BancoFake& b) { b.Recusa("from loja", "Invalid object name 'loja'."); },
       "Invalid object name 'loja'.", 0, "", 0, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    BancoFake banco;
    RespondeLoja(banco);
    c.prepara(banco);
    RelogioManual relogio;
    sat::TFiscSAT disp(relogio, home_.str());
    LogServico log(relogio, home_.str());
    // The home folder is shared across cases. Clearing LOG gives each case a fresh log file, so
    // the line indices below hold.
    std::filesystem::remove_all(Caminho(home_.str() + "LOG"));
    asio::io_context io;
    TTarvoSat s(io, relogio, log, disp,
                [&](const Configuracao&) { return std::make_unique<BancoEncaminhado>(banco); },
                home_.str());
    s.tmIniciaTimer();
    const auto linhas = LinhasArquivo(log.ArquivoDoDia());
    ASSERT_GE(linhas.size(), 7u);
    // Without ServiceStart there are no start lines. Indices 0–2 are the configuration, 3 the
    // connection and 4 the structure check, which puts the read error at 5.
    const std::string erro = linhas[5].substr(20);
    if (c.erro.empty()) {
      EXPECT_NE(erro.find("codigo_ativacao"), std::string::npos) << erro;
    } else {
      EXPECT_EQ(erro, c.erro);
    }
    EXPECT_EQ(linhas[6].substr(20).rfind("PastaXml: ", 0), 0u);
    // cod_uf is logged as a number, 0 when its read failed.
    EXPECT_EQ(linhas[7].substr(20), std::to_string(c.cod_uf));
    EXPECT_EQ(s.estado().NumeroCaixa, c.numero_caixa);
    EXPECT_EQ(s.estado().CodigoAtivacao, c.codigo);
    EXPECT_EQ(s.estado().CodUf, c.cod_uf);
    EXPECT_EQ(s.estado().CnpjLoja, c.cnpj);
    EXPECT_TRUE(s.tmSat().Habilitado());
    EXPECT_THAT(linhas, testing::Contains(testing::EndsWith(" - Verificando Status...")));
  }
}

TEST_F(TarvoSatTest, FalhasDoDispositivoNaoParamAPartida) {
  // The surrounding spaces are trimmed: the log shows the bare path.
  EscreveIni("[SAT]\nNomeDll= /opt/sat/libmaker.so \n");
  TTarvoSat& s = Servico();
  s.tmIniciaTimer();
  const auto linhas = Linhas();
  // Twelve lines: three of configuration, connection, structure, PastaXml, cod_uf, DLL, the
  // binding error, then the status block.
  ASSERT_EQ(linhas.size(), 12u);
  EXPECT_EQ(linhas[7], "DLL:/opt/sat/libmaker.so");
  // The binding's error names the library.
  EXPECT_THAT(linhas[8], testing::HasSubstr("libmaker.so"));
  EXPECT_EQ(std::vector<std::string>(linhas.begin() + 9, linhas.end()),
            (std::vector<std::string>{"Verificando Status...", sat::kNaoInicializado, ""}));
  EXPECT_FALSE(nfSat_.Inicializado());
  EXPECT_TRUE(s.tmSat().Habilitado());
  EXPECT_FALSE(s.tmInicia().Habilitado());
}

TEST_F(TarvoSatTest, IniAusenteMantemValoresDoSat) {
  EscreveIni("[SAT]\nGravalog=sim\nNomeDll=/opt/sat.so\n");
  TTarvoSat& s = Servico();
  s.CarregaConfiguracao();
  EXPECT_TRUE(s.estado().GravarLogSat);
  EXPECT_EQ(s.estado().NomeDllSat, "/opt/sat.so");

  // Without the file, the earlier SAT settings survive. The database name falls back to
  // BancoTarvo, and each load calls the factory once, hence two.
  std::filesystem::remove(Caminho(home_.str() + "TarvoSat.ini"));
  s.CarregaConfiguracao();
  EXPECT_TRUE(s.estado().GravarLogSat);
  EXPECT_EQ(s.estado().NomeDllSat, "/opt/sat.so");
  EXPECT_EQ(fabricadas_.size(), 2u);
  EXPECT_EQ(fabricadas_.back().banco, "BancoTarvo");
}

TEST_F(TarvoSatTest, ExecutaComandoSQLRegistraSoAMensagem) {
  TTarvoSat& s = Servico();
  // With no connection the statement is refused before reaching the fake.
  EXPECT_FALSE(s.ExecutaComandoSQL("update x set y = 1"));  // no connection yet
  s.CarregaConfiguracao();
  ASSERT_TRUE(s.ConectaBanco());
  const size_t antes = Linhas().size();
  banco_.RecusaProximo("Invalid column name 'cod_sessao_x'.");
  EXPECT_FALSE(s.ExecutaComandoSQL("update nfe_sat_documento set cod_sessao_x = 1"));
  EXPECT_TRUE(s.ExecutaComandoSQL("update nfe_sat_documento set cod_sessao = 1"));
  const auto linhas = Linhas();
  // A refused statement adds exactly one line, its message, and the next statement runs normally.
  ASSERT_EQ(linhas.size(), antes + 1);
  EXPECT_EQ(linhas.back(), "Invalid column name 'cod_sessao_x'.");
  EXPECT_EQ(banco_.comandos().back(), "update nfe_sat_documento set cod_sessao = 1");
}

TEST_F(TarvoSatTest, EventosDoDispositivo) {
  // Gravalog=Nao switches device logging off, so the first event is left unhandled and writes
  // nothing.
  EscreveIni("[SAT]\nGravalog=Nao\n");
  TTarvoSat& s = Servico();
  s.CarregaConfiguracao();
  const size_t antes = Linhas().size();
  bool tratado = true;
  s.nfSatGravarLog("NumeroSessao: 123456", tratado);
  EXPECT_FALSE(tratado);
  EXPECT_EQ(Linhas().size(), antes);

  s.estado().GravarLogSat = true;
  s.nfSatGravarLog("NumeroSessao: 123456", tratado);
  std::string retorno;
  s.nfSatConsultaStatusOperacional(retorno);
  EXPECT_EQ(retorno, "");  // no answer of its own: the library is called
  // SEFAZ messages are logged with a "SEFAZ: " prefix.
  s.nfSatMensagemSEFAZ(1, "Rejeicao: teste");
  const auto linhas = Linhas();
  EXPECT_EQ(std::vector<std::string>(linhas.begin() + antes, linhas.end()),
            (std::vector<std::string>{"NumeroSessao: 123456", "Evento Status Operacional",
                                      "SEFAZ: Rejeicao: teste"}));

  std::string chave = "x";
  s.nfSatGetcodigoDeAtivacao(chave);
  EXPECT_EQ(chave, "x");  // empty code: left as it was
  s.estado().CodigoAtivacao = "abc";
  s.nfSatGetcodigoDeAtivacao(chave);
  EXPECT_EQ(chave, "abc");
  int sessao = 4242;
  // The service keeps the number it is given and records it as the current session.
  s.nfSatGetNumeroSessao(sessao);
  EXPECT_EQ(sessao, 4242);
  EXPECT_EQ(s.estado().SessaoAtual, 4242);
}

TEST(TextoParaInteiroTest, Casos) {
  EXPECT_EQ(TextoParaInteiro("35"), 35);
  EXPECT_EQ(TextoParaInteiro(" 35 "), 35);
  EXPECT_EQ(TextoParaInteiro("-1"), -1);
  // Rejected inputs: empty, letters, an inner space, trailing text, and 99999999999, which exceeds
  // the 32-bit int maximum of 2147483647. Surrounding spaces and a sign are accepted.
  for (const char* ruim : {"", "SP", "3 5", "35x", "99999999999"}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(TextoParaInteiro(ruim), Erro);
  }
  EXPECT_THAT([] { TextoParaInteiro("SP"); },
              testing::ThrowsMessage<Erro>(testing::StrEq("'SP' não é um valor inteiro válido")));
}

}  // namespace
}  // namespace tarvo::service
