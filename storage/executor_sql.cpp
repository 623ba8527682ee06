/*
 * Runs one statement on the borrowed connection, turning any exception into a logged message and a
 * counted refusal.
 */
#include "storage/executor_sql.h"

#include <exception>

namespace tarvo::storage {

bool ExecutorSql::ExecutaComandoSQL(const std::string& sql) noexcept {
  try {
    banco_.Executar(sql);
    return true;
  } catch (const std::exception& e) {
    ++recusados_;
    GravaLog(e.what());
    return false;
  }
}

void ExecutorSql::GravaLog(std::string_view texto) const {
  if (log_) log_(texto);
}

}  // namespace tarvo::storage
