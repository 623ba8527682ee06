/*
 * Tests the TCFe model without XML. It checks the options and enumeration defaults of a new
 * document and a new item, and what ClearSessao keeps versus what Clear resets. It also checks
 * that dEmi and hEmi are two views of one dhEmi value, that the collections check their index, and
 * that TSignature copies and clears. Preenchido sets at least one field in each group so
 * ClearSessao can be checked group by group.
 */
#include "cfe/cfe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/data_hora.h"
#include "platform/erro.h"

namespace tarvo::cfe {
namespace {

TEST(TCFeTest, CriadoLimpoComAsOpcoesPadrao) {
  TCFe cfe;
  EXPECT_FALSE(cfe.IdentarXML);
  EXPECT_TRUE(cfe.RetirarAcentos);
  EXPECT_TRUE(cfe.RetirarEspacos);
  EXPECT_EQ(cfe.TamanhoIdentacao, 3);
  EXPECT_TRUE(cfe.AjustarTagNro);
  EXPECT_EQ(cfe.ide.tpAmb, TfiscTipoAmbiente::taHomologacao);
  EXPECT_EQ(cfe.Emit.cRegTrib, TfiscRegTrib::RTSimplesNacional);
  EXPECT_EQ(cfe.Emit.cRegTribISSQN, TfiscRegTribISSQN::RTISSNenhum);
  EXPECT_EQ(cfe.Emit.indRatISSQN, TfiscindRatISSQN::irSim);
  // New appends an item with default values, which are the ones checked below.
  const TDetCollectionItem& det = cfe.Det.New();
  EXPECT_EQ(det.Prod.indRegra, TfiscindRegra::irArredondamento);
  EXPECT_EQ(det.Imposto.ICMS.orig, TfiscOrigemMercadoria::oeNacional);
  EXPECT_EQ(det.Imposto.ICMS.CST, TfiscCSTIcms::cst00);
  EXPECT_EQ(det.Imposto.ICMS.CSOSN, TfiscCSOSNIcms::csosnVazio);
  EXPECT_EQ(det.Imposto.PIS.CST, TfiscCstPis::pis01);
  EXPECT_EQ(det.Imposto.COFINS.CST, TfiscCstCofins::cof01);
  EXPECT_EQ(det.Imposto.ISSQN.indIncFisc, TfiscindIncentivo::iiNao);
}

// A document with at least one field set in each group, so ClearSessao can be checked group by
// group.
TCFe Preenchido() {
  TCFe cfe;
  cfe.infCFe.ID = "123";
  // With 10000 units per whole unit, 800 is 0.08; vCFe and vMP below are 1.00 and vTroco is 0.05.
  cfe.infCFe.versao = Currency::FromUnidades(800);
  cfe.ide.CNPJ = "16716114000172";
  cfe.ide.signAC = "assinatura";
  cfe.ide.tpAmb = TfiscTipoAmbiente::taProducao;
  cfe.ide.numeroCaixa = 4;
  cfe.ide.nCFe = 10;
  cfe.ide.dhEmi = EncodeDateTime(2024, 5, 10, 9, 30, 0);
  cfe.ide.assinaturaQRCODE = "qr";
  cfe.Emit.CNPJ = "12345678000195";
  cfe.Emit.xNome = "Loja";
  cfe.Emit.cRegTrib = TfiscRegTrib::RTRegimeNormal;
  cfe.Dest.xNome = "Cliente";
  cfe.Entrega.UF = "SP";
  cfe.Det.New().nItem = 1;
  cfe.Total.vCFe = Currency::FromUnidades(10000);
  cfe.Pagto.New().vMP = Currency::FromUnidades(10000);
  cfe.Pagto.vTroco = Currency::FromUnidades(500);
  cfe.InfAdic.infCpl = "x";
  cfe.InfAdic.obsFisco.New().xCampo = "a";
  cfe.obsFisco.New().xCampo = "b";
  cfe.signature.DigestValue = "d";
  cfe.NomeArquivo = "arquivo.xml";
  return cfe;
}

TEST(TCFeTest, ClearSessaoGuardaAConfiguracao) {
  TCFe cfe = Preenchido();
  const TCFe antes = cfe;
  // ClearSessao keeps infCFe, Emit and the ide fields that identify the device and environment,
  // and resets everything tied to a single sale, including NomeArquivo.
  cfe.ClearSessao();
  EXPECT_EQ(cfe.infCFe, antes.infCFe);
  EXPECT_EQ(cfe.Emit, antes.Emit);
  EXPECT_EQ(cfe.ide.CNPJ, "16716114000172");
  EXPECT_EQ(cfe.ide.signAC, "assinatura");
  EXPECT_EQ(cfe.ide.tpAmb, TfiscTipoAmbiente::taProducao);
  EXPECT_EQ(cfe.ide.numeroCaixa, 4);
  EXPECT_EQ(cfe.ide.nCFe, 0);
  EXPECT_EQ(cfe.ide.dhEmi, TDateTime());
  EXPECT_EQ(cfe.ide.assinaturaQRCODE, "");
  EXPECT_EQ(cfe.Dest, TDest());
  EXPECT_EQ(cfe.Entrega, TEntrega());
  EXPECT_EQ(cfe.Det.Count(), 0);
  EXPECT_EQ(cfe.Total, TTotal());
  EXPECT_EQ(cfe.Pagto.Count(), 0);
  EXPECT_EQ(cfe.Pagto.vTroco, Currency());
  EXPECT_EQ(cfe.InfAdic, TInfAdic());
  EXPECT_EQ(cfe.obsFisco.Count(), 0);
  EXPECT_EQ(cfe.signature, TSignature());
  EXPECT_EQ(cfe.NomeArquivo, "");

  // Clear also drops what ClearSessao kept, leaving content equal to a new TCFe.
  cfe.Clear();
  EXPECT_TRUE(cfe.MesmoConteudo(TCFe()));
}

TEST(TCFeTest, DataEHoraDeEmissaoSobreUmaSoDataHora) {
  Tide ide;
  ide.dhEmi = EncodeTime(9, 30, 0);
  // SetdEmi takes only the date part: 15:00 is dropped and the 09:30 already in dhEmi stays,
  // giving 2024-05-10 09:30.
  ide.SetdEmi(EncodeDateTime(2024, 5, 10, 15, 0, 0));
  EXPECT_NEAR(ide.dhEmi.valor, EncodeDateTime(2024, 5, 10, 9, 30, 0).valor, 1e-9);
  // SethEmi takes only the time: the 2001 date is ignored, giving 2024-05-10 17:45.
  ide.SethEmi(EncodeDateTime(2001, 1, 1, 17, 45, 0));
  EXPECT_NEAR(ide.dhEmi.valor, EncodeDateTime(2024, 5, 10, 17, 45, 0).valor, 1e-9);
  EXPECT_EQ(ide.dEmi(), EncodeDate(2024, 5, 10));
  EXPECT_NEAR(ide.hEmi().valor, EncodeTime(17, 45, 0).valor, 1e-9);

  Tide outro;  // the other order gives the same value
  outro.SethEmi(EncodeTime(17, 45, 0));
  outro.SetdEmi(EncodeDate(2024, 5, 10));
  EXPECT_NEAR(outro.dhEmi.valor, ide.dhEmi.valor, 1e-9);
}

TEST(TCFeTest, ListasVerificamOIndice) {
  TCFe cfe;
  cfe.Pagto.New();
  EXPECT_NO_THROW(cfe.Pagto.Items(0));
  // An index past the end raises Erro with the index in the message.
  EXPECT_THAT([&] { cfe.Pagto.Items(1); }, testing::ThrowsMessage<Erro>("Índice da lista fora dos limites (1)"));
  // The subscript operator checks too, including negative indexes.
  EXPECT_THROW(cfe.Det[-1], Erro);
  TLoteCFeCollection lote;
  lote.New().ide.nCFe = 5;
  EXPECT_EQ(lote.Count(), 1);
  EXPECT_EQ(lote.Items(0).ide.nCFe, 5);
  EXPECT_THROW(lote.Items(1), Erro);
}

TEST(TCFeTest, AssinaturaLimpaECopiaOsQuatroValores) {
  TSignature a;
  a.URI = "u";
  a.DigestValue = "d";
  a.SignatureValue = "s";
  a.X509Certificate = "x";
  TSignature b;
  // Assign copies URI, DigestValue, SignatureValue and X509Certificate.
  b.Assign(a);
  EXPECT_EQ(b, a);
  b.Clear();
  EXPECT_EQ(b, TSignature());
}

}  // namespace
}  // namespace tarvo::cfe
