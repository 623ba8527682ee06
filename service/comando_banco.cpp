// tarvosat banco criar: makes the SQLite store database that TarvoSat.ini
// names, from the schema built into the program. The service itself never
// creates it: a database that is not there is a connection error.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/erro.h"
#include "service/comandos.h"
#include "service/configuracao.h"
#include "service/ferramentas.h"
#include "service/ini.h"
#include "storage/esquema.h"
#include "storage/odbc.h"

namespace tarvo::service {

namespace {

constexpr int kSaidaRecusa = 1;

std::string Juntas(const std::vector<std::string>& nomes) {
  std::string texto;
  for (const std::string& n : nomes) texto += (texto.empty() ? "" : ", ") + n;
  return texto;
}

// The connection to the existing database, or nullptr when the driver cannot
// open it without creating it or it has no table.
std::unique_ptr<storage::BancoOdbc> AbreExistente(const Configuracao& cfg) {
  auto banco = std::make_unique<storage::BancoOdbc>(CadeiaOdbc(cfg), cfg.motor);
  try {
    banco->Abrir();
  } catch (const storage::ErroBanco&) {
    return nullptr;
  }
  return banco;
}

int CriaBanco(const std::string& home) {
  std::optional<ArquivoIni> ini;
  if (ArquivoExiste(home + kArquivoIni)) ini = ArquivoIni::DoArquivo(home + kArquivoIni);
  const Configuracao cfg = LeConfiguracao(ini ? &*ini : nullptr, home);
  for (const std::string& aviso : cfg.avisos) std::cerr << aviso << "\n";
  if (cfg.motor != storage::Motor::Sqlite) {
    std::cerr << "tarvosat: banco criar cria so o banco SQLite ([DATABASE] Motor=SQLITE em "
              << home << kArquivoIni << ")\n";
    return kSaidaRecusa;
  }

  // The file is looked for through the driver, which reads the path as the
  // service will (under Wine a Linux driver reads a Linux path).
  std::unique_ptr<storage::BancoOdbc> banco = AbreExistente(cfg);
  const bool existia = banco != nullptr;
  if (!existia) {
    banco = std::make_unique<storage::BancoOdbc>(CadeiaOdbc(cfg, true), cfg.motor);
    banco->Abrir();
  }
  std::vector<std::string> criadas;
  try {
    criadas = storage::CriaTabelasFaltantes(*banco, storage::EsquemaSqlite());
  } catch (const storage::ErroBanco& e) {
    throw Erro(cfg.arquivo_sqlite + ": " + e.what(), e.detalhe());
  }
  if (!existia) {
    std::cout << "Banco de dados criado: " << cfg.arquivo_sqlite << "\n";
  } else if (criadas.empty()) {
    std::cerr << "tarvosat: o banco de dados ja existe com todas as tabelas: "
              << cfg.arquivo_sqlite << "\n";
    return kSaidaRecusa;
  } else {
    std::cout << "Tabelas criadas em " << cfg.arquivo_sqlite << ": " << Juntas(criadas) << "\n";
  }
  return 0;
}

}  // namespace

void RegistraComandosBanco(CLI::App& app) {
  CLI::App* banco = app.add_subcommand("banco", "Banco de dados da loja");
  banco->require_subcommand(1);
  auto home = std::make_shared<std::string>();
  CLI::App* criar = banco->add_subcommand(
      "criar",
      "Cria o banco de dados SQLite da loja indicado no TarvoSat.ini, ou as tabelas que "
      "faltam nele; recusa um banco que já tem todas");
  criar->add_option("--home", *home,
                    "Pasta que faz as vezes da pasta do executável (TarvoSat.ini)")
      ->check(PastaExistente());
  criar->callback([home] { ExecutaComando([&] { return CriaBanco(PastaHome(*home)); }); });
}

}  // namespace tarvo::service
