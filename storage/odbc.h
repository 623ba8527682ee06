// The store database over ODBC: unixODBC on Linux, the system's driver
// manager on Windows. One BancoOdbc is one connection; it is not thread-safe
// and is used from the service's one working thread.
//
// Text travels as UTF-8 to drivers that take it (unixODBC with the SQLite3
// driver, and FreeTDS with ClientCharset=UTF-8) and as UTF-16 through the
// wide functions on Windows.
//
// Queries read their whole result when they run, so an open Consulta holds
// no cursor: other statements may run on the same connection while it is
// open (drivers without multiple active result sets need that), and it stays
// readable after the connection closes. The service's queries return a few
// rows each.
//
// Date-times: SQL Server date columns are read as dates. SQLite has no date
// type; the service writes its date-times as 'dd/mm/yyyy hh:mm:ss' literals,
// which SQLite keeps as that text, so on SQLite every column that is not a
// number is read as text, and ComoDataHora reads the text forms
// "dd/mm/yyyy hh:mm:ss" and "yyyy-mm-dd hh:mm:ss" (LeDataHoraTexto).
// GravarLinha writes a date-time to SQLite in the same day-first text.
//
// Time limits: opening a connection waits for the server at most the login
// timeout (the driver is told, and the wait gives up one second after it for
// drivers that overrun it), and ends at once when the stop flag turns true;
// every statement runs with a query timeout.
#ifndef TARVO_STORAGE_ODBC_H_
#define TARVO_STORAGE_ODBC_H_

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/banco.h"
#include "storage/mensagens.h"

namespace tarvo::storage {

// The usual defaults of the platform's data access layer.
inline constexpr int kTempoLoginPadrao = 15;    // seconds
inline constexpr int kTempoComandoPadrao = 30;  // seconds
// Attempts given up on whose driver calls have not returned yet; beyond this
// many a new attempt is refused rather than tying up one more thread.
inline constexpr int kMaxConexoesPendentes = 4;

struct OpcoesOdbc {
  int tempo_login = kTempoLoginPadrao;      // seconds, > 0
  int tempo_comando = kTempoComandoPadrao;  // seconds; 0 waits for ever
  // Set by another thread when the service stops; nullptr: never. Must
  // outlive the BancoOdbc.
  const std::atomic<bool>* parar = nullptr;
};

class BancoOdbc final : public Banco {
 public:
  // `cadeia_conexao` is an ODBC connection string such as
  // "Driver={SQLite3};Database=/srv/loja.db;Timeout=5000;NoCreat=1;". Nothing
  // is opened until Abrir.
  BancoOdbc(std::string cadeia_conexao, Motor motor, OpcoesOdbc opcoes = {});
  ~BancoOdbc() override;
  BancoOdbc(BancoOdbc&&) noexcept;
  BancoOdbc& operator=(BancoOdbc&&) noexcept;
  BancoOdbc(const BancoOdbc&) = delete;
  BancoOdbc& operator=(const BancoOdbc&) = delete;

  Motor motor() const override { return motor_; }

  // On SQLite the databases attached by earlier ATTACH statements of
  // Executar are attached again (one that fails is dropped silently). Throws
  // ErroBanco with the driver's message; with kErroTempoConexao,
  // kErroConexaoInterrompida or kErroConexoesPendentes when the wait was
  // given up; on SQLite with kErroArquivoBanco when the driver cannot open
  // the file, and, when the connection string forbids creating it
  // (NoCreat=1), also when the file is no database (kErroArquivoBanco) or
  // has no table (kErroBancoVazio).
  void Abrir() override;
  void Fechar() noexcept override;
  // False also when the driver reports the connection as dead.
  bool Conectado() const override;

  // On SQLite an ATTACH under a name this connection already attached is
  // skipped, as SQL Server's guarded CREATE DATABASE is; when SQLite's limit
  // of attached databases is reached, the one attached first is detached.
  void Executar(const std::string& sql) override;
  std::unique_ptr<Consulta> Consultar(const std::string& sql) override;
  // On SQL Server one batch; on SQLite statement by statement
  // (ComandosDoScript), stopping at the first refusal.
  void ExecutarScript(const std::string& script, int timeout_segundos) override;
  // An UPDATE that finds no row throws ErroBanco(kErroLinhaNaoEncontrada).
  void GravarLinha(const std::string& tabela, const Campos& chave,
                   const Campos& valores) override;

 private:
  struct Conexao;

  static std::unique_ptr<Conexao> Conecta(const std::string& cadeia_conexao, Motor motor,
                                          int tempo_login);
  static void VerificaArquivoSqlite(Conexao& c, const std::string& arquivo);
  void ExecutaComando(const std::string& sql, int timeout_segundos);

  std::string cadeia_conexao_;
  Motor motor_;
  OpcoesOdbc opcoes_;
  std::unique_ptr<Conexao> conexao_;
  // SQLite: name and statement of every database attached by Executar.
  std::vector<std::pair<std::string, std::string>> anexos_;
};

// True when the driver manager lists an ODBC driver of this name (compared
// without regard to case).
bool DriverOdbcInstalado(std::string_view nome);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_ODBC_H_
