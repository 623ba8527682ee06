/*
 * Checks that CFeParaJson and CFeCancParaJson produce text that nlohmann::json parses, with the
 * model's group and field names as keys. Money, rates and quantities come out as JSON numbers,
 * enumerations as their code strings, repeated groups as arrays, and the emission moment as
 * separate date, time and combined strings. An empty TCFe still converts: unset date and time
 * become null, and a byte that is not valid UTF-8 is replaced. The cancellation test compares
 * against the loaded TCFeCanc's own fields rather than literals.
 */
#include "cfe/cfe_json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"
#include "platform/arquivos.h"

namespace tarvo::cfe {
namespace {

using nlohmann::json;

TEST(CFeJsonTest, EspelhaOModeloComNumerosDatasECodigos) {
  TCFe cfe;
  cfe.LoadFromFile(TARVO_TEST_DATA "/cfe/autorizado.xml");
  const json j = json::parse(CFeParaJson(cfe));
  EXPECT_EQ(j["infCFe"]["ID"], "35240512345678000195590001234560000421234567");
  // versao is a Currency in the model but is emitted as a plain JSON number, not as text.
  EXPECT_EQ(j["infCFe"]["versao"], 0.08);
  EXPECT_EQ(j["ide"]["nCFe"], 42);
  EXPECT_EQ(j["ide"]["dEmi"], "2024-05-10");
  EXPECT_EQ(j["ide"]["hEmi"], "15:30:45");
  EXPECT_EQ(j["ide"]["dhEmi"], "2024-05-10T15:30:45");
  // tpAmb is an enumeration in the model; JSON carries its code as a string, not as a number.
  EXPECT_EQ(j["ide"]["tpAmb"], "2");
  EXPECT_EQ(j["Emit"]["xNome"], "Mercearia São João & Filhos Ltda");
  // CEP is an integer field, so it is compared as a number with no leading zeros or formatting.
  EXPECT_EQ(j["Emit"]["EnderEmit"]["CEP"], 13010000);
  EXPECT_EQ(j["Emit"]["cRegTrib"], "3");
  ASSERT_EQ(j["Det"].size(), 3u);
  // vUnCom is a double in the model and qCom a Currency; both serialise as JSON numbers, so 2
  // compares equal to 2.0.
  EXPECT_EQ(j["Det"][0]["Prod"]["vUnCom"], 4.89);
  EXPECT_EQ(j["Det"][0]["Prod"]["qCom"], 2.0);
  EXPECT_EQ(j["Det"][0]["Prod"]["obsFiscoDet"][0]["xCampoDet"], "Cod. Produto ANVISA");
  EXPECT_EQ(j["Det"][0]["Imposto"]["ICMS"]["CST"], "00");
  EXPECT_EQ(j["Det"][0]["Imposto"]["PIS"]["pPIS"], 0.0165);
  EXPECT_EQ(j["Det"][2]["Prod"]["indRegra"], "T");
  EXPECT_EQ(j["Det"][2]["Prod"]["cANP"], 320102001);
  EXPECT_EQ(j["Total"]["ICMSTot"]["vProd"], 95.57);
  EXPECT_EQ(j["Total"]["vCFe"], 95.69);
  EXPECT_EQ(j["Pagto"]["vTroco"], 4.31);
  ASSERT_EQ(j["Pagto"]["Items"].size(), 2u);
  // cMP keeps its two-digit code as a string, while cAdmC below is an integer.
  EXPECT_EQ(j["Pagto"]["Items"][1]["cMP"], "03");
  EXPECT_EQ(j["Pagto"]["Items"][1]["cAdmC"], 5);
  EXPECT_EQ(j["obsFisco"][0]["xTexto"], "Texto do fisco");
  EXPECT_EQ(j["signature"]["DigestValue"], "q0mS3vR0c7n2dB8cJm9oYf2wq8K6Rz1p4Xv5Tt3H1Ew=");
}

TEST(CFeJsonTest, DataVaziaENulaETextoInvalidoNaoImpede) {
  TCFe cfe;
  cfe.Dest.xNome = "\xFF quebrado";
  // Only Dest.xNome is set, so every other group is empty; the second argument is -1 here.
  const json j = json::parse(CFeParaJson(cfe, -1));
  // A zero dhEmi yields null for both the date and the time instead of a formatted default date.
  EXPECT_TRUE(j["ide"]["dEmi"].is_null());
  EXPECT_TRUE(j["ide"]["hEmi"].is_null());
  // The lone 0xFF byte is not valid UTF-8 and comes out as the replacement character, so
  // json::parse, which rejects invalid UTF-8, still succeeds.
  EXPECT_EQ(j["Dest"]["xNome"], "\xEF\xBF\xBD quebrado");
  // An empty item list is still an array, not null or a missing key.
  EXPECT_TRUE(j["Det"].is_array());
}

TEST(CFeJsonTest, Cancelamento) {
  TCFeCanc canc;
  canc.LoadFromFile(TARVO_TEST_DATA "/cfe/canc_autorizado.xml");
  const json j = json::parse(CFeCancParaJson(canc));
  EXPECT_EQ(j["infCFe"]["chCanc"], canc.infCFe.chCanc);
  EXPECT_EQ(j["ide"]["nCFe"], canc.ide.nCFe);
  EXPECT_EQ(j["Total"]["vCFe"], canc.Total.vCFe.ToDouble());
  EXPECT_FALSE(j["infCFe"]["dhEmi"].is_null());
}

}  // namespace
}  // namespace tarvo::cfe
