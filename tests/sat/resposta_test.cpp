// Parsing of device answers and of the operational status.
#include "sat/resposta.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/erro.h"

namespace tarvo::sat {
namespace {

// Each row feeds one answer text to SetRetornoStr and checks every parsed field, the raw text and
// the field count. A change to the splitting or to the rule for field 2 fails in the row that
// covers it.
TEST(RespostaTest, CamposComuns) {
  struct Caso {
    std::string entrada;
    // sessao and retorno come from fields 0 and 1. erro is field 2 only when that field is four
    // digits, and 0 otherwise.
    int sessao, retorno, erro;
    std::string mensagem;
    int sefaz;
    std::string mensagem_sefaz;
    // Expected size of RetornoLst. Empty fields between and after separators count, so "||||"
    // gives 5 fields and an empty text gives 0.
    size_t campos;
  };
  // With an error field, the message and SEFAZ code and message are fields 3, 4 and 5 (row one
  // gives "Emitido com sucesso", 0, "Autorizado"). Without it they move to fields 2, 3 and 4, so
  // "5|10000|12345|msg|12" reads "msg" as SEFAZ code 0 and "12" as the SEFAZ message.
  const Caso casos[] = {
      // Sale answer: four-digit error field, the rest left to the command.
      {"123456|06000|0000| Emitido com sucesso |0| Autorizado |Q0Zl|20261209140531", 123456,
       6000, 0, "Emitido com sucesso", 0, "Autorizado", 8},
      {"77|06010|1234|Rejeição: total|0||", 77, 6010, 1234, "Rejeição: total", 0, "", 7},
      // Status answers have no error field: the message is field 2.
      {"5|10000|Resposta com Sucesso.|999|Mensagem SEFAZ|900004019|DHCP", 5, 10000, 0,
       "Resposta com Sucesso.", 999, "Mensagem SEFAZ", 7},
      // Field 2 of four digits padded with blanks still counts; five digits do not.
      {"5|06000| 0001 |msg|12|sefaz", 5, 6000, 1, "msg", 12, "sefaz", 6},
      {"5|10000|12345|msg|12", 5, 10000, 0, "12345", 0, "12", 5},
      // Four fields: the whole text is the message.
      {"9|11003|Sessão não existe|x", 9, 11003, 0, "9|11003|Sessão não existe|x", 0, "", 4},
      // No "|": a message with code 0.
      {"Erro de comunicação", 0, 0, 0, "Erro de comunicação", 0, "", 1},
      {"", 0, 0, 0, "", 0, "", 0},
      // Garbage in the numeric fields reads as 0.
      {"abc|6x00|0000|m|y|s", 0, 0, 0, "m", 0, "s", 6},
      {"||||", 0, 0, 0, "", 0, "", 5},
      {"1|01999|Erro de comunicação com o SAT", 1, 1999, 0,
       "1|01999|Erro de comunicação com o SAT", 0, "", 3},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    // A fresh object per row keeps fields of an earlier row from leaking into the next.
    TFiscSATResposta r;
    r.SetRetornoStr(c.entrada);
    // The raw text comes back untouched, blanks included, while the message fields come back
    // trimmed.
    EXPECT_EQ(r.RetornoStr(), c.entrada);
    EXPECT_EQ(r.numeroSessao(), c.sessao);
    EXPECT_EQ(r.codigoDeRetorno(), c.retorno);
    EXPECT_EQ(r.codigoDeErro(), c.erro);
    EXPECT_EQ(r.mensagemRetorno(), c.mensagem);
    EXPECT_EQ(r.codigoSEFAZ(), c.sefaz);
    EXPECT_EQ(r.mensagemSEFAZ(), c.mensagem_sefaz);
    EXPECT_EQ(r.RetornoLst().size(), c.campos);
  }
}

// A second text must leave no trace of the first. The object equals one fed only the second text,
// its error code drops from 1 to 0, and it holds a single field.
TEST(RespostaTest, NovoTextoApagaOAnterior) {
  TFiscSATResposta r;
  r.SetRetornoStr("1|06000|0001|m|2|s|x");
  r.SetRetornoStr("sem barras");
  TFiscSATResposta esperada;
  esperada.SetRetornoStr("sem barras");
  EXPECT_EQ(r, esperada);
  EXPECT_EQ(r.codigoDeErro(), 0);
  EXPECT_THAT(r.RetornoLst(), testing::ElementsAre("sem barras"));
  // Clear returns the object to its default-constructed state, as operator== compares it.
  r.Clear();
  EXPECT_EQ(r, TFiscSATResposta());
}

TEST(StatusTest, Conversoes) {
  bool ok = false;
  // Matching ignores case: lowercase "conectado" gives lanCONECTADO.
  EXPECT_EQ(StrToStatusLan(ok, "conectado"), TFiscSATStatusLan::lanCONECTADO);
  EXPECT_EQ(StrToStatusLan(ok, "NAO_CONECTADO"), TFiscSATStatusLan::lanNAO_CONECTADO);
  // An unknown LAN text maps to lanNAO_CONECTADO, and ok still reads true after it.
  EXPECT_EQ(StrToStatusLan(ok, "qualquer"), TFiscSATStatusLan::lanNAO_CONECTADO);
  EXPECT_TRUE(ok);

  EXPECT_EQ(StrToNivelBateria(ok, "medio"), TFiscSATNivelBateria::batMEDIO);
  EXPECT_TRUE(ok);
  // "CHEIO" is not a known level: the result is batALTO with ok false, so callers must check ok
  // rather than the value.
  EXPECT_EQ(StrToNivelBateria(ok, "CHEIO"), TFiscSATNivelBateria::batALTO);
  EXPECT_FALSE(ok);

  EXPECT_EQ(StrToEstadoOperacao(ok, "bloqueio_contribuinte"),
            TFiscSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
  EXPECT_TRUE(ok);
  // An empty text gives opDESBLOQUEADO and clears ok.
  EXPECT_EQ(StrToEstadoOperacao(ok, ""), TFiscSATEstadoOperacao::opDESBLOQUEADO);
  EXPECT_FALSE(ok);

  // The ...ToStr functions give the enumerator name in uppercase without its prefix.
  EXPECT_EQ(StatusLanToStr(TFiscSATStatusLan::lanNAO_CONECTADO), "NAO_CONECTADO");
  EXPECT_EQ(NivelBateriaToStr(TFiscSATNivelBateria::batBAIXO), "BAIXO");
  EXPECT_EQ(EstadoOperacaoToStr(TFiscSATEstadoOperacao::opBLOQUEIO_DESATIVACAO),
            "BLOQUEIO_DESATIVACAO");
  // A value outside the enumeration gives an empty string rather than throwing.
  EXPECT_EQ(EstadoOperacaoToStr(static_cast<TFiscSATEstadoOperacao>(9)), "");
}

// DataHoraSAT reads yyyymmddhhnnss. Surrounding blanks are ignored, and eight digits give the date
// at midnight. A non-numeric pair reads as 0, so "xx" minutes gives 14:00:31. Empty text, month
// 13, hour 25 or non-digits give the default TDateTime.
TEST(StatusTest, DataHora) {
  struct Caso {
    std::string texto;
    TDateTime esperada;
  };
  const Caso casos[] = {
      {"20261209140531", EncodeDateTime(2026, 12, 9, 14, 5, 31)},
      {" 20261209140531 ", EncodeDateTime(2026, 12, 9, 14, 5, 31)},
      {"20261209", EncodeDate(2026, 12, 9)},
      {"2026120914xx31", EncodeDateTime(2026, 12, 9, 14, 0, 31)},
      {"", TDateTime()},
      {"20261332000000", TDateTime()},
      {"20261209250000", TDateTime()},
      {"lixo", TDateTime()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(DataHoraSAT(c.texto), c.esperada);
  }
}

// A status answer of the five common fields followed by `extras`.
TFiscSATResposta RespostaStatus(const std::vector<std::string>& extras) {
  // The trailing separator plus the one each extra adds leaves field 4 (the SEFAZ message) empty,
  // so the extras start at field 5. 23 extras give 28 fields.
  std::string texto = "123|10000|Resposta com Sucesso.|999|";
  for (const std::string& e : extras) texto += "|" + e;
  TFiscSATResposta r;
  r.SetRetornoStr(texto);
  return r;
}

// kChave fills the last-CF-e field with a 44-character text. kZeros fills both list fields.
const std::string kChave = "35261209999999000191590000012340000015555551";
const std::string kZeros(44, '0');

// Field 5 onward map in order to NSERIE, LAN type, IP, MAC, mask, gateway, two DNS servers, LAN
// status, battery, memory total and used, and the current date. Then come software and layout
// versions, the last CF-e, both lists, four dates and the operating state.
TEST(StatusTest, PreencheDeRespostaCompleta) {
  const TFiscSATResposta r = RespostaStatus(
      {"900004019", "ipfix", "10.0.0.5", "00:11:22:33:44:55", "255.255.255.0", "10.0.0.1",
       "8.8.8.8", "8.8.4.4", "conectado", "baixo", "1 GB", "12 MB", "20261209140531", "01.02.03",
       "0.07", kChave, kZeros, kZeros, "20261209140000", "20261209130000", "20250101000000",
       "20300101000000", "2"});
  ASSERT_EQ(r.RetornoLst().size(), 28u);
  TFiscSATStatus status;
  // The preset value shows PreencheStatus overwrites the fields it reads instead of keeping old
  // contents.
  status.MT_TOTAL = "anterior";
  TFiscSATRede rede;
  PreencheStatus(r, status, rede);

  // A lowercase "ipfix" is still read as lanIPFIX.
  EXPECT_EQ(rede.tipoLan, TFiscSATTipoLan::lanIPFIX);
  EXPECT_EQ(rede.lanIP, "10.0.0.5");
  EXPECT_EQ(rede.lanMask, "255.255.255.0");
  EXPECT_EQ(rede.lanGW, "10.0.0.1");
  EXPECT_EQ(rede.lanDNS1, "8.8.8.8");
  EXPECT_EQ(rede.lanDNS2, "8.8.4.4");

  EXPECT_EQ(status.NSERIE, "900004019");
  // The MAC goes to status, not to rede, although it sits among the network fields.
  EXPECT_EQ(status.LAN_MAC, "00:11:22:33:44:55");
  EXPECT_EQ(status.STATUS_LAN, TFiscSATStatusLan::lanCONECTADO);
  EXPECT_EQ(status.NIVEL_BATERIA, TFiscSATNivelBateria::batBAIXO);
  EXPECT_EQ(status.MT_TOTAL, "1 GB");
  EXPECT_EQ(status.MT_USADA, "12 MB");
  EXPECT_EQ(status.DH_ATUAL, EncodeDateTime(2026, 12, 9, 14, 5, 31));
  EXPECT_EQ(status.VER_SB, "01.02.03");
  EXPECT_EQ(status.VER_LAYOUT, "0.07");
  EXPECT_EQ(status.ULTIMO_CFe, kChave);
  EXPECT_EQ(status.LISTA_INICIAL, kZeros);
  EXPECT_EQ(status.LISTA_FINAL, kZeros);
  EXPECT_EQ(status.DH_CFe, EncodeDateTime(2026, 12, 9, 14, 0, 0));
  EXPECT_EQ(status.DH_ULTIMA, EncodeDateTime(2026, 12, 9, 13, 0, 0));
  // Certificate dates with all-zero time compare equal to a plain EncodeDate.
  EXPECT_EQ(status.CERT_EMISSAO, EncodeDate(2025, 1, 1));
  EXPECT_EQ(status.CERT_VENCIMENTO, EncodeDate(2030, 1, 1));
  // The state also accepts its number: "2" gives opBLOQUEIO_CONTRIBUINTE.
  EXPECT_EQ(status.ESTADO_OPERACAO, TFiscSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
}

// Older devices send 27 fields, without LISTA_FINAL: the dates move one
// field to the left.
TEST(StatusTest, RespostaSemListaFinal) {
  const TFiscSATResposta r = RespostaStatus(
      {"900004019", "DHCP", "10.0.0.5", "mac", "mask", "gw", "d1", "d2", "NAO_CONECTADO", "ALTO",
       "1 GB", "12 MB", "20261209140531", "01.02.03", "0.07", kChave, kZeros, "20261209140000",
       "20261209130000", "20250101000000", "20300101000000", "bloqueio_contribuinte"});
  // 27 fields rather than 28: PreencheStatus reads the field count to decide whether LISTA_FINAL
  // is present.
  ASSERT_EQ(r.RetornoLst().size(), 27u);
  TFiscSATStatus status;
  TFiscSATRede rede;
  PreencheStatus(r, status, rede);
  EXPECT_EQ(status.LISTA_INICIAL, kZeros);
  EXPECT_EQ(status.LISTA_FINAL, "");
  EXPECT_EQ(status.DH_CFe, EncodeDateTime(2026, 12, 9, 14, 0, 0));
  EXPECT_EQ(status.CERT_VENCIMENTO, EncodeDate(2030, 1, 1));
  EXPECT_EQ(status.STATUS_LAN, TFiscSATStatusLan::lanNAO_CONECTADO);
  EXPECT_EQ(status.ESTADO_OPERACAO, TFiscSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
  EXPECT_EQ(rede.tipoLan, TFiscSATTipoLan::lanDHCP);
}

// Eleven extras give 16 fields. PreencheStatus fills in order and throws at index 16, the first
// missing one. Everything read before that stays written, and MT_USADA keeps its empty default.
TEST(StatusTest, RespostaCurtaFalhaNoPrimeiroCampoAusente) {
  const TFiscSATResposta r =
      RespostaStatus({"900004019", "PPPOE", "10.0.0.5", "mac", "mask", "gw", "d1", "d2",
                      "CONECTADO", "MEDIO", "1 GB"});
  TFiscSATStatus status;
  TFiscSATRede rede;
  EXPECT_THAT([&] { PreencheStatus(r, status, rede); },
              testing::ThrowsMessage<Erro>(testing::StrEq("List index out of bounds (16)")));
  // "PPPOE" maps to lanPPPoE.
  EXPECT_EQ(rede.tipoLan, TFiscSATTipoLan::lanPPPoE);
  EXPECT_EQ(status.NIVEL_BATERIA, TFiscSATNivelBateria::batMEDIO);
  EXPECT_EQ(status.MT_TOTAL, "1 GB");
  EXPECT_EQ(status.MT_USADA, "");
}

// A default rede writes only the interface, DHCP and proxy 0, with no address tags.
TEST(RedeTest, XmlIdaEVolta) {
  TFiscSATRede rede;
  EXPECT_EQ(rede.AsXMLString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><tipoInter>ETHE</tipoInter>"
            "<tipoLan>DHCP</tipoLan><proxy>0</proxy></config>");
  rede.tipoLan = TFiscSATTipoLan::lanIPFIX;
  rede.lanIP = "10.0.0.5";
  rede.lanMask = "255.0.0.0";
  rede.lanGW = "10.0.0.1";
  rede.lanDNS1 = "1.1.1.1";
  // "a&b" checks that XML escaping survives the round trip.
  rede.lanDNS2 = "a&b";
  TFiscSATRede lida;
  lida.SetXMLString(rede.AsXMLString());
  // SetXMLString must rebuild every field AsXMLString wrote, as operator== compares them.
  EXPECT_EQ(lida, rede);
}

}  // namespace
}  // namespace tarvo::sat
