// The store connection as the flows use it. The service object owns the one
// connection and replaces it on every reconnection, so the flows ask for it
// at each use instead of keeping it.
#ifndef TARVO_SERVICE_CONEXAO_H_
#define TARVO_SERVICE_CONEXAO_H_

#include <string>

#include "storage/banco.h"

namespace tarvo::service {

class ConexaoLoja {
 public:
  virtual ~ConexaoLoja() = default;

  // The current connection. Throws tarvo::Erro when none is configured.
  virtual storage::Banco& Conexao() = 0;
  // (Re)opens the connection; on failure logs the error and reloads the
  // configuration. True when the connection is open afterwards.
  virtual bool ConectaBanco() = 0;
  // Runs a statement that returns no rows; an error is logged by its message
  // alone and gives false. Never throws.
  virtual bool ExecutaComandoSQL(const std::string& sql) = 0;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_CONEXAO_H_
