// The command line in Portuguese: every help text and the parser's errors;
// and the copies of the service log for administrators (the journal on
// standard error, the system's event log).
#include "service/comandos.h"

#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apoio.h"
#include "platform/ambiente.h"
#include "service/log.h"
#include "service/tarvo_sat.h"

namespace tarvo::service {
namespace {

using testing::HasSubstr;
using testing::Not;

// Every subcommand's help, the root's first.
// `anterior` is the command line before the subcommand's name.
void ColetaAjudas(const CLI::App& app, const std::string& anterior,
                  std::vector<std::string>& ajudas) {
  // The help is rendered with the parent command line as its prefix, so even a nested subcommand's
  // text should begin with "Uso: tarvosat" and its full command path.
  ajudas.push_back(app.help(anterior));
  // The root gets an empty prefix, so its own name starts the chain: "tarvosat", then for example
  // "tarvosat fila" for the subcommands of fila.
  const std::string nome = anterior.empty() ? app.get_name() : anterior + " " + app.get_name();
  // An empty filter selects every subcommand, and the recursion visits every level below it.
  for (const CLI::App* sub : app.get_subcommands({})) ColetaAjudas(*sub, nome, ajudas);
}

TEST(LinhaComandoTest, AjudaSemTextosEmIngles) {
  CLI::App app{"TarvoSat - emissor de CF-e SAT", "tarvosat"};
  MontaLinhaComando(app);
  std::vector<std::string> ajudas;
  ColetaAjudas(app, "", ajudas);
  // The minimum count keeps the checks below from passing with nothing to check if fewer commands
  // were registered.
  ASSERT_GE(ajudas.size(), 12u);  // run install uninstall cfe(2) sat(1) fila(2) status + groups
  // The parser's own words and common English ones of help texts.
  const char* const ingles[] = {"Usage", "Options", "OPTIONS", "Subcommands", "SUBCOMMAND",
                                "Positionals", "REQUIRED", " TEXT ", " INT", "Print this help",
                                " the ", " of ", "Runs ", "Removes ", "Registers ", "Folder",
                                " file", "FILE", "Shows "};
  for (const std::string& ajuda : ajudas) {
    SCOPED_TRACE(ajuda);
    EXPECT_THAT(ajuda, HasSubstr("Uso: tarvosat"));
    // Every English word must be absent from every help text, so a stock CLI11 phrase left
    // untranslated fails here, with the whole help shown by SCOPED_TRACE.
    for (const char* palavra : ingles) EXPECT_THAT(ajuda, Not(HasSubstr(palavra)));
  }
}

TEST(LinhaComandoTest, ErrosDoParserEmPortugues) {
  struct Caso {
    std::vector<std::string> argumentos;
    std::string mensagem;
  };
  const Caso casos[] = {
      {{}, "tarvosat: falta o comando\n"},
      {{"fila", "reenviar"}, "tarvosat: falta NOTA\n"},
      {{"fila", "mostrar", "12", "34"}, "tarvosat: argumento não esperado: 34\n"},
      {{"fila", "--estado", "X"}, "tarvosat: --estado: deve ser uma destas letras: F, P, C, E, R\n"},
      {{"fila", "--limite", "0"}, "tarvosat: --limite: deve ser um número inteiro maior que zero: 0\n"},
      {{"fila", "mostrar", "doze"}, "tarvosat: valor inválido: NOTA = doze\n"},
      {{"fila", "--limite"}, "tarvosat: falta o valor de --limite\n"},
      {{"run", "--home", "/nao/existe"}, "tarvosat: --home: pasta não encontrada: /nao/existe\n"},
      {{"sat"}, "tarvosat: falta o comando\n"},
      {{"fila", "--desconhecida"}, "tarvosat: argumento não esperado: --desconhecida\n"},
  };
  for (const Caso& c : casos) {
    std::string linha;
    for (const std::string& a : c.argumentos) linha += a + " ";
    SCOPED_TRACE(linha);
    // A new App for each case, so no case sees options parsed by another.
    CLI::App app{"TarvoSat", "tarvosat"};
    MontaLinhaComando(app);
    // CLI11's vector overload of parse reads arguments from the back, so they are given in reverse
    // order.
    std::vector<std::string> args(c.argumentos.rbegin(), c.argumentos.rend());
    try {
      app.parse(args);
      // Reaching this line means the arguments were accepted, and every case here must be
      // rejected.
      ADD_FAILURE() << "aceito";
    } catch (const CLI::ParseError& e) {
      // Each expected message is followed by the same hint line, which is appended here rather
      // than repeated in every case.
      EXPECT_EQ(MensagemFalha(&app, e), c.mensagem + "Use --help para ver as opções.\n");
    }
  }
}

TEST(LinhaComandoTest, VersaoNomeiaServicoECompilacao) {
  // The Windows build's regular expressions have no classes: plain parts.
  const std::string versao = TextoVersao();
  EXPECT_THAT(versao, testing::StartsWith("TarvoSat "));
  EXPECT_THAT(versao, HasSubstr(" (versão do serviço 300), compilação "));
  // An empty build stamp would leave "compilação" directly before the comma.
  EXPECT_THAT(versao, Not(HasSubstr("compilação ,")));
}

TEST(EspelhoLogTest, CopiaCadaLinhaSemDataComQuebrasUnix) {
  teste::PastaTemporaria home;
  RelogioManual relogio;
  LogServico log(relogio, home.str());
  std::ostringstream journal;
  // The mirror gets each line as passed to GravaLog, without the date prefix and with a lone CR
  // turned into LF, as the expected text shows.
  log.EspelhaEm(&journal);
  log.GravaLog("Iniciando Servico!");
  log.GravaLog("Erro ao abrir tabela...\r[SQLite]no such table: x");
  log.GravaLog("Versão: 300");
  EXPECT_EQ(journal.str(),
            "Iniciando Servico!\nErro ao abrir tabela...\n[SQLite]no such table: x\nVersão: 300\n");
  // The daily file is written as before.
  EXPECT_EQ(teste::LinhasArquivo(log.ArquivoDoDia()).size(), 3u);
}

TEST(EspelhoLogTest, SoSobOJournal) {
  const std::optional<std::string> antes = LeVariavelAmbiente("JOURNAL_STREAM");
  // With JOURNAL_STREAM set, the mirror is standard error. Without it there is no mirror.
  DefineVariavelAmbiente("JOURNAL_STREAM", "8:12345");
  EXPECT_EQ(EspelhoDoJournal(), &std::cerr);
  DefineVariavelAmbiente("JOURNAL_STREAM", std::nullopt);
  EXPECT_EQ(EspelhoDoJournal(), nullptr);
  // Puts back the earlier value, or removes the variable if it was absent, so later tests see the
  // original environment.
  DefineVariavelAmbiente("JOURNAL_STREAM", antes);
}

// Records what the service tells the system's event log.
class EventosGravados final : public EventosSistema {
 public:
  // The "I " and "F " prefixes let the kind and the order of every event be checked in one vector
  // comparison.
  void Informacao(std::string_view texto) noexcept override {
    eventos.push_back("I " + std::string(texto));
  }
  void Falha(std::string_view texto) noexcept override {
    eventos.push_back("F " + std::string(texto));
  }
  std::vector<std::string> eventos;
};

class EventosServicoTest : public testing::Test {
 protected:
  EventosServicoTest() {
    // The fake database answers queries containing these texts: the SAT configuration row and the
    // store's row, which the service reads once connected.
    banco_.Responde("from nfe_sat_cfg", {"Numero_Caixa", "codigo_ativacao", "assinatura_ac"},
                    {{int64_t{1}, std::string("12345678"), std::string("SGR")}});
    banco_.Responde("from loja", {"cnpj", "uf", "ie", "cod_uf"},
                    {{std::string("11222333000181"), std::string("SP"),
                      std::string("111111111111"), std::string("35")}});
  }

  TTarvoSat& Servico(const std::string& biblioteca) {
    // The service reads TarvoSat.ini from its home, so the library name must be written before the
    // service is built.
    GravaArquivo(home_.str() + "TarvoSat.ini", "[SAT]\nNomeDll=" + biblioteca + "\n");
    servico_ = std::make_unique<TTarvoSat>(
        io_, relogio_, log_, nfSat_,
        [this](const Configuracao&) { return std::make_unique<teste::BancoEncaminhado>(banco_); },
        home_.str(), &eventos_);
    return *servico_;
  }

  // home_ is declared first because the members below take its path. servico_ is declared last, so
  // it is destroyed first, before the objects it refers to.
  teste::PastaTemporaria home_;
  teste::EmuladorTeste emulador_{home_.str()};
  RelogioManual relogio_;
  LogServico log_{relogio_, home_.str()};
  sat::TFiscSAT nfSat_{relogio_, home_.str()};
  storage::BancoFake banco_;
  asio::io_context io_;
  EventosGravados eventos_;
  std::unique_ptr<TTarvoSat> servico_;
};

TEST_F(EventosServicoTest, PartidaBancoForaDoArBloqueioEParada) {
  TTarvoSat& s = Servico(TARVO_SATEMU);
  s.ServiceStart();
  banco_.RecusaAbrir("Login failed for user 'sa'.");
  s.tmIniciaTimer();
  s.tmIniciaTimer();  // the retry is not told again
  banco_.RecusaAbrir(std::nullopt);
  // With the refusal cleared, this tick connects, the connection is told once, and the SAT timer
  // is enabled.
  s.tmIniciaTimer();
  ASSERT_TRUE(s.tmSat().Habilitado());
  EXPECT_EQ(eventos_.eventos,
            (std::vector<std::string>{
                "I Serviço TarvoSat iniciado (versão 300)",
                "F Banco de dados da loja inacessível na partida; nova tentativa a cada 30 s: "
                "Login failed for user 'sa'.",
                "I Banco de dados da loja conectado"}));

  // The device locked by the tax authority, told once, then unlocked.
  eventos_.eventos.clear();
  // The emulator script makes the status query report the device as locked.
  emulador_.Roteiro("ConsultarStatusOperacional lock 1\n");
  s.tmSatTimer();  // the status due since the start
  // Marking the status as pending forces another query on the next tick. The lock is still
  // reported, but the expected list holds only one lock event.
  s.estado().StatusPendente = true;
  s.tmSatTimer();
  emulador_.Roteiro("ConsultarStatusOperacional unlock\n");
  s.estado().StatusPendente = true;
  s.tmSatTimer();
  s.ServiceStop();
  EXPECT_EQ(eventos_.eventos,
            (std::vector<std::string>{
                "F SAT bloqueado (BLOQUEIO_SEFAZ): nenhum cupom é emitido até o desbloqueio",
                "I SAT desbloqueado", "I Serviço TarvoSat parado"}));
}

TEST_F(EventosServicoTest, BibliotecaNaoCarregada) {
  // A library path inside the temporary folder that is never created, so loading fails.
  const std::string ausente = home_.str() + "nao_existe.so";
  TTarvoSat& s = Servico(ausente);
  // ServiceStart is not called, so the failed load is the only event.
  s.tmIniciaTimer();
  ASSERT_EQ(eventos_.eventos.size(), 1u);
  EXPECT_THAT(eventos_.eventos[0], HasSubstr("F Biblioteca do SAT não carregada (" + ausente +
                                             "); nenhum cupom será emitido: "));
}

}  // namespace
}  // namespace tarvo::service
