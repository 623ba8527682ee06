// The queue's cost: CPU time of the service per processed sale over an
// SQLite store and the SAT emulator without delays, with the device's own
// time reported apart; and the idle service (empty queue, real timers):
// its share of a core and its resident memory.
//
// The idle run lasts TARVO_BENCH_OCIOSO_S seconds (default 60).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <asio/io_context.hpp>

#include "platform/ambiente.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "sat/fisc_sat.h"
#include "service/log.h"
#include "service/tarvo_sat.h"
#include "storage/odbc.h"

namespace tarvo::service {
namespace {

namespace fs = std::filesystem;

// The same sale-data text is queued for every sale, with one item and one payment, so every
// iteration asks the service for the same work.
const char kVenda[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versaoDadosEnt=\"0.07\"><ide>"
    "<CNPJ>16716114000172</CNPJ><signAC>SGR</signAC><numeroCaixa>001</numeroCaixa></ide><emit>"
    "<CNPJ>11222333000181</CNPJ><IE>111111111111</IE><indRatISSQN>N</indRatISSQN></emit><dest/>"
    "<det nItem=\"1\"><prod><cProd>1</cProd><xProd>CAFÉ</xProd><CFOP>5102</CFOP><uCom>UN</uCom>"
    "<qCom>1.0000</qCom><vUnCom>10.00</vUnCom><indRegra>A</indRegra></prod><imposto><ICMS>"
    "<ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS></ICMS00></ICMS><PIS><PISNT><CST>04"
    "</CST></PISNT></PIS><COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det>"
    "<total/><pgto><MP><cMP>01</cMP><vMP>10.00</vMP></MP></pgto></infCFe></CFe>";

// std::clock measures processor time of the whole process, not wall time, so the device's work
// done in this process is included and has to be subtracted apart.
double CpuSegundos() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Resident memory of this process in MB (Linux).
double ResidenteMb() {
  // Reads the VmRSS line, given in kB. For "VmRSS:   20480 kB", stod skips the blanks, stops at "
  // kB" and gives 20480, which becomes 20 MB. Returns 0 when the file or the line is absent.
  std::ifstream status("/proc/self/status");
  std::string linha;
  while (std::getline(status, linha)) {
    if (linha.rfind("VmRSS:", 0) == 0) return std::stod(linha.substr(6)) / 1024.0;
  }
  return 0;
}

// A store database, the emulator and the service, started and past its
// first tick, in a fresh folder.
class Loja {
 public:
  explicit Loja(Relogio& relogio, const std::string& nome) : relogio_(relogio) {
    pasta_ = fs::temp_directory_path() / nome;
    // The folder name is fixed per benchmark, so a folder left by an earlier run is wiped first,
    // and the database and settings always start empty.
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    home_ = pasta_.generic_string() + "/";
    // A first connection creates the schema and the cash-register and store rows before the
    // service exists. Its object ends with the constructor.
    storage::BancoOdbc banco(Cadeia(), storage::Motor::Sqlite);
    banco.Abrir();
    banco.ExecutarScript(LeArquivo(std::string(TARVO_SCHEMA) + "/sqlite.sql"), 120);
    banco.Executar("insert into nfe_sat_cfg (Numero_Caixa, codigo_ativacao, assinatura_ac) "
                   "values (1, '12345678', 'SGR')");
    banco.Executar("insert into loja (cod_loja, cnpj, uf, ie, cod_uf) "
                   "values (1, '11222333000181', 'SP', '111111111111', '35')");
    GravaArquivo(home_ + "satemu.ini", "arquivo_estado=satemu.estado\ncodigo_ativacao=12345678\n");
    DefineVariavelAmbiente("TARVO_SATEMU_CONFIG", home_ + "satemu.ini");
    DefineVariavelAmbiente("TARVO_SATEMU_SCRIPT", std::nullopt);
    GravaArquivo(home_ + "TarvoSat.ini", std::string("[SAT]\nNomeDll=") + TARVO_SATEMU +
                                             "\n[PASTAS]\nRaiz=raiz\n[TEMPOS]\nFila=1000\n");
    log_ = std::make_unique<LogServico>(relogio_, home_);
    nfSat_ = std::make_unique<sat::TFiscSAT>(relogio_, home_);
    // The factory captures `this` and opens a new SQLite connection on the same file each time it
    // is called. The service also holds references to io_, log_ and nfSat_, which is why it is
    // destroyed first.
    servico_ = std::make_unique<TTarvoSat>(
        io_, relogio_, *log_, *nfSat_,
        [this](const Configuracao&) {
          return std::make_unique<storage::BancoOdbc>(Cadeia(), storage::Motor::Sqlite);
        },
        home_);
    // Start-up and one call of each timer handler run before any measurement, so the first timed
    // iteration pays no start-up cost.
    servico_->ServiceStart();
    servico_->tmIniciaTimer();
    servico_->tmSatTimer();
    // A separate connection, used by the benchmark alone to queue rows and to count the results.
    fila_ = std::make_unique<storage::BancoOdbc>(Cadeia(), storage::Motor::Sqlite);
    fila_->Abrir();
  }
  // Destroys the service before the emulator object it refers to. remove_all takes an error_code,
  // so a folder that cannot be removed does not throw from the destructor.
  ~Loja() {
    servico_.reset();
    nfSat_.reset();
    fila_.reset();
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  std::string Cadeia() const {
    return "Driver={SQLite3};Database=" + (pasta_ / "loja.db").generic_string() + ";Timeout=5000;";
  }
  // Each row carries a distinct cod, type "V", flg_enviada "F" and the fixed sale text.
  void Enfileira(int cod) {
    fila_->GravarLinha("nfe_sat_documento", {},
                       {{"cod_vnd_nota", int64_t{cod}},
                        {"FLG_TIPO", std::string("V")},
                        {"flg_enviada", std::string("F")},
                        {"documento_xml", std::string(kVenda)}});
  }

  asio::io_context& io() { return io_; }
  TTarvoSat& servico() { return *servico_; }
  sat::TFiscSAT& nfSat() { return *nfSat_; }
  storage::BancoOdbc& fila() { return *fila_; }

 private:
  Relogio& relogio_;
  fs::path pasta_;
  std::string home_;
  // Declared before the objects that use it, so it is destroyed after them.
  asio::io_context io_;
  std::unique_ptr<LogServico> log_;
  std::unique_ptr<sat::TFiscSAT> nfSat_;
  std::unique_ptr<TTarvoSat> servico_;
  std::unique_ptr<storage::BancoOdbc> fila_;
};

// The manual clock never advances on its own, so no timer fires by itself. Each iteration queues
// one sale, untimed, then calls the queue handler once, which is expected to send exactly that
// sale.
void BM_VendaPelaFila(benchmark::State& state) {
  RelogioManual relogio;
  Loja loja(relogio, "tarvo_bench_fila");
  // The device's share: from the start of each command to its answer.
  double sat = 0;
  double inicio_comando = 0;
  // Fires on each change of AguardandoResposta. A true marks the start of a command, a false adds
  // the time since then to `sat`. It relies on the two states alternating.
  loja.nfSat().OnAguardandoRespostaChange = [&] {
    if (loja.nfSat().AguardandoResposta()) {
      inicio_comando = CpuSegundos();
    } else {
      sat += CpuSegundos() - inicio_comando;
    }
  };
  int cod = 0;
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    loja.Enfileira(++cod);
    state.ResumeTiming();
    const double antes = CpuSegundos();
    loja.servico().tmSatTimer();
    cpu += CpuSegundos() - antes;
  }
  // Every queued row should now be marked 'C', so after 300 iterations the count must be 300,
  // which equals `cod`.
  auto c = loja.fila().Consultar("select count(*) as n from nfe_sat_documento where flg_enviada = 'C'");
  if (c->ComoInteiro("n") != cod) state.SkipWithError("nem todas as vendas foram autorizadas");
  const double vendas = static_cast<double>(state.iterations());
  // Example: 3.0 s of CPU, of which 1.2 s is the device's, over 300 sales gives 6 ms for the
  // service and 4 ms for the device.
  state.counters["servico_ms_por_venda"] = (cpu - sat) * 1000 / vendas;
  state.counters["sat_ms_por_venda"] = sat * 1000 / vendas;
}
// A fixed iteration count gives the final count check a known target and bounds the rows the
// database grows by.
BENCHMARK(BM_VendaPelaFila)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ServicoOcioso(benchmark::State& state) {
  const char* segundos_texto = std::getenv("TARVO_BENCH_OCIOSO_S");
  const int segundos = segundos_texto != nullptr ? std::atoi(segundos_texto) : 60;
  RelogioSistema relogio;
  Loja loja(relogio, "tarvo_bench_ocioso");
  for (auto _ : state) {
    const double cpu_antes = CpuSegundos();
    const auto inicio = std::chrono::steady_clock::now();
    // Runs the service's real timers for the whole period with an empty queue. The CPU used over
    // the wall time gives its share of a core: 0.3 s over 60 s is 0.5%.
    loja.io().run_for(std::chrono::seconds(segundos));
    const double parede =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    state.counters["cpu_percentual"] = (CpuSegundos() - cpu_antes) / parede * 100;
  }
  // Resident memory is read once, after the idle period.
  state.counters["residente_mb"] = ResidenteMb();
}
// A single iteration, because one iteration already lasts the whole idle period.
BENCHMARK(BM_ServicoOcioso)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace tarvo::service

BENCHMARK_MAIN();
