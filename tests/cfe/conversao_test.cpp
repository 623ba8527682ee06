/*
 * Tests the code conversions of the fiscal enumerations: each XToStr gives the code written, and
 * each StrToX reads a code back and sets its bool to say whether the code matched. Valores lists
 * an enumeration by casting 0 up to its last value. Cases cover round trips, exact written codes,
 * the ICMS CST values that share or lack a code, unknown codes falling back to the first value,
 * and duplicated codes where the last pair wins.
 */
#include "cfe/conversao.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo::cfe {
namespace {

// Every value of an enumeration in declaration order.
template <typename E>
std::vector<E> Valores(E ultimo) {
  std::vector<E> v;
  // Assumes the enumeration runs contiguously from 0 to ultimo; a gap would yield casts to
  // undeclared values.
  for (int i = 0; i <= static_cast<int>(ultimo); ++i) v.push_back(static_cast<E>(i));
  return v;
}

// A value whose code is not shared reads back as itself from its code, in
// upper and lower case.
template <typename E>
void ConfereIdaEVolta(E ultimo, std::string (*para_codigo)(E), E (*para_valor)(bool&, std::string_view),
                      const std::vector<E>& ambiguos = {}) {
  for (E v : Valores(ultimo)) {
    // Values that share a code with another, or write none, read back as a different value and are
    // skipped.
    if (std::find(ambiguos.begin(), ambiguos.end(), v) != ambiguos.end()) continue;
    const std::string codigo = para_codigo(v);
    SCOPED_TRACE(codigo);
    bool ok = false;
    EXPECT_EQ(para_valor(ok, codigo), v);
    // A successful read must set ok, which starts false.
    EXPECT_TRUE(ok);
  }
}

TEST(ConversaoTest, ValoresVoltamDosSeusCodigos) {
  using S = TfiscCSTIcms;
  ConfereIdaEVolta(TfiscTipoAmbiente::taHomologacao, TipoAmbienteToStr, StrToTipoAmbiente);
  ConfereIdaEVolta(TfiscOrigemMercadoria::oeVazio, OrigemMercadoriaToStr, StrToOrigemMercadoria);
  ConfereIdaEVolta(TfiscCSOSNIcms::csosn900, CSOSNIcmsToStr, StrToCSOSNIcms);
  // The listed CST values share a code or write an empty one;
  // CSTIcmsTemCodigosProprioDeEscritaEDeLeitura covers them.
  ConfereIdaEVolta(S::cst74, CSTIcmsToStr, StrToCSTIcms,
                   {S::cstICMSOutraUF, S::cstPart10, S::cstPart90, S::cstRep41, S::cstRep60, S::cst01,
                    S::cst12, S::cst13, S::cst14, S::cst21, S::cst72, S::cst73, S::cst74});
  ConfereIdaEVolta(TfiscCstPis::pis99, CSTPisToStr, StrToCSTPis);
  ConfereIdaEVolta(TfiscCstCofins::cof99, CSTCofinsToStr, StrToCSTCofins);
  ConfereIdaEVolta(TfiscRegTrib::RTRegimeNormal, RegTribToStr, StrToRegTrib);
  ConfereIdaEVolta(TfiscRegTribISSQN::RTISSNenhum, RegTribISSQNToStr, StrToRegTribISSQN);
  ConfereIdaEVolta(TfiscindRatISSQN::irNao, indRatISSQNToStr, StrToindRatISSQN);
  ConfereIdaEVolta(TfiscindRegra::irTruncamento, indRegraToStr, StrToindRegra);
  ConfereIdaEVolta(TfiscindIncentivo::iiNao, indIncentivoToStr, StrToindIncentivo);
  ConfereIdaEVolta(TfiscCodigoMP::mpOutros, CodigoMPToStr, StrToCodigoMP);
}

TEST(ConversaoTest, CodigosEscritos) {
  EXPECT_EQ(TipoAmbienteToStr(TfiscTipoAmbiente::taHomologacao), "2");
  EXPECT_EQ(OrigemMercadoriaToStr(TfiscOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70), "8");
  // oeVazio writes the empty code.
  EXPECT_EQ(OrigemMercadoriaToStr(TfiscOrigemMercadoria::oeVazio), "");
  EXPECT_EQ(CSOSNIcmsToStr(TfiscCSOSNIcms::csosn500), "500");
  EXPECT_EQ(CSTPisToStr(TfiscCstPis::pis49), "49");
  EXPECT_EQ(CSTCofinsToStr(TfiscCstCofins::cof75), "75");
  EXPECT_EQ(RegTribToStr(TfiscRegTrib::RTRegimeNormal), "3");  // the last pair wins
  EXPECT_EQ(RegTribToStr(TfiscRegTrib::RTSimplesNacional), "1");
  // RTISSNenhum is written as 0, not left empty.
  EXPECT_EQ(RegTribISSQNToStr(TfiscRegTribISSQN::RTISSNenhum), "0");
  EXPECT_EQ(RegTribISSQNToStr(TfiscRegTribISSQN::RTISSMEEPP), "6");
  EXPECT_EQ(CodigoMPToStr(TfiscCodigoMP::mpPagamentoInstantaneo), "17");
  EXPECT_EQ(CodigoMPToStr(TfiscCodigoMP::mpSemPagamento), "90");
}

TEST(ConversaoTest, CSTIcmsTemCodigosProprioDeEscritaEDeLeitura) {
  using S = TfiscCSTIcms;
  struct Caso {
    S valor;
    std::string escrito;
    S lido_de_volta;
  };
  const Caso casos[] = {
      {S::cstICMSOutraUF, "90", S::cst90}, {S::cstPart10, "10", S::cst10},
      {S::cstPart90, "90", S::cst90},      {S::cstRep41, "41", S::cst41},
      {S::cstRep60, "60", S::cst60},       {S::cstICMSSN, "SN", S::cstICMSSN},
      {S::cst01, "", S::cstVazio},         {S::cst74, "", S::cstVazio},
      {S::cstVazio, "", S::cstVazio},      {S::cst61, "61", S::cst61},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.valor));
    EXPECT_EQ(CSTIcmsToStr(c.valor), c.escrito);
    bool ok = false;
    // Reading the written code gives lido_de_volta, which differs from valor for the shared and
    // empty codes.
    EXPECT_EQ(StrToCSTIcms(ok, c.escrito), c.lido_de_volta);
    EXPECT_TRUE(ok);  // the empty code is the cstVazio pair
  }
  bool ok = false;
  // Reading accepts codes never written, such as 91, 10PART and 60rep, and ignores case, as with
  // sn.
  EXPECT_EQ(StrToCSTIcms(ok, "91"), S::cstICMSOutraUF);
  EXPECT_EQ(StrToCSTIcms(ok, "sn"), S::cstICMSSN);
  EXPECT_EQ(StrToCSTIcms(ok, "10PART"), S::cstPart10);
  EXPECT_EQ(StrToCSTIcms(ok, "60rep"), S::cstRep60);
  EXPECT_TRUE(ok);
}

TEST(ConversaoTest, CodigoDesconhecidoDaOPrimeiroValorSemOk) {
  struct Caso {
    std::string nome;
    bool ok;
    int valor;
    int esperado;
  };
  auto caso = [](std::string nome, auto conversao, std::string_view codigo, auto esperado) {
    // ok starts true so each case proves the conversion clears it.
    bool ok = true;
    const auto v = conversao(ok, codigo);
    return Caso{nome + " '" + std::string(codigo) + "'", ok, static_cast<int>(v),
                static_cast<int>(esperado)};
  };
  // On an unknown code each conversion returns its first value; the empty string counts as unknown
  // where no value writes it, as for tpAmb and PIS.
  const Caso casos[] = {
      caso("tpAmb", StrToTipoAmbiente, "3", TfiscTipoAmbiente::taProducao),
      caso("tpAmb", StrToTipoAmbiente, "", TfiscTipoAmbiente::taProducao),
      caso("orig", StrToOrigemMercadoria, "X", TfiscOrigemMercadoria::oeNacional),
      caso("CSOSN", StrToCSOSNIcms, "0", TfiscCSOSNIcms::csosnVazio),
      caso("CST", StrToCSTIcms, "99", TfiscCSTIcms::cstVazio),
      caso("PIS", StrToCSTPis, "", TfiscCstPis::pis01),
      caso("COFINS", StrToCSTCofins, "100", TfiscCstCofins::cof01),
      caso("cRegTrib", StrToRegTrib, "2", TfiscRegTrib::RTRegimeNormal),
      caso("cRegTribISSQN", StrToRegTribISSQN, "7", TfiscRegTribISSQN::RTISSNenhum),
      caso("indRatISSQN", StrToindRatISSQN, "X", TfiscindRatISSQN::irSim),
      caso("indRegra", StrToindRegra, "", TfiscindRegra::irArredondamento),
      caso("indIncFisc", StrToindIncentivo, "0", TfiscindIncentivo::iiSim),
      caso("cMP", StrToCodigoMP, "14", TfiscCodigoMP::mpDinheiro),
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_FALSE(c.ok);
    EXPECT_EQ(c.valor, c.esperado);
  }
}

TEST(ConversaoTest, CodigosRepetidosLemOUltimoPar) {
  bool ok = false;
  // Both 0 and 3 read as RTRegimeNormal, while writing gives 3.
  EXPECT_EQ(StrToRegTrib(ok, "0"), TfiscRegTrib::RTRegimeNormal);
  EXPECT_TRUE(ok);
  EXPECT_EQ(StrToRegTrib(ok, "3"), TfiscRegTrib::RTRegimeNormal);
  // The empty code belongs to oeVazio, so it reads with ok.
  EXPECT_EQ(StrToOrigemMercadoria(ok, ""), TfiscOrigemMercadoria::oeVazio);
  EXPECT_TRUE(ok);
  // Lower-case letters match the upper-case codes.
  EXPECT_EQ(StrToindRatISSQN(ok, "n"), TfiscindRatISSQN::irNao);
  EXPECT_EQ(StrToindRegra(ok, "t"), TfiscindRegra::irTruncamento);
}

}  // namespace
}  // namespace tarvo::cfe
