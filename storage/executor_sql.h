// Statements that return no rows, sent the way every store write of the
// service is sent: as they stand, each committing by itself; a refusal is
// logged by the server's message alone and the caller goes on with its next
// statement. Constructed per operation; counts the refusals so that an
// operation of many statements can say how many of them failed.
#ifndef TARVO_STORAGE_EXECUTOR_SQL_H_
#define TARVO_STORAGE_EXECUTOR_SQL_H_

#include <string>

#include "storage/banco.h"
#include "storage/registro.h"

namespace tarvo::storage {

class ExecutorSql {
 public:
  // `banco` and `log` must outlive the executor.
  ExecutorSql(Banco& banco, const GravaLogFn& log) : banco_(banco), log_(log) {}
  ExecutorSql(const ExecutorSql&) = delete;
  ExecutorSql& operator=(const ExecutorSql&) = delete;

  // Runs the statement; true when the database took it. A refusal (or any
  // other error) is logged and counted. Never throws.
  bool ExecutaComandoSQL(const std::string& sql) noexcept;

  // How many statements were refused so far.
  int recusados() const { return recusados_; }
  // Counts a failure the caller logged itself.
  void ContaRecusa() { ++recusados_; }

  Banco& banco() { return banco_; }
  void GravaLog(std::string_view texto) const;

 private:
  Banco& banco_;
  const GravaLogFn& log_;
  int recusados_ = 0;
};

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_EXECUTOR_SQL_H_
