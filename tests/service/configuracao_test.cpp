/*
 * Checks how LeConfiguracao turns an INI text, or no file at all, into a Configuracao. It covers
 * the defaults, the SAT keys, the database user picked by bank name, the OLE DB and ODBC
 * connection strings, the driver fallback and the warnings gathered for bad values. Two helpers
 * parse text into an ArquivoIni and read it against the fixed home "/srv/tarvo/"; the second also
 * passes a fake list of installed drivers. The table-driven tests wrap each case in SCOPED_TRACE,
 * so a failing row names its input.
 */
#include "service/configuracao.h"

#include <gtest/gtest.h>

#include "platform/arquivos.h"

namespace tarvo::service {
namespace {

// Parses the text into a local ArquivoIni and passes its address, so the reader always sees an
// existing file, even for empty text; passing nullptr is the separate "no file" path.
Configuracao DoIni(const std::string& texto) {
  const ArquivoIni ini = ArquivoIni::DoTexto(texto);
  // The home anchors relative paths: Raiz=nfc becomes "/srv/tarvo/nfc" in
  // AdicoesEValoresInvalidos.
  return LeConfiguracao(&ini, "/srv/tarvo/");
}

TEST(ConfiguracaoTest, PadroesSemArquivo) {
  // With a null file every field keeps its default, raiz comes from RaizPadrao of the same home,
  // and no warning is produced.
  const Configuracao cfg = LeConfiguracao(nullptr, "/srv/tarvo/");
  EXPECT_EQ(cfg.provedor, "SQLOLEDB.1");
  EXPECT_EQ(cfg.data_source, ".\\Tarvo");
  EXPECT_EQ(cfg.workstation, ".");
  EXPECT_EQ(cfg.banco, "BancoTarvo");
  EXPECT_EQ(cfg.usuario, "sa");
  EXPECT_EQ(cfg.senha, "%kqpR#");
  EXPECT_EQ(cfg.motor, storage::Motor::SqlServer);
  // Without the file the SAT values are not touched.
  EXPECT_EQ(cfg.gravar_log, std::nullopt);
  EXPECT_EQ(cfg.nome_dll, std::nullopt);
  // Compared with a default-built Tempos, so the timing defaults are whatever Tempos{} holds.
  EXPECT_EQ(cfg.tempos, Tempos{});
  EXPECT_EQ(cfg.raiz, RaizPadrao("/srv/tarvo/"));
  EXPECT_TRUE(cfg.avisos.empty());
}

TEST(ConfiguracaoTest, Gravalog) {
  struct Caso {
    std::string linha;
    bool gravar;
  };
  // Gravalog is trimmed and matched against "sim" without regard to case: " sim " and "SIM" turn
  // it on. "Sim." (extra dot), "Nao", an empty value and a missing key all give false. None of
  // them gives nullopt, because a file exists.
  const Caso casos[] = {
      {"Gravalog= sim ", true}, {"Gravalog=SIM", true},   {"Gravalog=Sim.", false},
      {"Gravalog=Nao", false},  {"Gravalog=", false},     {"", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linha);
    // Only the [SAT] section with this one line is present, so the other keys read as missing.
    const Configuracao cfg = DoIni("[SAT]\n" + c.linha + "\n");
    EXPECT_EQ(cfg.gravar_log, c.gravar);
    EXPECT_EQ(cfg.nome_dll, "");  // an existing file without the key empties it
  }
}

TEST(ConfiguracaoTest, UsuarioDoBanco) {
  struct Caso {
    std::string banco, usuario, senha;
  };
  // The bank name is matched without regard to case ("norvaecf" and "NorvaEcf" agree), but it is
  // not trimmed: "NORVAECF " with a trailing space is not matched. A known name may also map to
  // user "sa" with its own password, as KOVAECF does.
  const Caso casos[] = {
      {"norvaecf", "NorvaEcf", "5048196"}, {"NorvaEcf", "NorvaEcf", "5048196"},
      {"BancoTarvo", "sa", "%kqpR#"},      {"KOVAECF", "sa", "K4$M*T9?"},
      {"delinEcf", "DelinEcf", "qorthand"}, {"OutraLoja", "sa", "%kqpR#"},
      {"NORVAECF ", "sa", "%kqpR#"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.banco);
    // Each case starts from the default user and password, so a name with no match, such as
    // "OutraLoja", shows them unchanged.
    std::string usr = "sa", psw = "%kqpR#";
    UserBco(c.banco, usr, psw);
    EXPECT_EQ(usr, c.usuario);
    EXPECT_EQ(psw, c.senha);
  }
  // No match leaves what the caller had.
  std::string usr = "antes", psw = "antiga";
  UserBco("Desconhecido", usr, psw);
  EXPECT_EQ(usr, "antes");
  EXPECT_EQ(psw, "antiga");

  // LeConfiguracao applies the same lookup to Banco, so user and password follow the bank name
  // without appearing in the file.
  const Configuracao cfg = DoIni("[DATABASE]\nBanco=norvaecf\n");
  EXPECT_EQ(cfg.usuario, "NorvaEcf");
  EXPECT_EQ(cfg.senha, "5048196");
}

TEST(ConfiguracaoTest, CadeiaConexao) {
  // The OLE DB string keeps a fixed field order: Provider, Password, User ID, Initial Catalog,
  // Data Source, Workstation ID.
  EXPECT_EQ(CadeiaConexao(LeConfiguracao(nullptr, "/x/")),
            "Provider=SQLOLEDB.1;Password=%kqpR#;User ID=sa;Initial Catalog=BancoTarvo;"
            "Data Source=.\\Tarvo;Workstation ID=.");
  // DataSource, WorkStationCmd and Banco reach the string, and Banco=DelinEcf also picks its own
  // user and password, while the provider stays at its default.
  const Configuracao cfg = DoIni(
      "[DATABASE]\nPrivider=Outro\nDataSource=SERVIDOR\\LOJA\nWorkStationCmd=CAIXA1\n"
      "Banco=DelinEcf\n");
  // "Privider" never reaches this string.
  EXPECT_EQ(CadeiaConexao(cfg),
            "Provider=SQLOLEDB.1;Password=qorthand;User ID=DelinEcf;Initial Catalog=DelinEcf;"
            "Data Source=SERVIDOR\\LOJA;Workstation ID=CAIXA1");
}

// Drivers this test pretends are installed.
bool Instalado(std::string_view nome) {
  // Exactly three names count as installed; any other, such as "ODBC Driver 17 for SQL Server", is
  // treated as absent.
  return nome == "ODBC Driver 18 for SQL Server" || nome == "FreeTDS" || nome == "SQLite3";
}

Configuracao DoIniComDrivers(const std::string& texto) {
  const ArquivoIni ini = ArquivoIni::DoTexto(texto);
  // Passing Instalado makes the driver choice independent of the drivers on the machine running
  // the test.
  return LeConfiguracao(&ini, "/srv/tarvo/", Instalado);
}

TEST(ConfiguracaoTest, CadeiaOdbc) {
  // The expected texts are built from DriverSqlServerPadrao, ServidorLocal and AtributosDriver
  // rather than literals, so they hold whatever those return on the build machine.
  const std::string padrao = "Driver={" + DriverSqlServerPadrao() + "}";
  const std::string local = ServidorLocal();
  const std::string atributos = AtributosDriver(DriverSqlServerPadrao());
  struct Caso {
    std::string ini;
    std::string cadeia;
  };
  // An empty INI gives the local server plus "\Tarvo" and the default driver's extra attributes.
  // An installed named driver drops those attributes. DataSource="." becomes the local server
  // alone. For SQLite, a relative Arquivo is joined to the home ("dados/loja.db" gives
  // "/srv/tarvo/dados/loja.db"), an absolute one is kept, and without Arquivo the Banco name plus
  // ".db" is used.
  const Caso casos[] = {
      {"", padrao + ";Server=" + local + "\\Tarvo;Database=BancoTarvo;UID=sa;PWD=%kqpR#;WSID=.;" +
               atributos},
      {"[DATABASE]\nPrivider=ODBC Driver 18 for SQL Server\nDataSource=srv,1433\n"
       "Banco=KovaEcf\nWorkStationCmd=CX2\n",
       "Driver={ODBC Driver 18 for SQL Server};Server=srv,1433;Database=KovaEcf;UID=sa;"
       "PWD=K4$M*T9?;WSID=CX2;"},
      {"[DATABASE]\nPrivider=SQLNCLI11\nDataSource=.\n",
       padrao + ";Server=" + local + ";Database=BancoTarvo;UID=sa;PWD=%kqpR#;WSID=.;" + atributos},
      // A value holding ";" is braced so it cannot add attributes; FreeTDS,
      // named or default, gets the TDS version and the client's charset.
      {"[DATABASE]\nPrivider=FreeTDS\nBanco=Loja;UID=x\n",
       "Driver={FreeTDS};Server=" + local + "\\Tarvo;Database={Loja;UID=x};UID=sa;"
       "PWD=%kqpR#;WSID=.;TDS_Version=7.4;ClientCharset=UTF-8;"},
      // SQLite: the file is never created by the service's connection.
      {"[DATABASE]\nMotor=sqlite\nArquivo=dados/loja.db\n",
       "Driver={SQLite3};Database=/srv/tarvo/dados/loja.db;Timeout=5000;NoCreat=1;"},
      {"[DATABASE]\nMotor=SQLITE\nArquivo=/var/lib/loja.db\n",
       "Driver={SQLite3};Database=/var/lib/loja.db;Timeout=5000;NoCreat=1;"},
      {"[DATABASE]\nMotor=SQLITE\nBanco=Loja\n",
       "Driver={SQLite3};Database=/srv/tarvo/Loja.db;Timeout=5000;NoCreat=1;"},
      {"[DATABASE]\nMotor=SQLITE\nPrivider=SQLite3 ODBC Driver\nArquivo=/l.db\n",
       "Driver={SQLite3 ODBC Driver};Database=/l.db;Timeout=5000;NoCreat=1;"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(CadeiaOdbc(DoIniComDrivers(c.ini)), c.cadeia);
  }
  // Only the command that creates the database may create it.
  EXPECT_EQ(CadeiaOdbc(DoIniComDrivers("[DATABASE]\nMotor=SQLITE\nArquivo=/l.db\n"), true),
            "Driver={SQLite3};Database=/l.db;Timeout=5000;");
  // "SQLOLEDB.1" and "msoledbsql19" count as OLE DB providers; an ODBC driver name such as "SQL
  // Server" does not.
  EXPECT_TRUE(EhProvedorOleDb("SQLOLEDB.1"));
  EXPECT_TRUE(EhProvedorOleDb("msoledbsql19"));
  EXPECT_FALSE(EhProvedorOleDb("SQL Server"));
  // The value is wrapped in braces and each "}" inside is doubled, so "a}b;" becomes "{a}}b;}";
  // this is the same escaping that keeps "Loja;UID=x" in a single attribute.
  EXPECT_EQ(ValorOdbc("a}b;"), "{a}}b;}");
}

// "Privider" names a driver only when that driver is installed (or, for
// SQLite, is a SQLite driver); anything else falls back with one message.
TEST(ConfiguracaoTest, PrividerDesconhecidoUsaODriverPadrao) {
  const std::string sqlserver = DriverSqlServerPadrao();
  struct Caso {
    std::string ini;
    std::string driver;
    std::vector<std::string> avisos;
  };
  // SQLOLEDB.1 and an empty Privider fall back without a warning. A name padded with spaces is
  // trimmed and kept when installed. An uninstalled ODBC name or another OLE DB provider falls
  // back with one warning naming the rejected value and the driver used. SQLite3 is installed but
  // rejected for SQL Server. Under Motor=SQLITE, a SQLite driver name is kept even though
  // Instalado does not list it, and FreeTDS falls back to SQLite3.
  const Caso casos[] = {
      {"[DATABASE]\nPrivider=SQLOLEDB.1\n", sqlserver, {}},
      {"[DATABASE]\nPrivider=\n", sqlserver, {}},
      {"[DATABASE]\nPrivider= ODBC Driver 18 for SQL Server \n", "ODBC Driver 18 for SQL Server",
       {}},
      {"[DATABASE]\nPrivider=ODBC Driver 17 for SQL Server\n", sqlserver,
       {"Driver ODBC desconhecido em [DATABASE] Privider: \"ODBC Driver 17 for SQL Server\" "
        "(usando " + sqlserver + ")"}},
      {"[DATABASE]\nPrivider=Microsoft.ACE.OLEDB.12.0\n", sqlserver,
       {"Driver ODBC desconhecido em [DATABASE] Privider: \"Microsoft.ACE.OLEDB.12.0\" (usando " +
        sqlserver + ")"}},
      // Installed, but no way to reach SQL Server.
      {"[DATABASE]\nPrivider=SQLite3\n", sqlserver,
       {"Driver ODBC desconhecido em [DATABASE] Privider: \"SQLite3\" (usando " + sqlserver +
        ")"}},
      {"[DATABASE]\nMotor=SQLITE\n", "SQLite3", {}},
      {"[DATABASE]\nMotor=SQLITE\nPrivider=SQLite3 ODBC Driver\n", "SQLite3 ODBC Driver", {}},
      {"[DATABASE]\nMotor=SQLITE\nPrivider=FreeTDS\n", "SQLite3",
       {"Driver ODBC desconhecido em [DATABASE] Privider: \"FreeTDS\" (usando SQLite3)"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.ini);
    const Configuracao cfg = DoIniComDrivers(c.ini);
    EXPECT_EQ(cfg.driver, c.driver);
    // Comparing the whole list also proves that no other warning is added.
    EXPECT_EQ(cfg.avisos, c.avisos);
  }
}

TEST(ConfiguracaoTest, AdicoesEValoresInvalidos) {
  // Motor is upper-cased before the check ("Oracle" is reported as "ORACLE") and falls back to
  // SQLSERVER. A non-numeric Fila and a negative Status fall back to 1000 and 300000 with one
  // warning each. Inicio=200 and Processamento=50 are kept as given.
  const Configuracao cfg = DoIni(
      "[DATABASE]\nMotor=Oracle\n[PASTAS]\nRaiz=nfc\n"
      "[TEMPOS]\nInicio=200\nFila=abc\nStatus=-5\nProcessamento=50\n");
  EXPECT_EQ(cfg.motor, storage::Motor::SqlServer);
  EXPECT_EQ(cfg.raiz, "/srv/tarvo/nfc");
  EXPECT_EQ(cfg.tempos,
            (Tempos{.inicio = 200, .fila = 1000, .status = 300000, .processamento = 50}));
  // Warnings appear in reading order: the [DATABASE] key first, then the [TEMPOS] keys in file
  // order.
  EXPECT_EQ(cfg.avisos,
            (std::vector<std::string>{
                "Valor invalido em [DATABASE] Motor: \"ORACLE\" (usando SQLSERVER)",
                "Valor invalido em [TEMPOS] Fila: \"abc\" (usando 1000)",
                "Valor invalido em [TEMPOS] Status: \"-5\" (usando 300000)"}));
}

}  // namespace
}  // namespace tarvo::service
