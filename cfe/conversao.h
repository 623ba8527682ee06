// Code tables of the CF-e: the enumerations of the document model and the
// two conversions of each between its values and the short code texts the
// XML carries.
//
// Each table is an ordered list of (code text, value) pairs. A value or a
// code that occurs in more than one pair takes the last matching pair; a code
// that matches no pair gives the value of the first pair (the table's
// fallback) with `ok` false. Codes are compared without regard to letter
// case. The ICMS CST table has separate code lists for writing and reading.
//
// Every function is pure and thread-safe.
#ifndef TARVO_CFE_CONVERSAO_H_
#define TARVO_CFE_CONVERSAO_H_

#include <string>
#include <string_view>

namespace tarvo::cfe {

// Environment (fallback taProducao).
enum class TfiscTipoAmbiente { taProducao, taHomologacao };

// Origin of the goods (fallback oeNacional; the empty code is oeVazio).
enum class TfiscOrigemMercadoria {
  oeNacional,
  oeEstrangeiraImportacaoDireta,
  oeEstrangeiraAdquiridaBrasil,
  oeNacionalConteudoImportacaoSuperior40,
  oeNacionalProcessosBasicos,
  oeNacionalConteudoImportacaoInferiorIgual40,
  oeEstrangeiraImportacaoDiretaSemSimilar,
  oeEstrangeiraAdquiridaBrasilSemSimilar,
  oeNacionalConteudoImportacaoSuperior70,
  oeReservadoParaUsoFuturo,
  oeVazio,
};

// ICMS tax situation for the Simples Nacional (fallback csosnVazio).
enum class TfiscCSOSNIcms {
  csosnVazio,
  csosn101,
  csosn102,
  csosn103,
  csosn201,
  csosn202,
  csosn203,
  csosn300,
  csosn400,
  csosn500,
  csosn900,
};

// ICMS tax situation (fallback cstVazio). cst01, cst12, cst13, cst14, cst21,
// cst72, cst73 and cst74 have no code: written empty, never read.
enum class TfiscCSTIcms {
  cst00,
  cst10,
  cst20,
  cst30,
  cst40,
  cst41,
  cst45,
  cst50,
  cst51,
  cst60,
  cst70,
  cst80,
  cst81,
  cst90,
  cstPart10,
  cstPart90,
  cstRep41,
  cstVazio,
  cstICMSOutraUF,
  cstICMSSN,
  cstRep60,
  cst02,
  cst15,
  cst53,
  cst61,
  cst01,
  cst12,
  cst13,
  cst14,
  cst21,
  cst72,
  cst73,
  cst74,
};

// PIS tax situation (fallback pis01): each value is "pis" and its code.
enum class TfiscCstPis {
  pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50,
  pis51, pis52, pis53, pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64,
  pis65, pis66, pis67, pis70, pis71, pis72, pis73, pis74, pis75, pis98, pis99,
};

// COFINS tax situation (fallback cof01): each value is "cof" and its code.
enum class TfiscCstCofins {
  cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50,
  cof51, cof52, cof53, cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64,
  cof65, cof66, cof67, cof70, cof71, cof72, cof73, cof74, cof75, cof98, cof99,
};

// Tax regime of the issuer (fallback RTRegimeNormal, written "3").
enum class TfiscRegTrib { RTSimplesNacional, RTRegimeNormal };

// Special ISSQN regime (fallback RTISSNenhum).
enum class TfiscRegTribISSQN {
  RTISSMicroempresaMunicipal,
  RTISSEstimativa,
  RTISSSociedadeProfissionais,
  RTISSCooperativa,
  RTISSMEI,
  RTISSMEEPP,
  RTISSNenhum,
};

// Apportionment of the subtotal discount to ISSQN items (fallback irSim).
enum class TfiscindRatISSQN { irSim, irNao };

// Rounding rule of an item's value (fallback irArredondamento).
enum class TfiscindRegra { irArredondamento, irTruncamento };

// ISSQN tax incentive (fallback iiSim).
enum class TfiscindIncentivo { iiSim, iiNao };

// Payment method (fallback mpDinheiro).
enum class TfiscCodigoMP {
  mpDinheiro,
  mpCheque,
  mpCartaodeCredito,
  mpCartaodeDebito,
  mpCreditoLoja,
  mpValeAlimentacao,
  mpValeRefeicao,
  mpValePresente,
  mpValeCombustivel,
  mpBoletoBancario,
  mpDepositoBancario,
  mpPagamentoInstantaneo,
  mpTransfBancario,
  mpProgramaFidelidade,
  mpSemPagamento,
  mpOutros,
};

// Kind of a field, for the reader's and the generator's conversions.
enum class TfiscTipoCampo {
  tcStr,
  tcInt,
  tcDat,
  tcDatHor,
  tcEsp,
  tcDe2,
  tcDe3,
  tcDe4,
  tcDe5,
  tcDe6,
  tcDe7,
  tcDe8,
  tcDe10,
  tcHor,
  tcDatCFe,
  tcHorCFe,
  tcDatVcto,
  tcDatHorCFe,
  tcBoolStr,
  tcStrOrig,
  tcNumStr,
  tcInt64,
  tcDe1,
  tcDatBol,
};

// When a writer adds the XML signature block.
enum class TfiscTagAssinatura { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };

// Value -> code text (the empty text for a value in no pair). Code text ->
// value: `ok` tells whether a pair matched; when none did the table's
// fallback is returned.
std::string TipoAmbienteToStr(TfiscTipoAmbiente valor);
TfiscTipoAmbiente StrToTipoAmbiente(bool& ok, std::string_view codigo);

std::string OrigemMercadoriaToStr(TfiscOrigemMercadoria valor);
TfiscOrigemMercadoria StrToOrigemMercadoria(bool& ok, std::string_view codigo);

std::string CSOSNIcmsToStr(TfiscCSOSNIcms valor);
TfiscCSOSNIcms StrToCSOSNIcms(bool& ok, std::string_view codigo);

// Writes with the write codes ("90" for cstICMSOutraUF and cstPart90, "10"
// for cstPart10, "41" for cstRep41, "60" for cstRep60); reads with the read
// codes ("91", "10part", "90part", "41rep", "60rep").
std::string CSTIcmsToStr(TfiscCSTIcms valor);
TfiscCSTIcms StrToCSTIcms(bool& ok, std::string_view codigo);

std::string CSTPisToStr(TfiscCstPis valor);
TfiscCstPis StrToCSTPis(bool& ok, std::string_view codigo);

std::string CSTCofinsToStr(TfiscCstCofins valor);
TfiscCstCofins StrToCSTCofins(bool& ok, std::string_view codigo);

std::string RegTribToStr(TfiscRegTrib valor);
TfiscRegTrib StrToRegTrib(bool& ok, std::string_view codigo);

std::string RegTribISSQNToStr(TfiscRegTribISSQN valor);
TfiscRegTribISSQN StrToRegTribISSQN(bool& ok, std::string_view codigo);

std::string indRatISSQNToStr(TfiscindRatISSQN valor);
TfiscindRatISSQN StrToindRatISSQN(bool& ok, std::string_view codigo);

std::string indRegraToStr(TfiscindRegra valor);
TfiscindRegra StrToindRegra(bool& ok, std::string_view codigo);

std::string indIncentivoToStr(TfiscindIncentivo valor);
TfiscindIncentivo StrToindIncentivo(bool& ok, std::string_view codigo);

std::string CodigoMPToStr(TfiscCodigoMP valor);
TfiscCodigoMP StrToCodigoMP(bool& ok, std::string_view codigo);

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CONVERSAO_H_
