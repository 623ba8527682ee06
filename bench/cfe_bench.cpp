// Reading and writing CF-e documents of 1, 50 and 500 items, in MB/s of
// document text, with pugixml's parse of the same text as a reference; and
// reading broken documents with thousands of payments or fiscal
// observations, whose time must grow in proportion to their number (the
// complexity line of each reports it).
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

#include "cfe/cfe.h"

namespace tarvo::cfe {
namespace {

// Shorthand used throughout the coupon builder: turns a literal amount into Currency through
// Currency::FromDouble.
Currency M(double v) { return Currency::FromDouble(v); }

// An authorised coupon with `itens` items, each with its taxes and an
// observation, as a busy store's device returns them.
TCFe Cupom(int itens) {
  // Starts from a cleared document, since the TCFe constructor calls Clear, and fills every field
  // with fixed values, so each run with the same `itens` yields the same text.
  TCFe c;
  c.infCFe.versao = M(0.08);
  c.infCFe.versaoDadosEnt = M(0.08);
  c.infCFe.versaoSB = 10000;
  c.infCFe.ID = "35240561099008000141590000123450001234567890";
  c.ide.cUF = 35;
  c.ide.cNF = 456789;
  c.ide.modelo = 59;
  c.ide.nserieSAT = 900001234;
  c.ide.nCFe = 123;
  c.ide.dhEmi = EncodeDateTime(2024, 5, 10, 9, 30, 5);
  c.ide.tpAmb = TfiscTipoAmbiente::taProducao;
  c.ide.CNPJ = "11222333000181";
  // These fixed-length fillers, with the three signature values below, add the same amount of text
  // whatever the item count.
  c.ide.signAC = std::string(344, 'A');
  c.ide.assinaturaQRCODE = std::string(344, 'Q');
  c.ide.numeroCaixa = 1;
  c.Emit.CNPJ = "61099008000141";
  c.Emit.xNome = "Supermercado São João Ltda";
  c.Emit.xFant = "Mercado São João";
  c.Emit.EnderEmit = {"Avenida Paulista", "1000", "Loja 1", "Bela Vista", "São Paulo", 1310100};
  c.Emit.IE = "111111111111";
  c.Emit.cRegTrib = TfiscRegTrib::RTRegimeNormal;
  c.Dest.CNPJCPF = "52998224725";
  for (int i = 1; i <= itens; ++i) {
    TDetCollectionItem& d = c.Det.New();
    d.nItem = i;
    d.Prod.cProd = "PROD" + std::to_string(i);
    d.Prod.cEAN = "7891234567895";
    // The ampersand and accented letters make the writer escape and handle non-ASCII text, and
    // make the reader decode it again.
    d.Prod.xProd = "Produto de limpeza número " + std::to_string(i) + " & cia";
    d.Prod.NCM = "34022000";
    d.Prod.CFOP = "5102";
    d.Prod.uCom = "UN";
    d.Prod.qCom = M(2);
    d.Prod.vUnCom = 4.99;
    d.Prod.vProd = M(9.98);
    d.Prod.vDesc = M(0.5);
    d.Prod.vItem = M(9.48);
    d.Prod.obsFiscoDet.New() = {"Cod.Produto", "ABC"};
    d.Imposto.vItem12741 = M(1.23);
    d.Imposto.ICMS.CST = TfiscCSTIcms::cst00;
    d.Imposto.ICMS.pICMS = M(18);
    d.Imposto.ICMS.vICMS = M(1.71);
    d.Imposto.PIS.CST = TfiscCstPis::pis01;
    d.Imposto.PIS.vBC = M(9.48);
    d.Imposto.PIS.pPIS = M(0.0165);
    d.Imposto.PIS.vPIS = M(0.16);
    d.Imposto.COFINS.CST = TfiscCstCofins::cof01;
    d.Imposto.COFINS.vBC = M(9.48);
    d.Imposto.COFINS.pCOFINS = M(0.076);
    d.Imposto.COFINS.vCOFINS = M(0.72);
    d.infAdProd = "Lote 42";
  }
  // Totals are the per-item amounts times the item count. For 500 items, vCFe is built from 9.48 *
  // 500, about 4740.
  c.Total.ICMSTot.vICMS = M(1.71 * itens);
  c.Total.ICMSTot.vProd = M(9.98 * itens);
  c.Total.vCFe = M(9.48 * itens);
  c.Total.vCFeLei12741 = M(1.23 * itens);
  // The single card payment covers the whole coupon total.
  TMPCollectionItem& mp = c.Pagto.New();
  mp.cMP = TfiscCodigoMP::mpCartaodeCredito;
  mp.vMP = M(9.48 * itens);
  mp.cAdmC = 5;
  c.InfAdic.infCpl = "Obrigado pela preferência";
  c.signature.DigestValue = std::string(28, 'D');
  c.signature.SignatureValue = std::string(344, 'S');
  c.signature.X509Certificate = std::string(1500, 'C');
  return c;
}

// The coupon is built once, outside the timed loop, so only GerarXML of the full form (false) is
// measured. `bytes` sums the size of every document written, for the MB/s figure, and `tamanho`
// keeps the last size for the bytes_doc counter.
void Escrever(benchmark::State& state) {
  TCFe c = Cupom(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  size_t tamanho = 0;
  for (auto _ : state) {
    const std::string xml = c.GerarXML(false);
    tamanho = xml.size();
    bytes += tamanho;
    // Uses the result, so the compiler cannot drop the generation as dead code.
    benchmark::DoNotOptimize(xml.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["bytes_doc"] = static_cast<double>(tamanho);
}

// The text is generated once. Each iteration reads it into a fresh TCFe, so nothing from the
// previous read carries over, and the item count is the observed result.
void Ler(benchmark::State& state) {
  const std::string xml = Cupom(static_cast<int>(state.range(0))).GerarXML(false);
  for (auto _ : state) {
    TCFe c;
    c.SetXMLString(xml);
    benchmark::DoNotOptimize(c.Det.Count());
  }
  // The iteration count times the text size is the total number of bytes read, which the library
  // turns into MB/s.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["bytes_doc"] = static_cast<double>(xml.size());
}

// Reference: a general XML parser building its tree of the same text.
void LerPugixml(benchmark::State& state) {
  // Parses the same text that Ler reads, so the two throughputs compare directly.
  const std::string xml = Cupom(static_cast<int>(state.range(0))).GerarXML(false);
  for (auto _ : state) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
    // A text pugixml rejects marks the run as failed, with pugixml's own reason, instead of
    // reporting a rate.
    if (!r) state.SkipWithError(r.description());
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
}

// A one-item coupon with `n` payments, or `n` fiscal observations, as a
// broken or hostile queued document may carry them.
std::string ComRepeticoes(int n, bool pagamentos) {
  // The one-item coupon already has one card payment. With `pagamentos`, Pagto ends with n + 1
  // entries. Otherwise obsFisco at infCFe level ends with exactly n.
  TCFe c = Cupom(1);
  for (int i = 0; i < n; ++i) {
    if (pagamentos) {
      TMPCollectionItem& mp = c.Pagto.New();
      mp.cMP = TfiscCodigoMP::mpDinheiro;
      // Each added payment gets a different amount, 10000 + i units, so the entries are not
      // identical.
      mp.vMP = Currency::FromUnidades(10000 + i);
    } else {
      c.obsFisco.New() = {"Campo" + std::to_string(i), "Texto da observação"};
    }
  }
  return c.GerarXML(false);
}

// Times reading a document with n repeated payments or observations. SetComplexityN gives the
// library the n to fit the measured time against.
void LerRepetidos(benchmark::State& state, bool pagamentos) {
  const int n = static_cast<int>(state.range(0));
  const std::string xml = ComRepeticoes(n, pagamentos);
  for (auto _ : state) {
    TCFe c;
    c.SetXMLString(xml);
    // Checks "fewer than n" rather than "not n", because the payments list also holds the coupon's
    // own payment.
    if ((pagamentos ? c.Pagto.Count() : c.obsFisco.Count()) < n) state.SkipWithError("lista curta");
    benchmark::DoNotOptimize(c.Pagto.Count());
  }
  state.SetComplexityN(n);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * xml.size()));
  state.counters["bytes_doc"] = static_cast<double>(xml.size());
}

// BENCHMARK registers functions taking only the state, so each mode gets a one-line wrapper.
void LerPagamentos(benchmark::State& state) { LerRepetidos(state, true); }
void LerObsFisco(benchmark::State& state) { LerRepetidos(state, false); }

BENCHMARK(Escrever)->Arg(1)->Arg(50)->Arg(500);
BENCHMARK(Ler)->Arg(1)->Arg(50)->Arg(500);
BENCHMARK(LerPugixml)->Arg(1)->Arg(50)->Arg(500);
// The sizes double from 2500 to 20000, and Complexity(oN) fits the times to a linear curve and
// reports the fit.
BENCHMARK(LerPagamentos)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN);
BENCHMARK(LerObsFisco)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oN);

}  // namespace
}  // namespace tarvo::cfe

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
