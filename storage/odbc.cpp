#include "storage/odbc.h"

// ODBC is the same API on every platform; on Windows its headers need the
// system's types first.
#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <fmt/core.h>

#include <cmath>
#include <cstring>
#include <deque>

#include "platform/codepage.h"
#include "platform/prazo.h"
#include "storage/dialeto.h"
#include "storage/valor.h"

namespace tarvo::storage {

namespace {

// --- Text at the ODBC boundary ------------------------------------------------
// Windows: UTF-16 through the wide functions. unixODBC: UTF-8 through the
// narrow ones, because the driver manager narrows wide text to single bytes
// for drivers (SQLite3) that only have narrow functions.
#ifdef _WIN32
using CharOdbc = SQLWCHAR;
constexpr SQLSMALLINT kCTexto = SQL_C_WCHAR;
static_assert(sizeof(SQLWCHAR) == 2);

std::vector<CharOdbc> ParaOdbc(std::string_view utf8) {
  const std::u16string u = Utf8ParaUtf16(utf8);
  std::vector<CharOdbc> saida(u.begin(), u.end());
  saida.push_back(0);
  return saida;
}
std::string DeOdbc(const CharOdbc* texto, size_t n) {
  return Utf16ParaUtf8(std::u16string(texto, texto + n));
}
SQLRETURN DriverConnect(SQLHDBC dbc, CharOdbc* cadeia) {
  return SQLDriverConnectW(dbc, nullptr, cadeia, SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT);
}
SQLRETURN ExecDirect(SQLHSTMT st, CharOdbc* sql) { return SQLExecDirectW(st, sql, SQL_NTS); }
SQLRETURN Prepare(SQLHSTMT st, CharOdbc* sql) { return SQLPrepareW(st, sql, SQL_NTS); }
SQLRETURN GetDiagRec(SQLSMALLINT tipo, SQLHANDLE h, SQLSMALLINT i, CharOdbc* estado,
                     SQLINTEGER* nativo, CharOdbc* msg, SQLSMALLINT tam, SQLSMALLINT* len) {
  return SQLGetDiagRecW(tipo, h, i, estado, nativo, msg, tam, len);
}
SQLRETURN DescribeCol(SQLHSTMT st, SQLUSMALLINT col, CharOdbc* nome, SQLSMALLINT tam,
                      SQLSMALLINT* len, SQLSMALLINT* tipo) {
  SQLULEN tamanho = 0;
  SQLSMALLINT decimais = 0, nulo = 0;
  return SQLDescribeColW(st, col, nome, tam, len, tipo, &tamanho, &decimais, &nulo);
}
SQLRETURN Drivers(SQLHENV env, SQLUSMALLINT direcao, CharOdbc* nome, SQLSMALLINT tam,
                  SQLSMALLINT* len) {
  CharOdbc atributos[2];
  SQLSMALLINT len_atributos = 0;
  return SQLDriversW(env, direcao, nome, tam, len, atributos, 2, &len_atributos);
}
#else
using CharOdbc = SQLCHAR;
constexpr SQLSMALLINT kCTexto = SQL_C_CHAR;

std::vector<CharOdbc> ParaOdbc(std::string_view utf8) {
  std::vector<CharOdbc> saida(utf8.begin(), utf8.end());
  saida.push_back(0);
  return saida;
}
std::string DeOdbc(const CharOdbc* texto, size_t n) {
  return std::string(reinterpret_cast<const char*>(texto), n);
}
SQLRETURN DriverConnect(SQLHDBC dbc, CharOdbc* cadeia) {
  return SQLDriverConnect(dbc, nullptr, cadeia, SQL_NTS, nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT);
}
SQLRETURN ExecDirect(SQLHSTMT st, CharOdbc* sql) { return SQLExecDirect(st, sql, SQL_NTS); }
SQLRETURN Prepare(SQLHSTMT st, CharOdbc* sql) { return SQLPrepare(st, sql, SQL_NTS); }
SQLRETURN GetDiagRec(SQLSMALLINT tipo, SQLHANDLE h, SQLSMALLINT i, CharOdbc* estado,
                     SQLINTEGER* nativo, CharOdbc* msg, SQLSMALLINT tam, SQLSMALLINT* len) {
  return SQLGetDiagRec(tipo, h, i, estado, nativo, msg, tam, len);
}
SQLRETURN DescribeCol(SQLHSTMT st, SQLUSMALLINT col, CharOdbc* nome, SQLSMALLINT tam,
                      SQLSMALLINT* len, SQLSMALLINT* tipo) {
  SQLULEN tamanho = 0;
  SQLSMALLINT decimais = 0, nulo = 0;
  return SQLDescribeCol(st, col, nome, tam, len, tipo, &tamanho, &decimais, &nulo);
}
SQLRETURN Drivers(SQLHENV env, SQLUSMALLINT direcao, CharOdbc* nome, SQLSMALLINT tam,
                  SQLSMALLINT* len) {
  CharOdbc atributos[2];
  SQLSMALLINT len_atributos = 0;
  return SQLDrivers(env, direcao, nome, tam, len, atributos, 2, &len_atributos);
}
#endif

// --- Handles and errors ------------------------------------------------------------

class Handle {
 public:
  explicit Handle(SQLSMALLINT tipo) : tipo_(tipo) {}
  ~Handle() { Libera(); }
  Handle(Handle&& o) noexcept : tipo_(o.tipo_), h_(o.h_) { o.h_ = SQL_NULL_HANDLE; }
  Handle& operator=(Handle&&) = delete;
  Handle(const Handle&) = delete;

  SQLHANDLE get() const { return h_; }
  SQLHANDLE* endereco() { return &h_; }
  SQLSMALLINT tipo() const { return tipo_; }
  void Libera() noexcept {
    if (h_ != SQL_NULL_HANDLE) SQLFreeHandle(tipo_, h_);
    h_ = SQL_NULL_HANDLE;
  }

 private:
  SQLSMALLINT tipo_;
  SQLHANDLE h_ = SQL_NULL_HANDLE;
};

// The server's own words: drivers put "[vendor][component]" before the
// message, and the SQLite driver appends SQLite's result code as " (n)".
std::string MensagemDoServidor(std::string texto, Motor motor) {
  while (!texto.empty() && texto.front() == '[') {
    const size_t fecha = texto.find(']');
    if (fecha == std::string::npos) break;
    texto.erase(0, fecha + 1);
  }
  if (motor == Motor::Sqlite && !texto.empty() && texto.back() == ')') {
    const size_t abre = texto.rfind(" (");
    if (abre != std::string::npos) {
      bool numero = abre + 3 < texto.size();
      for (size_t i = abre + 2; i + 1 < texto.size(); ++i) {
        if (texto[i] < '0' || texto[i] > '9') numero = false;
      }
      if (numero) texto.erase(abre);
    }
  }
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r')) texto.pop_back();
  return texto;
}

// Gathers every diagnostic record of the handle. what() is the message of
// the first record that is not a warning (SQLSTATE class 01); detalhe() lists
// every record with its SQLSTATE and native code. `sqlstate_escolhido`, when
// given, receives the SQLSTATE of the record chosen for what().
ErroBanco ErroDe(SQLSMALLINT tipo, SQLHANDLE h, Motor motor,
                 std::string* sqlstate_escolhido = nullptr) {
  std::string principal, aviso, detalhe, estado_principal, estado_aviso;
  for (SQLSMALLINT i = 1;; ++i) {
    CharOdbc estado[6] = {};
    SQLINTEGER nativo = 0;
    std::vector<CharOdbc> msg(1024);
    SQLSMALLINT len = 0;
    SQLRETURN r = GetDiagRec(tipo, h, i, estado, &nativo, msg.data(),
                             static_cast<SQLSMALLINT>(msg.size()), &len);
    if (r == SQL_SUCCESS_WITH_INFO && len >= static_cast<SQLSMALLINT>(msg.size())) {
      msg.resize(static_cast<size_t>(len) + 1);
      r = GetDiagRec(tipo, h, i, estado, &nativo, msg.data(),
                     static_cast<SQLSMALLINT>(msg.size()), &len);
    }
    if (!SQL_SUCCEEDED(r)) break;
    const std::string sqlstate = DeOdbc(estado, 5);
    const std::string texto =
        MensagemDoServidor(DeOdbc(msg.data(), std::min<size_t>(len, msg.size() - 1)), motor);
    if (!detalhe.empty()) detalhe += "; ";
    detalhe += fmt::format("SQLSTATE {} nativo {}: {}", sqlstate, nativo, texto);
    if (sqlstate.rfind("01", 0) == 0) {
      if (aviso.empty()) {
        aviso = texto;
        estado_aviso = sqlstate;
      }
    } else if (principal.empty()) {
      principal = texto;
      estado_principal = sqlstate;
    }
  }
  if (principal.empty()) {
    principal = aviso;
    estado_principal = estado_aviso;
  }
  if (principal.empty()) principal = kErroOdbc;
  if (sqlstate_escolhido != nullptr) *sqlstate_escolhido = estado_principal;
  return ErroBanco(principal, detalhe);
}

void Verifica(SQLRETURN r, const Handle& h, Motor motor) {
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) throw ErroDe(h.tipo(), h.get(), motor);
}

// A statement of the connection `dbc` that gives up after `timeout_segundos`
// (0: no limit).
Handle NovoComando(const Handle& dbc, Motor motor, int timeout_segundos) {
  Handle st(SQL_HANDLE_STMT);
  Verifica(SQLAllocHandle(SQL_HANDLE_STMT, dbc.get(), st.endereco()), dbc, motor);
  if (timeout_segundos > 0) {
    // Drivers that cannot time a statement out refuse the option; the
    // statement then runs without it.
    SQLSetStmtAttr(st.get(), SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(timeout_segundos)), 0);
  }
  return st;
}

// Runs the statement and consumes every result of the batch, so that an
// error of a later statement of a script is reported too.
void ExecutaEConsome(Handle& st, const std::string& sql, Motor motor) {
  std::vector<CharOdbc> texto = ParaOdbc(sql);
  Verifica(ExecDirect(st.get(), texto.data()), st, motor);
  for (;;) {
    const SQLRETURN r = SQLMoreResults(st.get());
    if (r == SQL_NO_DATA) break;
    Verifica(r, st, motor);
  }
}

// --- Reading result rows ----------------------------------------------------------

enum class Leitura { Inteiro, Real, DataHora, Binario, Texto };

Leitura LeituraDoTipo(SQLSMALLINT tipo, Motor motor) {
  switch (tipo) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT:
      return Leitura::Inteiro;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return Leitura::Real;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_DATE:
      // SQLite keeps date-times as the text the service wrote.
      return motor == Motor::Sqlite ? Leitura::Texto : Leitura::DataHora;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return Leitura::Binario;
    default:
      return Leitura::Texto;
  }
}

// Reads a text or binary column by chunks, so texts of any size arrive
// whole. False for NULL.
template <typename C>
bool LePedacos(Handle& st, SQLUSMALLINT coluna, SQLSMALLINT tipo_c, Motor motor,
                std::basic_string<C>& acumulado) {
  constexpr size_t kPedaco = 64 * 1024;
  constexpr size_t kTamanho = kPedaco / sizeof(C);
  const size_t terminador = tipo_c == SQL_C_BINARY ? 0 : 1;
  // Not zeroed: every column of every row reads through it.
  const auto buf = std::make_unique_for_overwrite<C[]>(kTamanho);
  acumulado.clear();
  for (;;) {
    SQLLEN ind = 0;
    const SQLRETURN r = SQLGetData(st.get(), coluna, tipo_c, buf.get(),
                                   static_cast<SQLLEN>(kTamanho * sizeof(C)), &ind);
    if (r == SQL_NO_DATA) break;
    Verifica(r, st, motor);
    if (ind == SQL_NULL_DATA) return false;
    const size_t cabem = kTamanho - terminador;
    size_t n = cabem;
    if (ind != SQL_NO_TOTAL && static_cast<size_t>(ind) / sizeof(C) < cabem) {
      n = static_cast<size_t>(ind) / sizeof(C);
    }
    acumulado.append(buf.get(), n);
    if (r == SQL_SUCCESS) break;
    if (ind != SQL_NO_TOTAL && static_cast<size_t>(ind) / sizeof(C) <= cabem) break;
  }
  return true;
}

Valor LeCampo(Handle& st, SQLUSMALLINT coluna, Leitura leitura, Motor motor) {
  SQLLEN ind = 0;
  switch (leitura) {
    case Leitura::Inteiro: {
      SQLBIGINT v = 0;
      Verifica(SQLGetData(st.get(), coluna, SQL_C_SBIGINT, &v, 0, &ind), st, motor);
      if (ind == SQL_NULL_DATA) return std::monostate{};
      return static_cast<int64_t>(v);
    }
    case Leitura::Real: {
      double v = 0;
      Verifica(SQLGetData(st.get(), coluna, SQL_C_DOUBLE, &v, 0, &ind), st, motor);
      if (ind == SQL_NULL_DATA) return std::monostate{};
      return v;
    }
    case Leitura::DataHora: {
      SQL_TIMESTAMP_STRUCT ts{};
      Verifica(SQLGetData(st.get(), coluna, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind), st,
               motor);
      if (ind == SQL_NULL_DATA) return std::monostate{};
      TDateTime data, hora;
      if (!TryEncodeDate(ts.year, ts.month, ts.day, data)) return TDateTime();
      TryEncodeTime(ts.hour, ts.minute, ts.second,
                    std::min<int>(999, static_cast<int>(std::lround(ts.fraction / 1e6))), hora);
      return TDateTime(data.valor >= 0 ? data.valor + hora.valor : data.valor - hora.valor);
    }
    case Leitura::Binario: {
      std::string bytes;
      if (!LePedacos<char>(st, coluna, SQL_C_BINARY, motor, bytes)) return std::monostate{};
      return bytes;
    }
    case Leitura::Texto: {
      std::basic_string<CharOdbc> texto;
      if (!LePedacos<CharOdbc>(st, coluna, kCTexto, motor, texto)) return std::monostate{};
      return DeOdbc(texto.data(), texto.size());
    }
  }
  return std::monostate{};
}

// --- Parameters of GravarLinha -------------------------------------------------

// Keeps every bound value alive until the statement has run.
class Parametros {
 public:
  Parametros(Handle& st, Motor motor) : st_(st), motor_(motor) {}

  void Liga(const Valor& valor) {
    const auto numero = static_cast<SQLUSMALLINT>(++quantos_);
    Item& item = itens_.emplace_back();
    SQLRETURN r = SQL_SUCCESS;
    if (const auto* i = std::get_if<int64_t>(&valor)) {
      item.inteiro = *i;
      r = SQLBindParameter(st_.get(), numero, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                           &item.inteiro, 0, &item.ind);
    } else if (const auto* d = std::get_if<double>(&valor)) {
      item.real = *d;
      r = SQLBindParameter(st_.get(), numero, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                           &item.real, 0, &item.ind);
    } else if (const auto* t = std::get_if<TDateTime>(&valor)) {
      if (motor_ == Motor::Sqlite) {
        LigaTexto(numero, item, FormatDateTime("dd/mm/yyyy hh:nn:ss", *t));
        return;
      }
      const PartesDataHora p = DecodeDateTime(*t);
      item.data = SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(p.ano),
                                       static_cast<SQLUSMALLINT>(p.mes),
                                       static_cast<SQLUSMALLINT>(p.dia),
                                       static_cast<SQLUSMALLINT>(p.hora),
                                       static_cast<SQLUSMALLINT>(p.minuto),
                                       static_cast<SQLUSMALLINT>(p.segundo),
                                       static_cast<SQLUINTEGER>(p.milissegundo) * 1000000u};
      r = SQLBindParameter(st_.get(), numero, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                           SQL_TYPE_TIMESTAMP, 23, 3, &item.data, 0, &item.ind);
    } else if (const auto* s = std::get_if<std::string>(&valor)) {
      LigaTexto(numero, item, *s);
      return;
    } else {
      item.ind = SQL_NULL_DATA;
      r = SQLBindParameter(st_.get(), numero, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0,
                           nullptr, 0, &item.ind);
    }
    Verifica(r, st_, motor_);
  }

 private:
  struct Item {
    SQLBIGINT inteiro = 0;
    double real = 0;
    SQL_TIMESTAMP_STRUCT data{};
    std::vector<CharOdbc> texto;
    SQLLEN ind = 0;
  };

  // Texts go as Unicode on the server side (SQL Server converts them to the
  // column's type), so no character depends on the server's code page.
  void LigaTexto(SQLUSMALLINT numero, Item& item, const std::string& utf8) {
    item.texto = ParaOdbc(utf8);
    item.texto.pop_back();
    const size_t caracteres = std::max<size_t>(1, item.texto.size());
    if (item.texto.empty()) item.texto.push_back(0);
    item.ind = static_cast<SQLLEN>(utf8.empty() ? 0 : (item.texto.size() * sizeof(CharOdbc)));
    const SQLSMALLINT tipo_sql = caracteres > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
    Verifica(SQLBindParameter(st_.get(), numero, SQL_PARAM_INPUT, kCTexto, tipo_sql, caracteres,
                              0, item.texto.data(),
                              static_cast<SQLLEN>(item.texto.size() * sizeof(CharOdbc)),
                              &item.ind),
             st_, motor_);
  }

  Handle& st_;
  Motor motor_;
  size_t quantos_ = 0;
  std::deque<Item> itens_;
};

std::string MinusculasApara(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t' ||
                            texto.front() == '\r' || texto.front() == '\n')) {
    texto.remove_prefix(1);
  }
  return MinusculasAscii(texto);
}

// The schema name of an "ATTACH DATABASE 'file' AS name" statement, without
// quotes; empty when the statement is not an ATTACH.
std::string NomeAnexado(const std::string& sql) {
  const std::string minusculo = MinusculasApara(sql);
  if (minusculo.rfind("attach", 0) != 0) return {};
  const size_t as = minusculo.rfind(" as ");
  if (as == std::string::npos) return {};
  std::string nome;
  for (char c : minusculo.substr(as + 4)) {
    if (c != ' ' && c != ';' && c != '"' && c != '[' && c != ']' && c != '`' && c != '\r' &&
        c != '\n' && c != '\t') {
      nome += c;
    }
  }
  return nome;
}

}  // namespace

struct BancoOdbc::Conexao {
  explicit Conexao(Handle ambiente) : env(std::move(ambiente)) {}
  Conexao(const Conexao&) = delete;
  ~Conexao() {
    if (conectado) SQLDisconnect(dbc.get());
  }

  Handle env{SQL_HANDLE_ENV};
  Handle dbc{SQL_HANDLE_DBC};  // freed before env
  bool conectado = false;
};

namespace {

Handle NovoAmbiente(Motor motor) {
  Handle env(SQL_HANDLE_ENV);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, env.endereco()))) {
    throw ErroBanco(kErroOdbc, "SQLAllocHandle(SQL_HANDLE_ENV)");
  }
  Verifica(SQLSetEnvAttr(env.get(), SQL_ATTR_ODBC_VERSION,
                         reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(SQL_OV_ODBC3)), 0),
           env, motor);
  return env;
}

// The value of one attribute of an ODBC connection string (braces removed,
// "}}" read as "}"); empty when it is not there.
std::string AtributoDaCadeia(std::string_view cadeia, std::string_view nome) {
  size_t i = 0;
  while (i < cadeia.size()) {
    const size_t igual = cadeia.find('=', i);
    if (igual == std::string_view::npos) break;
    std::string chave(cadeia.substr(i, igual - i));
    while (!chave.empty() && chave.front() == ' ') chave.erase(0, 1);
    std::string valor;
    i = igual + 1;
    if (i < cadeia.size() && cadeia[i] == '{') {
      for (++i; i < cadeia.size(); ++i) {
        if (cadeia[i] == '}') {
          if (i + 1 < cadeia.size() && cadeia[i + 1] == '}') {
            valor += '}';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        valor += cadeia[i];
      }
      const size_t fim = cadeia.find(';', i);
      i = fim == std::string_view::npos ? cadeia.size() : fim + 1;
    } else {
      const size_t fim = cadeia.find(';', i);
      valor = std::string(cadeia.substr(i, fim == std::string_view::npos ? fim : fim - i));
      i = fim == std::string_view::npos ? cadeia.size() : fim + 1;
    }
    if (MinusculasAscii(chave) == MinusculasAscii(nome)) return valor;
  }
  return {};
}

}  // namespace

// Runs on a thread of its own (ExecutaComPrazo), so it owns everything it
// uses.
std::unique_ptr<BancoOdbc::Conexao> BancoOdbc::Conecta(const std::string& cadeia_conexao,
                                                       Motor motor, int tempo_login) {
  auto c = std::make_unique<Conexao>(NovoAmbiente(motor));
  Verifica(SQLAllocHandle(SQL_HANDLE_DBC, c->env.get(), c->dbc.endereco()), c->env, motor);
  // Drivers without a login timeout refuse it; the wait in Abrir bounds
  // them anyway.
  SQLSetConnectAttr(c->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(tempo_login)), 0);
  std::vector<CharOdbc> cadeia = ParaOdbc(cadeia_conexao);
  const SQLRETURN r = DriverConnect(c->dbc.get(), cadeia.data());
  if (!SQL_SUCCEEDED(r)) {
    std::string sqlstate;
    ErroBanco erro = ErroDe(SQL_HANDLE_DBC, c->dbc.get(), motor, &sqlstate);
    // The SQLite driver says only "connect failed" for a file it may not
    // create or cannot open; the driver manager's own errors (IM...) are
    // passed on as they are.
    if (motor == Motor::Sqlite && sqlstate.rfind("IM", 0) != 0) {
      throw ErroBanco(fmt::format(kErroArquivoBanco, AtributoDaCadeia(cadeia_conexao, "Database")),
                      std::string(erro.what()) + "; " + erro.detalhe());
    }
    throw erro;
  }
  c->conectado = true;
  if (motor == Motor::Sqlite && AtributoDaCadeia(cadeia_conexao, "NoCreat") == "1") {
    VerificaArquivoSqlite(*c, AtributoDaCadeia(cadeia_conexao, "Database"));
  }
  return c;
}

// SQLite opens any file lazily: a file that is no database fails only at
// the first statement, and one that an earlier creating open left empty has
// no table. A connection that may not create its database counts both as
// the database missing.
void BancoOdbc::VerificaArquivoSqlite(Conexao& c, const std::string& arquivo) {
  SQLBIGINT tabelas = 0;
  try {
    Handle st = NovoComando(c.dbc, Motor::Sqlite, 0);
    std::vector<CharOdbc> sql = ParaOdbc("select count(*) from sqlite_master");
    Verifica(ExecDirect(st.get(), sql.data()), st, Motor::Sqlite);
    Verifica(SQLFetch(st.get()), st, Motor::Sqlite);
    SQLLEN ind = 0;
    Verifica(SQLGetData(st.get(), 1, SQL_C_SBIGINT, &tabelas, 0, &ind), st, Motor::Sqlite);
  } catch (const ErroBanco& e) {
    throw ErroBanco(fmt::format(kErroArquivoBanco, arquivo),
                    std::string(e.what()) + "; " + e.detalhe());
  }
  if (tabelas == 0) throw ErroBanco(fmt::format(kErroBancoVazio, arquivo));
}

BancoOdbc::BancoOdbc(std::string cadeia_conexao, Motor motor, OpcoesOdbc opcoes)
    : cadeia_conexao_(std::move(cadeia_conexao)), motor_(motor), opcoes_(opcoes) {}

BancoOdbc::~BancoOdbc() { Fechar(); }
BancoOdbc::BancoOdbc(BancoOdbc&&) noexcept = default;
BancoOdbc& BancoOdbc::operator=(BancoOdbc&& o) noexcept {
  if (this != &o) {
    Fechar();
    cadeia_conexao_ = std::move(o.cadeia_conexao_);
    motor_ = o.motor_;
    opcoes_ = o.opcoes_;
    conexao_ = std::move(o.conexao_);
    anexos_ = std::move(o.anexos_);
  }
  return *this;
}

void BancoOdbc::Abrir() {
  Fechar();
  if (opcoes_.parar != nullptr && opcoes_.parar->load()) throw ErroBanco(kErroConexaoInterrompida);
  if (ChamadasAbandonadas() >= kMaxConexoesPendentes) throw ErroBanco(kErroConexoesPendentes);
  // The driver call runs apart, so that a server that never answers (or a
  // driver that overruns its login timeout) cannot hold this thread, and a
  // stop request is heard at once.
  const int tempo_login = std::max(1, opcoes_.tempo_login);
  auto [fim, conexao] = ExecutaComPrazo<std::unique_ptr<Conexao>>(
      [cadeia = cadeia_conexao_, motor = motor_, tempo_login] {
        return Conecta(cadeia, motor, tempo_login);
      },
      std::chrono::seconds(tempo_login + 1), opcoes_.parar);
  if (fim == FimEspera::Interrompida) throw ErroBanco(kErroConexaoInterrompida);
  if (fim == FimEspera::PrazoEsgotado) {
    // The detail names the driver only: the rest holds the password.
    throw ErroBanco(fmt::format(kErroTempoConexao, tempo_login),
                    cadeia_conexao_.substr(0, cadeia_conexao_.find(';')));
  }
  conexao_ = std::move(*conexao);

  std::vector<std::pair<std::string, std::string>> anexos;
  anexos.swap(anexos_);
  for (auto& [nome, sql] : anexos) {
    try {
      ExecutaComando(sql, 0);
      anexos_.emplace_back(std::move(nome), std::move(sql));
    } catch (const ErroBanco&) {
      // The file went away or cannot be opened: the next daily check attaches
      // it again, and the archive writes meanwhile report the missing table.
    }
  }
}

void BancoOdbc::Fechar() noexcept { conexao_.reset(); }

bool BancoOdbc::Conectado() const {
  if (!conexao_ || !conexao_->conectado) return false;
  SQLUINTEGER morta = SQL_CD_FALSE;
  const SQLRETURN r =
      SQLGetConnectAttr(conexao_->dbc.get(), SQL_ATTR_CONNECTION_DEAD, &morta, 0, nullptr);
  return !(SQL_SUCCEEDED(r) && morta == SQL_CD_TRUE);
}

void BancoOdbc::ExecutaComando(const std::string& sql, int timeout_segundos) {
  if (!conexao_ || !conexao_->conectado) throw ErroBanco(kErroSemConexao);
  Handle st = NovoComando(conexao_->dbc, motor_,
                          timeout_segundos > 0 ? timeout_segundos : opcoes_.tempo_comando);
  ExecutaEConsome(st, sql, motor_);
}

void BancoOdbc::Executar(const std::string& sql) {
  const std::string anexo = motor_ == Motor::Sqlite ? NomeAnexado(sql) : std::string();
  if (!anexo.empty()) {
    for (const auto& a : anexos_) {
      if (a.first == anexo) return;
    }
  }
  if (anexo.empty()) {
    ExecutaComando(sql, 0);
    return;
  }
  try {
    ExecutaComando(sql, 0);
  } catch (const ErroBanco& e) {
    // SQLite attaches at most ten databases to a connection; a service that
    // runs for years reaches that with one archive per half-year. The oldest
    // archive, never written again, makes room.
    if (std::string(e.what()).find("too many attached databases") == std::string::npos ||
        anexos_.empty()) {
      throw;
    }
    ExecutaComando("DETACH DATABASE " + anexos_.front().first, 0);
    anexos_.erase(anexos_.begin());
    ExecutaComando(sql, 0);
  }
  anexos_.emplace_back(anexo, sql);
}

void BancoOdbc::ExecutarScript(const std::string& script, int timeout_segundos) {
  if (motor_ != Motor::Sqlite) {
    ExecutaComando(script, timeout_segundos);
    return;
  }
  // The statements go one by one, each with the timeout; the first refusal
  // ends the script.
  for (const std::string& comando : ComandosDoScript(script)) {
    ExecutaComando(comando, timeout_segundos);
  }
}

std::unique_ptr<Consulta> BancoOdbc::Consultar(const std::string& sql) {
  if (!conexao_ || !conexao_->conectado) throw ErroBanco(kErroSemConexao);
  Handle st = NovoComando(conexao_->dbc, motor_, opcoes_.tempo_comando);
  std::vector<CharOdbc> texto = ParaOdbc(sql);
  Verifica(ExecDirect(st.get(), texto.data()), st, motor_);

  // A batch may give row counts before its result set.
  SQLSMALLINT n_colunas = 0;
  Verifica(SQLNumResultCols(st.get(), &n_colunas), st, motor_);
  while (n_colunas == 0) {
    const SQLRETURN r = SQLMoreResults(st.get());
    if (r == SQL_NO_DATA) break;
    Verifica(r, st, motor_);
    Verifica(SQLNumResultCols(st.get(), &n_colunas), st, motor_);
  }

  std::vector<std::string> colunas;
  std::vector<Leitura> leituras;
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(n_colunas); ++c) {
    CharOdbc nome[256] = {};
    SQLSMALLINT len = 0, tipo = 0;
    Verifica(DescribeCol(st.get(), c, nome, 256, &len, &tipo), st, motor_);
    colunas.push_back(DeOdbc(nome, std::min<size_t>(static_cast<size_t>(len), 255)));
    leituras.push_back(LeituraDoTipo(tipo, motor_));
  }

  std::vector<std::vector<Valor>> linhas;
  if (n_colunas > 0) {
    for (;;) {
      const SQLRETURN r = SQLFetch(st.get());
      if (r == SQL_NO_DATA) break;
      Verifica(r, st, motor_);
      std::vector<Valor> linha;
      linha.reserve(colunas.size());
      for (size_t c = 0; c < colunas.size(); ++c) {
        linha.push_back(LeCampo(st, static_cast<SQLUSMALLINT>(c + 1), leituras[c], motor_));
      }
      linhas.push_back(std::move(linha));
    }
  }
  return std::make_unique<ConsultaMemoria>(std::move(colunas), std::move(linhas));
}

void BancoOdbc::GravarLinha(const std::string& tabela, const Campos& chave,
                            const Campos& valores) {
  if (!conexao_ || !conexao_->conectado) throw ErroBanco(kErroSemConexao);
  std::string sql;
  std::vector<const Valor*> ligados;
  if (chave.empty()) {
    if (valores.empty()) {
      sql = "INSERT INTO " + tabela + " DEFAULT VALUES";
    } else {
      std::string nomes, marcas;
      for (const auto& [nome, valor] : valores) {
        if (!nomes.empty()) {
          nomes += ", ";
          marcas += ", ";
        }
        nomes += nome;
        marcas += "?";
        ligados.push_back(&valor);
      }
      sql = "INSERT INTO " + tabela + " (" + nomes + ") VALUES (" + marcas + ")";
    }
  } else {
    if (valores.empty()) return;
    std::string sets, onde;
    for (const auto& [nome, valor] : valores) {
      if (!sets.empty()) sets += ", ";
      sets += nome + " = ?";
      ligados.push_back(&valor);
    }
    for (const auto& [nome, valor] : chave) {
      if (!onde.empty()) onde += " AND ";
      if (std::holds_alternative<std::monostate>(valor)) {
        onde += nome + " IS NULL";
      } else {
        onde += nome + " = ?";
        ligados.push_back(&valor);
      }
    }
    sql = "UPDATE " + tabela + " SET " + sets + " WHERE " + onde;
  }

  Handle st = NovoComando(conexao_->dbc, motor_, opcoes_.tempo_comando);
  std::vector<CharOdbc> texto = ParaOdbc(sql);
  Verifica(Prepare(st.get(), texto.data()), st, motor_);
  Parametros parametros(st, motor_);
  for (const Valor* v : ligados) parametros.Liga(*v);
  Verifica(SQLExecute(st.get()), st, motor_);
  if (!chave.empty()) {
    SQLLEN afetadas = 0;
    if (SQL_SUCCEEDED(SQLRowCount(st.get(), &afetadas)) && afetadas == 0) {
      throw ErroBanco(kErroLinhaNaoEncontrada, tabela);
    }
  }
}

bool DriverOdbcInstalado(std::string_view nome) {
  const std::string procurado = MinusculasAscii(nome);
  try {
    Handle env = NovoAmbiente(Motor::SqlServer);
    SQLUSMALLINT direcao = SQL_FETCH_FIRST;
    for (;;) {
      CharOdbc texto[512] = {};
      SQLSMALLINT len = 0;
      const SQLRETURN r = Drivers(env.get(), direcao, texto, 512, &len);
      if (!SQL_SUCCEEDED(r)) return false;
      if (MinusculasAscii(DeOdbc(texto, std::min<size_t>(static_cast<size_t>(len), 511))) ==
          procurado) {
        return true;
      }
      direcao = SQL_FETCH_NEXT;
    }
  } catch (const ErroBanco&) {
    return false;
  }
}

}  // namespace tarvo::storage
