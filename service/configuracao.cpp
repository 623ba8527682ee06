/*
 * Builds a Configuracao and its connection strings. LeConfiguracao starts from the struct's
 * defaults and overlays any INI keys that are present. It resolves relative paths against the
 * program folder and adds a warning for each value it cannot use. It then picks the ODBC driver
 * for the chosen engine and applies the fixed user table. CadeiaOdbc and CadeiaConexao turn the
 * result into connection strings, and ValorOdbc quotes each attribute value in the ODBC form.
 */
#include "service/configuracao.h"

#include <charconv>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::service {

namespace {

// The SQLite driver's name as unixODBC registers it; a Windows installation
// names its own ("SQLite3 ODBC Driver") in "Privider".
constexpr char kDriverSqlite[] = "SQLite3";

// One row of the fixed user table. banco must be stored upper case, because UserBco compares it
// with the upper-cased database name.
struct UsuarioBanco {
  std::string_view banco;  // upper case
  std::string_view usuario;
  std::string_view senha;
};

// UserBco scans this in order and stops at the first match. A database name not in the table
// leaves the caller's credentials as they were.
constexpr UsuarioBanco kUsuarios[] = {
    {"NORVAECF", "NorvaEcf", "5048196"},
    {"BANCOTARVO", "sa", "%kqpR#"},
    {"KOVAECF", "sa", "K4$M*T9?"},
    {"DELINECF", "DelinEcf", "qorthand"},
};

// Only spaces and tabs are stripped, not other whitespace such as CR. An all-blank input gives an
// empty string.
std::string Apara(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// A path from the INI file: relative ones are taken from the home folder.
std::string CaminhoDoHome(std::string_view home, const std::string& caminho) {
  // A leading slash or backslash also counts as absolute, so a rooted path is kept as written even
  // when the filesystem check rejects it for lacking a drive.
  if (Caminho(caminho).is_absolute() || caminho.starts_with('\\') ||
      caminho.starts_with('/')) {
    return caminho;
  }
  return JuntaCaminho(home, caminho);
}

// A missing key leaves tempo unchanged. For example, "1500" sets 1500, while "1500ms", "0", "-5"
// or a value too large for int each add a warning naming the value that was kept.
void LeTempo(const ArquivoIni& ini, std::string_view chave, int& tempo,
             std::vector<std::string>& avisos) {
  const auto valor = ini.Valor("TEMPOS", chave);
  if (!valor) return;
  int ms = 0;
  const char* fim = valor->data() + valor->size();
  const auto [ptr, ec] = std::from_chars(valor->data(), fim, ms);
  if (ec != std::errc() || ptr != fim || ms <= 0) {
    avisos.push_back(fmt::format("Valor invalido em [TEMPOS] {}: \"{}\" (usando {})", chave,
                                 *valor, tempo));
    return;
  }
  tempo = ms;
}

}  // namespace

Configuracao LeConfiguracao(const ArquivoIni* ini, std::string_view home,
                            const DriverInstalado& instalado) {
  Configuracao cfg;
  cfg.raiz = RaizPadrao(home);
  if (ini != nullptr) {
    cfg.provedor = ini->LeTexto("DATABASE", "Privider", cfg.provedor);
    cfg.data_source = ini->LeTexto("DATABASE", "DataSource", cfg.data_source);
    cfg.workstation = ini->LeTexto("DATABASE", "WorkStationCmd", cfg.workstation);
    cfg.banco = ini->LeTexto("DATABASE", "Banco", cfg.banco);
    // Gravalog is true only for "SIM" in any case, with blanks ignored. Any other value, or a
    // missing key, gives false rather than nullopt.
    cfg.gravar_log = Maiusculas(Apara(ini->LeTexto("SAT", "Gravalog", "Nao"))) == "SIM";
    // An absent key gives an empty string here, not nullopt.
    cfg.nome_dll = ini->LeTexto("SAT", "NomeDll", "");

    // The value is upper-cased but not trimmed, so surrounding blanks make it unknown. An unknown
    // engine keeps SQL Server and adds a warning.
    const std::string motor = Maiusculas(ini->LeTexto("DATABASE", "Motor", "SQLSERVER"));
    if (motor == "SQLITE") {
      cfg.motor = storage::Motor::Sqlite;
    } else if (motor != "SQLSERVER") {
      cfg.avisos.push_back(fmt::format(
          "Valor invalido em [DATABASE] Motor: \"{}\" (usando SQLSERVER)", motor));
    }
    // An empty Arquivo or Raiz is treated as absent.
    if (const auto arquivo = ini->Valor("DATABASE", "Arquivo"); arquivo && !arquivo->empty()) {
      cfg.arquivo_sqlite = CaminhoDoHome(home, *arquivo);
    }
    if (const auto raiz = ini->Valor("PASTAS", "Raiz"); raiz && !raiz->empty()) {
      cfg.raiz = CaminhoDoHome(home, *raiz);
    }
    LeTempo(*ini, "Inicio", cfg.tempos.inicio, cfg.avisos);
    LeTempo(*ini, "Fila", cfg.tempos.fila, cfg.avisos);
    LeTempo(*ini, "Status", cfg.tempos.status, cfg.avisos);
    LeTempo(*ini, "Processamento", cfg.tempos.processamento, cfg.avisos);
  }
  // The default file uses the final banco value. For example, banco "BancoTarvo" gives
  // home/BancoTarvo.db.
  if (cfg.arquivo_sqlite.empty()) cfg.arquivo_sqlite = JuntaCaminho(home, cfg.banco + ".db");
  // This runs after Motor is read, because the driver choice depends on the engine.
  cfg.driver = EscolheDriver(cfg.provedor, cfg.motor, instalado, cfg.avisos);
  // The user table runs after Banco is read. An unrecognised database name keeps the struct's
  // default login.
  UserBco(cfg.banco, cfg.usuario, cfg.senha);
  return cfg;
}

std::string EscolheDriver(std::string_view provedor, storage::Motor motor,
                          const DriverInstalado& instalado, std::vector<std::string>& avisos) {
  const std::string nome = Apara(provedor);
  const bool sqlite = MaiusculasAscii(nome).starts_with("SQLITE");
  const std::string padrao =
      motor == storage::Motor::Sqlite ? std::string(kDriverSqlite) : DriverSqlServerPadrao();
  // An empty name or an OLE DB provider name gives the default with no warning. For example, the
  // SQLite engine with the default "SQLOLEDB.1" gives "SQLite3".
  if (nome.empty() || EhProvedorOleDb(nome)) return padrao;
  // For SQL Server, only a name that is not a SQLite driver is checked against what is installed.
  // An empty instalado function counts as not installed.
  const bool usavel = motor == storage::Motor::Sqlite
                         ? sqlite
                         : (!sqlite && instalado && instalado(nome));
  if (usavel) return nome;
  avisos.push_back(fmt::format("Driver ODBC desconhecido em [DATABASE] Privider: \"{}\" (usando {})",
                               nome, padrao));
  return padrao;
}

// Matching is case-insensitive through Maiusculas.
void UserBco(std::string_view bco, std::string& usr, std::string& psw) {
  const std::string chave = Maiusculas(bco);
  for (const UsuarioBanco& u : kUsuarios) {
    if (chave == u.banco) {
      usr = u.usuario;
      psw = u.senha;
      return;
    }
  }
}

// Uses only the SQL Server fields and credentials; motor, driver and the SQLite file play no part.
std::string CadeiaConexao(const Configuracao& cfg) {
  return "Provider=SQLOLEDB.1;Password=" + cfg.senha + ";User ID=" + cfg.usuario +
         ";Initial Catalog=" + cfg.banco + ";Data Source=" + cfg.data_source +
         ";Workstation ID=" + cfg.workstation;
}

bool EhProvedorOleDb(std::string_view provedor) {
  const std::string p = MaiusculasAscii(Apara(provedor));
  for (std::string_view prefixo : {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL", "MSDASQL"}) {
    if (p.starts_with(prefixo)) return true;
  }
  return false;
}

// For example, "a}b;" becomes "{a}}b;}". An empty value is returned unbraced.
std::string ValorOdbc(std::string_view valor) {
  const bool simples = valor.find_first_of(";{}") == std::string_view::npos &&
                       (valor.empty() || (valor.front() != ' ' && valor.back() != ' '));
  if (simples) return std::string(valor);
  std::string saida = "{";
  for (char c : valor) {
    saida += c;
    if (c == '}') saida += '}';
  }
  return saida + "}";
}

std::string AtributosDriver(std::string_view driver) {
  // The whole name must match, ignoring case, so a name with extra text gets no attributes.
  if (MaiusculasAscii(driver) == "FREETDS") return "TDS_Version=7.4;ClientCharset=UTF-8;";
  return {};
}

std::string CadeiaOdbc(const Configuracao& cfg, bool cria_sqlite) {
  if (cfg.motor == storage::Motor::Sqlite) {
    const std::string driver = cfg.driver.empty() ? std::string(kDriverSqlite) : cfg.driver;
    // Without NoCreat the driver makes an empty database of a mistyped name.
    return "Driver={" + driver + "};Database=" + ValorOdbc(cfg.arquivo_sqlite) +
           ";Timeout=5000;" + (cria_sqlite ? "" : "NoCreat=1;");
  }
  // An empty driver means the platform default.
  const std::string driver = cfg.driver.empty() ? DriverSqlServerPadrao() : cfg.driver;

  // "." (alone or before "\instance") is SQL Server's name for this machine.
  std::string servidor = cfg.data_source;
  // Only the leading dot is replaced. On POSIX, ".\Tarvo" becomes "localhost\Tarvo", and a name
  // like ".x" is left alone.
  if (servidor == "." || servidor.starts_with(".\\")) {
    servidor = ServidorLocal() + servidor.substr(1);
  }
  // The attributes follow the resolved driver, so the FreeTDS default gets them even when
  // cfg.driver is empty.
  return "Driver={" + driver + "};Server=" + ValorOdbc(servidor) +
         ";Database=" + ValorOdbc(cfg.banco) + ";UID=" + ValorOdbc(cfg.usuario) +
         ";PWD=" + ValorOdbc(cfg.senha) + ";WSID=" + ValorOdbc(cfg.workstation) + ";" +
         AtributosDriver(driver);
}

}  // namespace tarvo::service
