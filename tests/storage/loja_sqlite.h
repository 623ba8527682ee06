// A store database on SQLite through the ODBC driver, in a fresh folder
// below the current one for each test, with the store tables of
// schema/sqlite.sql on request. The folder is named with "/" so that the
// same text reaches the same file from a Windows build run under Wine.
#ifndef TARVO_TESTS_STORAGE_LOJA_SQLITE_H_
#define TARVO_TESTS_STORAGE_LOJA_SQLITE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/arquivos.h"
#include "storage/odbc.h"

namespace tarvo::storage {

class LojaSqlite : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> contador{0};
    pasta_ = std::filesystem::path(
        "tarvo_loja_" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
        std::to_string(contador++));
    std::filesystem::create_directories(pasta_);
    banco_ = NovaConexao();
    banco_->Abrir();
  }
  void TearDown() override {
    banco_.reset();
    std::error_code ec;
    std::filesystem::remove_all(pasta_, ec);
  }

  // Another connection object for the same store, not yet open.
  std::unique_ptr<BancoOdbc> NovaConexao() const {
    return std::make_unique<BancoOdbc>(
        "Driver={SQLite3};Database=" + (pasta_ / "loja.db").generic_string() + ";Timeout=5000;",
        Motor::Sqlite);
  }

  // Creates the store tables.
  void CriaLoja() {
    const std::string script = LeArquivo(TARVO_TEST_DATA "/../../schema/sqlite.sql");
    ASSERT_FALSE(script.empty());
    banco_->ExecutarScript(script, 120);
  }

  // The test's folder as the root folder of the service.
  std::string Raiz() const { return pasta_.generic_string(); }

  std::filesystem::path pasta_;
  std::unique_ptr<BancoOdbc> banco_;
};

}  // namespace tarvo::storage

#endif  // TARVO_TESTS_STORAGE_LOJA_SQLITE_H_
