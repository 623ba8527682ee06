#include "cfe/conversao.h"

#include <array>
#include <iterator>
#include <span>

#include "platform/codepage.h"

namespace tarvo::cfe {

namespace {

// Equal texts, ASCII letters compared without regard to case.
bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  // Different lengths can never match, and testing this first lets the loop index both texts by
  // the same i.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    // Only ASCII a-z is folded to upper case; accented letters and the bytes of multibyte UTF-8
    // characters must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// One row of a table; codigo views a string literal, so the rows need no storage of their own.
template <typename E>
struct Par {
  std::string_view codigo;
  E valor;
};

// The code of the last pair holding `valor`; empty when none does.
template <typename E>
std::string Codigo(std::span<const Par<E>> tabela, E valor) {
  // Scanning backwards gives the last row holding the value, e.g. in kRegTrib RTRegimeNormal sits
  // under "0" and "3", so it is written as "3".
  for (auto it = tabela.rbegin(); it != tabela.rend(); ++it) {
    if (it->valor == valor) return std::string(it->codigo);
  }
  return {};
}

// The value of the last pair whose code equals `codigo` ignoring case; the
// first pair's value, with ok false, when none does.
template <typename E>
E Valor(std::span<const Par<E>> tabela, bool& ok, std::string_view codigo) {
  for (auto it = tabela.rbegin(); it != tabela.rend(); ++it) {
    // Codes of a table mostly differ in their last character.
    if (it->codigo.size() != codigo.size() ||
        (!codigo.empty() && (it->codigo.back() | 0x20) != (codigo.back() | 0x20))) {
      continue;
    }
    if (IguaisSemCaixa(it->codigo, codigo)) {
      ok = true;
      return it->valor;
    }
  }
  ok = false;
  // front() needs a non-empty table, which every table below is; e.g. StrToCSTPis(ok, "00")
  // matches no row and gives pis01 with ok false.
  return tabela.front().valor;
}

using A = TfiscTipoAmbiente;
constexpr Par<A> kTipoAmbiente[] = {{"1", A::taProducao}, {"2", A::taHomologacao}};

using O = TfiscOrigemMercadoria;
// The empty code is the last row, so "" reads as oeVazio and oeVazio writes as "", while "x" falls
// back to oeNacional.
constexpr Par<O> kOrigem[] = {
    {"0", O::oeNacional},
    {"1", O::oeEstrangeiraImportacaoDireta},
    {"2", O::oeEstrangeiraAdquiridaBrasil},
    {"3", O::oeNacionalConteudoImportacaoSuperior40},
    {"4", O::oeNacionalProcessosBasicos},
    {"5", O::oeNacionalConteudoImportacaoInferiorIgual40},
    {"6", O::oeEstrangeiraImportacaoDiretaSemSimilar},
    {"7", O::oeEstrangeiraAdquiridaBrasilSemSimilar},
    {"8", O::oeNacionalConteudoImportacaoSuperior70},
    {"9", O::oeReservadoParaUsoFuturo},
    {"", O::oeVazio},
};

using N = TfiscCSOSNIcms;
// csosnVazio is both the first row (the fallback) and the value of the empty code, so an empty and
// an unknown code give the same value, differing only in ok.
constexpr Par<N> kCSOSN[] = {
    {"", N::csosnVazio},    {"101", N::csosn101}, {"102", N::csosn102}, {"103", N::csosn103},
    {"201", N::csosn201},   {"202", N::csosn202}, {"203", N::csosn203}, {"300", N::csosn300},
    {"400", N::csosn400},   {"500", N::csosn500}, {"900", N::csosn900},
};

// The ICMS CST pairs in table order: the code written and the code read.
using S = TfiscCSTIcms;
// One row of the ICMS CST list: escrito is what CSTIcmsToStr writes, lido what StrToCSTIcms
// accepts.
struct ParCST {
  std::string_view escrito, lido;
  S valor;
};
// cstVazio must stay the first row, as it is the read fallback. Reading "90" gives cst90 because
// only that row has the read code "90", although three rows share the write code "90".
constexpr ParCST kCST[] = {
    {"", "", S::cstVazio},
    {"00", "00", S::cst00},
    {"10", "10", S::cst10},
    {"20", "20", S::cst20},
    {"30", "30", S::cst30},
    {"40", "40", S::cst40},
    {"41", "41", S::cst41},
    {"45", "45", S::cst45},
    {"50", "50", S::cst50},
    {"51", "51", S::cst51},
    {"60", "60", S::cst60},
    {"70", "70", S::cst70},
    {"80", "80", S::cst80},
    {"81", "81", S::cst81},
    {"90", "90", S::cst90},
    {"90", "91", S::cstICMSOutraUF},
    {"SN", "SN", S::cstICMSSN},
    {"10", "10part", S::cstPart10},
    {"90", "90part", S::cstPart90},
    {"41", "41rep", S::cstRep41},
    {"60", "60rep", S::cstRep60},
    {"02", "02", S::cst02},
    {"15", "15", S::cst15},
    {"53", "53", S::cst53},
    {"61", "61", S::cst61},
};

// Copies one column of kCST into Par rows so the generic Codigo and Valor can serve the CST too; n
// must be the size of kCST.
template <std::size_t n, bool escrito>
constexpr auto ColunaCST() {
  std::array<Par<S>, n> pares{};
  for (std::size_t i = 0; i < n; ++i) {
    pares[i] = {escrito ? kCST[i].escrito : kCST[i].lido, kCST[i].valor};
  }
  return pares;
}
// constexpr arrays, so they are built at compile time and convert to the span the lookups take.
constexpr auto kCSTEscrito = ColunaCST<std::size(kCST), true>();
constexpr auto kCSTLido = ColunaCST<std::size(kCST), false>();

using P = TfiscCstPis;
constexpr Par<P> kPis[] = {
    {"01", P::pis01},
    {"02", P::pis02},
    {"03", P::pis03},
    {"04", P::pis04},
    {"05", P::pis05},
    {"06", P::pis06},
    {"07", P::pis07},
    {"08", P::pis08},
    {"09", P::pis09},
    {"49", P::pis49},
    {"50", P::pis50},
    {"51", P::pis51},
    {"52", P::pis52},
    {"53", P::pis53},
    {"54", P::pis54},
    {"55", P::pis55},
    {"56", P::pis56},
    {"60", P::pis60},
    {"61", P::pis61},
    {"62", P::pis62},
    {"63", P::pis63},
    {"64", P::pis64},
    {"65", P::pis65},
    {"66", P::pis66},
    {"67", P::pis67},
    {"70", P::pis70},
    {"71", P::pis71},
    {"72", P::pis72},
    {"73", P::pis73},
    {"74", P::pis74},
    {"75", P::pis75},
    {"98", P::pis98},
    {"99", P::pis99},
};

using C = TfiscCstCofins;
constexpr Par<C> kCofins[] = {
    {"01", C::cof01},
    {"02", C::cof02},
    {"03", C::cof03},
    {"04", C::cof04},
    {"05", C::cof05},
    {"06", C::cof06},
    {"07", C::cof07},
    {"08", C::cof08},
    {"09", C::cof09},
    {"49", C::cof49},
    {"50", C::cof50},
    {"51", C::cof51},
    {"52", C::cof52},
    {"53", C::cof53},
    {"54", C::cof54},
    {"55", C::cof55},
    {"56", C::cof56},
    {"60", C::cof60},
    {"61", C::cof61},
    {"62", C::cof62},
    {"63", C::cof63},
    {"64", C::cof64},
    {"65", C::cof65},
    {"66", C::cof66},
    {"67", C::cof67},
    {"70", C::cof70},
    {"71", C::cof71},
    {"72", C::cof72},
    {"73", C::cof73},
    {"74", C::cof74},
    {"75", C::cof75},
    {"98", C::cof98},
    {"99", C::cof99},
};

using R = TfiscRegTrib;
// "0" and "3" both read as RTRegimeNormal with ok true, while "2" reads as RTRegimeNormal with ok
// false.
constexpr Par<R> kRegTrib[] = {
    {"0", R::RTRegimeNormal}, {"1", R::RTSimplesNacional}, {"3", R::RTRegimeNormal}};

using I = TfiscRegTribISSQN;
// The fallback comes from the table's first row, not the enumeration's order: RTISSNenhum is last
// in the enum but first here.
constexpr Par<I> kRegTribISSQN[] = {
    {"0", I::RTISSNenhum},
    {"1", I::RTISSMicroempresaMunicipal},
    {"2", I::RTISSEstimativa},
    {"3", I::RTISSSociedadeProfissionais},
    {"4", I::RTISSCooperativa},
    {"5", I::RTISSMEI},
    {"6", I::RTISSMEEPP},
};

// Letter codes are read without regard to case, so "s" reads as irSim with ok true.
constexpr Par<TfiscindRatISSQN> kRatISSQN[] = {{"S", TfiscindRatISSQN::irSim},
                                               {"N", TfiscindRatISSQN::irNao}};

constexpr Par<TfiscindRegra> kRegra[] = {{"A", TfiscindRegra::irArredondamento},
                                         {"T", TfiscindRegra::irTruncamento}};

constexpr Par<TfiscindIncentivo> kIncentivo[] = {{"1", TfiscindIncentivo::iiSim},
                                                 {"2", TfiscindIncentivo::iiNao}};

using M = TfiscCodigoMP;
// The codes are not contiguous: "14" matches no row and reads as mpDinheiro with ok false.
constexpr Par<M> kMP[] = {
    {"01", M::mpDinheiro},
    {"02", M::mpCheque},
    {"03", M::mpCartaodeCredito},
    {"04", M::mpCartaodeDebito},
    {"05", M::mpCreditoLoja},
    {"10", M::mpValeAlimentacao},
    {"11", M::mpValeRefeicao},
    {"12", M::mpValePresente},
    {"13", M::mpValeCombustivel},
    {"15", M::mpBoletoBancario},
    {"16", M::mpDepositoBancario},
    {"17", M::mpPagamentoInstantaneo},
    {"18", M::mpTransfBancario},
    {"19", M::mpProgramaFidelidade},
    {"90", M::mpSemPagamento},
    {"99", M::mpOutros},
};

}  // namespace

// The template argument is spelled out because a plain array is not deduced as std::span<const
// Par<E>>; given E, it converts implicitly.
#define TARVO_CONVERSOES(nome, Tipo, tabela_escrita, tabela_leitura)                       \
  std::string nome##ToStr(Tipo valor) {                                                    \
    return Codigo<Tipo>(tabela_escrita, valor);                                            \
  }                                                                                        \
  Tipo StrTo##nome(bool& ok, std::string_view codigo) {                                    \
    return Valor<Tipo>(tabela_leitura, ok, codigo);                                        \
  }

// Each line defines nomeToStr and StrTonome, e.g. CSTIcmsToStr and StrToCSTIcms, matching the
// declarations in conversao.h.
TARVO_CONVERSOES(TipoAmbiente, TfiscTipoAmbiente, kTipoAmbiente, kTipoAmbiente)
TARVO_CONVERSOES(OrigemMercadoria, TfiscOrigemMercadoria, kOrigem, kOrigem)
TARVO_CONVERSOES(CSOSNIcms, TfiscCSOSNIcms, kCSOSN, kCSOSN)
TARVO_CONVERSOES(CSTIcms, TfiscCSTIcms, kCSTEscrito, kCSTLido)
TARVO_CONVERSOES(CSTPis, TfiscCstPis, kPis, kPis)
TARVO_CONVERSOES(CSTCofins, TfiscCstCofins, kCofins, kCofins)
TARVO_CONVERSOES(RegTrib, TfiscRegTrib, kRegTrib, kRegTrib)
TARVO_CONVERSOES(RegTribISSQN, TfiscRegTribISSQN, kRegTribISSQN, kRegTribISSQN)
TARVO_CONVERSOES(indRatISSQN, TfiscindRatISSQN, kRatISSQN, kRatISSQN)
TARVO_CONVERSOES(indRegra, TfiscindRegra, kRegra, kRegra)
TARVO_CONVERSOES(indIncentivo, TfiscindIncentivo, kIncentivo, kIncentivo)
TARVO_CONVERSOES(CodigoMP, TfiscCodigoMP, kMP, kMP)

#undef TARVO_CONVERSOES

}  // namespace tarvo::cfe
