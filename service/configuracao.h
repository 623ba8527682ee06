// The service's configuration: the INI file "TarvoSat.ini" of the program
// folder, the fixed database users, and the connection strings built from
// them. Plain values and pure functions; the service object applies them.
#ifndef TARVO_SERVICE_CONFIGURACAO_H_
#define TARVO_SERVICE_CONFIGURACAO_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/ini.h"
#include "storage/banco.h"

namespace tarvo::service {

inline constexpr char kArquivoIni[] = "TarvoSat.ini";

// Periods of the three timers, in milliseconds.
struct Tempos {
  int inicio = 30000;
  int fila = 1000;
  int status = 300000;
  bool operator==(const Tempos&) const = default;
};

// What one reading of the INI file gives (defaults when it is missing).
struct Configuracao {
  // DATABASE
  std::string provedor = "SQLOLEDB.1";  // key "Privider"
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

// Reads the configuration from `ini` (nullptr: the file does not exist).
// `home` is the program folder, against which a relative SQLite file is
// resolved and beside which the default root lies. Never throws.
Configuracao LeConfiguracao(const ArquivoIni* ini, std::string_view home);

// Applies the fixed user table to the database name `bco` (compared in upper
// case); `usr` and `psw` change only on a match.
void UserBco(std::string_view bco, std::string& usr, std::string& psw);

// The store connection string as the service has always written it:
// "Provider=SQLOLEDB.1;Password=...;User ID=...;Initial Catalog=...;
// Data Source=...;Workstation ID=..." (no trailing semicolon).
std::string CadeiaConexao(const Configuracao& cfg);

// The ODBC connection string that reaches the same database: SQL Server
// through the driver named by "Privider" when it names an ODBC driver (and
// not an OLE DB provider such as SQLOLEDB.1), otherwise the platform's
// default driver; SQLite through the ODBC driver named by "Privider", or
// "SQLite3" when it names none, on the configured file.
std::string CadeiaOdbc(const Configuracao& cfg);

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
// Extra attributes the default driver needs, ending with ";" (or empty).
std::string AtributosDriverPadrao();
// The default root folder (C:\TarvoNFC on Windows).
std::string RaizPadrao(std::string_view home);
// The device library's default path when the INI file names none.
std::string BibliotecaSatPadrao();

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_CONFIGURACAO_H_
