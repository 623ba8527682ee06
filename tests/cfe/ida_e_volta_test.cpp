// Round trips of the authorised coupon fixture through the writer and the
// reader.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "cfe/cfe.h"
#include "platform/arquivos.h"

namespace tarvo::cfe {
namespace {

std::string Autorizado() { return LeArquivo(TARVO_TEST_DATA "/cfe/autorizado.xml"); }

void EsperaBemFormado(const std::string& xml) {
  pugi::xml_document doc;
  const pugi::xml_parse_result r = doc.load_buffer(xml.data(), xml.size());
  EXPECT_TRUE(r) << r.description() << " at " << r.offset;
}

TEST(IdaEVoltaTest, CupomAutorizadoRegeradoELidoDeNovoDaOMesmoModelo) {
  TCFe original;
  original.SetXMLString(Autorizado());
  // The fuel code is written from layout 0.10 of the sale data on.
  original.infCFe.versaoDadosEnt = Currency::FromUnidades(1000);
  original.RetirarAcentos = false;  // keep "São João" as it is
  const std::string xml = original.GerarXML(false);
  EsperaBemFormado(xml);

  TCFe lido;
  lido.SetXMLString(xml);
  EXPECT_TRUE(lido.MesmoConteudo(original));
  EXPECT_EQ(lido.Det, original.Det);
  EXPECT_EQ(lido.Emit, original.Emit);
  EXPECT_EQ(lido.ide, original.ide);
  EXPECT_EQ(lido.Total, original.Total);
  EXPECT_EQ(lido.Pagto, original.Pagto);
  EXPECT_EQ(lido.signature, original.signature);
  EXPECT_EQ(lido.GetAsXMLString(), xml);
}

TEST(IdaEVoltaTest, TextoLidoEDevolvidoByteAByte) {
  const std::string xml = Autorizado();
  TCFe cfe;
  cfe.SetXMLString(xml);
  EXPECT_EQ(cfe.GetAsXMLString(), xml);
  cfe.Emit.xNome = "outro";  // fields changed after reading do not change the text kept
  EXPECT_EQ(cfe.GetAsXMLString(), xml);
}

TEST(IdaEVoltaTest, FormaDeDadosDaVendaEBemFormadaELidaDeVolta) {
  TCFe original;
  original.SetXMLString(Autorizado());
  const std::string xml = original.GerarXML(true);
  EsperaBemFormado(xml);
  TCFe lido;
  lido.SetXMLString(xml);
  ASSERT_EQ(lido.Det.Count(), original.Det.Count());
  for (int i = 0; i < lido.Det.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lido.Det[i].Prod.cProd, original.Det[i].Prod.cProd);
    EXPECT_EQ(lido.Det[i].Prod.qCom, original.Det[i].Prod.qCom);
    EXPECT_EQ(lido.Det[i].Imposto.ICMS.CST, original.Det[i].Imposto.ICMS.CST);
  }
  EXPECT_EQ(lido.Pagto.Count(), original.Pagto.Count());
  EXPECT_EQ(lido.Dest, original.Dest);
}

}  // namespace
}  // namespace tarvo::cfe
