// The store database as the service uses it: one connection, plain statement
// texts, forward-only queries read by column name, single-row writes and a
// script runner. One production backend (ODBC) implements it for SQL Server
// and for SQLite; tests may use a recording fake.
#ifndef TARVO_STORAGE_BANCO_H_
#define TARVO_STORAGE_BANCO_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/data_hora.h"
#include "platform/erro.h"

namespace tarvo::storage {

// A refusal of the database: what() is the server's message text as it gave
// it; detalhe() holds the SQLSTATE and native code.
class ErroBanco : public Erro {
 public:
  using Erro::Erro;
};

// Which SQL the backend speaks. SQL Server runs the service's T-SQL as it
// stands; for SQLite the dialect supplies the few statements it cannot run.
enum class Motor { SqlServer, Sqlite };

// The current row of an open query. Field lookups ignore the case of the
// column name; a column the query does not have throws ErroBanco. NULL reads
// as 0, 0.0, an empty text or the empty date (0).
class Consulta {
 public:
  virtual ~Consulta() = default;

  // True when there is no current row (the query returned no row, or
  // Proximo moved past the last one).
  virtual bool Eof() const = 0;
  // Moves to the next row. Throws ErroBanco.
  virtual void Proximo() = 0;

  virtual bool EhNulo(std::string_view campo) const = 0;
  virtual int64_t ComoInteiro(std::string_view campo) const = 0;
  virtual std::string ComoTexto(std::string_view campo) const = 0;  // UTF-8
  virtual double ComoDouble(std::string_view campo) const = 0;
  virtual TDateTime ComoDataHora(std::string_view campo) const = 0;
};

// A value written into one column by GravarLinha.
using Valor = std::variant<std::monostate /* NULL */, int64_t, double, std::string, TDateTime>;
using Campos = std::vector<std::pair<std::string, Valor>>;

class Banco {
 public:
  virtual ~Banco() = default;

  virtual Motor motor() const = 0;

  // Opens the connection (closing any open one first). Throws ErroBanco with
  // the driver's or server's message.
  virtual void Abrir() = 0;
  // Closes the connection; never throws.
  virtual void Fechar() noexcept = 0;
  virtual bool Conectado() const = 0;

  // Runs a statement that returns no rows, as it stands. Throws ErroBanco.
  virtual void Executar(const std::string& sql) = 0;
  // Runs a query and positions on its first row. The result does not tie up
  // the connection: other statements may run while it is open. Throws
  // ErroBanco.
  virtual std::unique_ptr<Consulta> Consultar(const std::string& sql) = 0;
  // Runs a script of several statements as one command with a timeout in
  // seconds. Throws ErroBanco.
  virtual void ExecutarScript(const std::string& script, int timeout_segundos) = 0;

  // Writes one row of `tabela` (which may be a three-part name): with an
  // empty `chave` an INSERT of `valores`; otherwise an UPDATE of `valores`
  // in the row whose columns equal `chave` (a NULL key value matches NULL).
  // Values travel as parameters, so texts of any size and content need no
  // quoting. Throws ErroBanco, also when the UPDATE finds no row.
  virtual void GravarLinha(const std::string& tabela, const Campos& chave,
                           const Campos& valores) = 0;
};

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_BANCO_H_
