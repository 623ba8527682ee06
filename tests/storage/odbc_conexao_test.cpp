// Opening a SQL Server connection through FreeTDS against a server that
// takes the connection and never answers: the attempt ends by the login
// timeout, also when the driver overruns it, and at once on a stop request.
// Skipped where the FreeTDS driver is not installed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include <fmt/format.h>

#include "storage/odbc.h"

namespace tarvo::storage {
namespace {

using namespace std::chrono_literals;
using Relogio = std::chrono::steady_clock;

// A loopback port that accepts every connection and stays silent.
class PortaMuda {
 public:
  PortaMuda() : aceitador_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    Aceita();
    linha_ = std::thread([this] { io_.run(); });
  }
  ~PortaMuda() {
    io_.stop();
    linha_.join();
  }
  unsigned short porta() const { return aceitador_.local_endpoint().port(); }

 private:
  void Aceita() {
    aceitador_.async_accept([this](std::error_code ec, asio::ip::tcp::socket s) {
      if (ec) return;
      aceitos_.push_back(std::move(s));
      Aceita();
    });
  }

  asio::io_context io_;
  asio::ip::tcp::acceptor aceitador_;
  std::vector<asio::ip::tcp::socket> aceitos_;
  std::thread linha_;
};

class OdbcConexaoTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!DriverOdbcInstalado("FreeTDS")) GTEST_SKIP() << "FreeTDS is not installed";
  }
  std::string Cadeia(const std::string& extra) const {
    return fmt::format("Driver={{FreeTDS}};Server=127.0.0.1,{};Database=BancoTarvo;UID=sa;PWD=x;{}",
                       porta_.porta(), extra);
  }
  // Opens and returns how long the failed attempt took, with its message.
  std::pair<Relogio::duration, std::string> Tenta(BancoOdbc& banco) {
    const auto inicio = Relogio::now();
    try {
      banco.Abrir();
      ADD_FAILURE() << "a silent server gave a connection";
    } catch (const ErroBanco& e) {
      return {Relogio::now() - inicio, e.what()};
    }
    return {Relogio::now() - inicio, ""};
  }

  PortaMuda porta_;
};

TEST_F(OdbcConexaoTest, LoginTimeoutLimitaATentativa) {
  BancoOdbc banco(Cadeia("TDS_Version=7.4;ClientCharset=UTF-8;"), Motor::SqlServer,
                  OpcoesOdbc{.tempo_login = 2});
  const auto [tempo, mensagem] = Tenta(banco);
  EXPECT_GE(tempo, 1900ms) << mensagem;
  EXPECT_LT(tempo, 3500ms) << mensagem;
  EXPECT_FALSE(banco.Conectado());
  std::cout << "silent server, login timeout 2 s: " << mensagem << " after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(tempo).count() << " ms\n";
}

// Without a TDS version FreeTDS keeps waiting past its login timeout; the
// wait gives up one second after it.
TEST_F(OdbcConexaoTest, DriverQueUltrapassaOTimeoutEAbandonado) {
  BancoOdbc banco(Cadeia("ClientCharset=UTF-8;"), Motor::SqlServer, OpcoesOdbc{.tempo_login = 1});
  const auto [tempo, mensagem] = Tenta(banco);
  EXPECT_LT(tempo, 3s) << mensagem;
  EXPECT_THAT(mensagem, testing::AnyOf(fmt::format(kErroTempoConexao, 1), "Timeout expired"));
}

TEST_F(OdbcConexaoTest, PedidoDeParadaEncerraATentativa) {
  std::atomic<bool> parar{false};
  BancoOdbc banco(Cadeia("TDS_Version=7.4;ClientCharset=UTF-8;"), Motor::SqlServer,
                  OpcoesOdbc{.parar = &parar});
  std::thread parador([&] {
    std::this_thread::sleep_for(300ms);
    parar = true;
  });
  const auto [tempo, mensagem] = Tenta(banco);
  parador.join();
  EXPECT_EQ(mensagem, kErroConexaoInterrompida);
  EXPECT_LT(tempo, 2s);
}

TEST(DriverOdbcInstaladoTest, ProcuraPeloNome) {
  EXPECT_TRUE(DriverOdbcInstalado("SQLite3"));
  EXPECT_TRUE(DriverOdbcInstalado("sqlite3"));
  EXPECT_FALSE(DriverOdbcInstalado("SQLite3 nao instalado"));
  EXPECT_FALSE(DriverOdbcInstalado(""));
}

}  // namespace
}  // namespace tarvo::storage
