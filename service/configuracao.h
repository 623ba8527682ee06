// The service's configuration: the INI file "TarvoSat.ini" of the program
// folder, the fixed database users, and the connection strings built from
// them. Plain values and pure functions; the service object applies them.
#ifndef TARVO_SERVICE_CONFIGURACAO_H_
#define TARVO_SERVICE_CONFIGURACAO_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/ini.h"
#include "storage/banco.h"
#include "storage/odbc.h"

namespace tarvo::service {

inline constexpr char kArquivoIni[] = "TarvoSat.ini";

// Periods of the three timers, in milliseconds.
struct Tempos {
  int inicio = 30000;
  int fila = 1000;
  int status = 300000;
  // Pause between the status queries of a sale's busy-device wait.
  int processamento = 2000;
  bool operator==(const Tempos&) const = default;
};

// What one reading of the INI file gives (defaults when it is missing).
struct Configuracao {
  // DATABASE
  std::string provedor = "SQLOLEDB.1";  // key "Privider", as written
  // The ODBC driver chosen from "Privider" (EscolheDriver); empty means the
  // engine's default.
  std::string driver;
  std::string data_source = ".\\Tarvo";
  std::string workstation = ".";
  std::string banco = "BancoTarvo";
  std::string usuario = "sa";
  std::string senha = "%kqpR#";
  storage::Motor motor = storage::Motor::SqlServer;
  std::string arquivo_sqlite;  // complete path; used with Motor::Sqlite only
  // SAT: nullopt when the INI file is missing (the service keeps what it has).
  std::optional<bool> gravar_log;
  std::optional<std::string> nome_dll;
  // PASTAS: the folder that stands for C:\TarvoNFC.
  std::string raiz;
  Tempos tempos;
  // Values of the INI file that could not be used, one message each; the
  // defaults stand in for them.
  std::vector<std::string> avisos;
};

// Tells whether an ODBC driver of that name is installed.
using DriverInstalado = std::function<bool(std::string_view)>;

// Reads the configuration from `ini` (nullptr: the file does not exist).
// `home` is the program folder, against which a relative SQLite file is
// resolved and beside which the default root lies. `instalado` is asked
// about a "Privider" value that may name a driver. Never throws.
Configuracao LeConfiguracao(const ArquivoIni* ini, std::string_view home,
                            const DriverInstalado& instalado = storage::DriverOdbcInstalado);

// The ODBC driver for `provedor` ("Privider") and `motor`. SQL Server: the
// named driver when it is installed and is no SQLite driver; the platform's
// default for the OLE DB providers the service has always named (SQLOLEDB,
// SQLNCLI*, MSOLEDBSQL*, MSDASQL) and for an empty value. SQLite: a driver
// whose name begins with "SQLite" as named, otherwise "SQLite3". Any other
// value falls back to the default with one message in `avisos`.
std::string EscolheDriver(std::string_view provedor, storage::Motor motor,
                          const DriverInstalado& instalado, std::vector<std::string>& avisos);

// Applies the fixed user table to the database name `bco` (compared in upper
// case); `usr` and `psw` change only on a match.
void UserBco(std::string_view bco, std::string& usr, std::string& psw);

// The store connection string as the service has always written it:
// "Provider=SQLOLEDB.1;Password=...;User ID=...;Initial Catalog=...;
// Data Source=...;Workstation ID=..." (no trailing semicolon).
std::string CadeiaConexao(const Configuracao& cfg);

// The ODBC connection string that reaches the same database through
// `cfg.driver`: SQL Server with the server, database, login and workstation
// (plus AtributosDriver); SQLite on the configured file, which the
// connection never creates unless `cria_sqlite`.
std::string CadeiaOdbc(const Configuracao& cfg, bool cria_sqlite = false);

// Extra attributes a driver needs, ending with ";" (or empty): FreeTDS gets
// TDS 7.4, without which it ignores the login timeout against a server that
// does not answer, and UTF-8 as the client's character set.
std::string AtributosDriver(std::string_view driver);

// True when `provedor` names an OLE DB provider (SQLOLEDB, SQLNCLI*,
// MSOLEDBSQL*, MSDASQL) rather than an ODBC driver.
bool EhProvedorOleDb(std::string_view provedor);

// One ODBC attribute value, braced when it holds ";", "{", "}" or edge
// blanks (an inner "}" doubled).
std::string ValorOdbc(std::string_view valor);

// Platform defaults (configuracao_posix.cpp / configuracao_windows.cpp).
// The SQL Server ODBC driver used when "Privider" names none.
std::string DriverSqlServerPadrao();
// The server name for the "Data Source" host "." (the local machine).
std::string ServidorLocal();
// The default root folder (C:\TarvoNFC on Windows).
std::string RaizPadrao(std::string_view home);
// The device library's default path when the INI file names none.
std::string BibliotecaSatPadrao();

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_CONFIGURACAO_H_
