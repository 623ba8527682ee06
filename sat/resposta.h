// The device's answers: the "|"-separated text every command of the SAT
// library returns, the operational status read by the status command, and
// the network settings that command reports.
//
// Plain values; not thread-safe.
#ifndef TARVO_SAT_RESPOSTA_H_
#define TARVO_SAT_RESPOSTA_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/data_hora.h"

namespace tarvo::sat {

// The parsed answer of one device command. Assigning the text
// (SetRetornoStr) parses it; the fields every command shares are exposed by
// name, the rest stay in RetornoLst for the command that needs them.
class TFiscSATResposta {
 public:
  TFiscSATResposta() = default;

  // Back to the empty answer: integers 0, texts and list empty.
  void Clear();

  // Replaces the answer by `texto` and parses it. Never throws: a text
  // without "|" becomes the message as a whole, with code 0.
  void SetRetornoStr(std::string_view texto);

  const std::string& RetornoStr() const { return fRetornoStr_; }
  // Every field of the answer, in order, empty fields included.
  const std::vector<std::string>& RetornoLst() const { return fRetornoLst_; }
  int numeroSessao() const { return fnumeroSessao_; }
  int codigoDeRetorno() const { return fcodigoDeRetorno_; }
  int codigoDeErro() const { return fcodigoDeErro_; }
  const std::string& mensagemRetorno() const { return fmensagemRetorno_; }
  int codigoSEFAZ() const { return fcodigoSEFAZ_; }
  const std::string& mensagemSEFAZ() const { return fmensagemSEFAZ_; }

  bool operator==(const TFiscSATResposta&) const = default;

 private:
  std::string fRetornoStr_;
  std::vector<std::string> fRetornoLst_;
  int fnumeroSessao_ = 0;
  int fcodigoDeRetorno_ = 0;
  int fcodigoDeErro_ = 0;
  std::string fmensagemRetorno_;
  int fcodigoSEFAZ_ = 0;
  std::string fmensagemSEFAZ_;
};

enum class TFiscSATStatusLan { lanCONECTADO, lanNAO_CONECTADO };
enum class TFiscSATNivelBateria { batALTO, batMEDIO, batBAIXO };
enum class TFiscSATEstadoOperacao {
  opDESBLOQUEADO,
  opBLOQUEIO_SEFAZ,
  opBLOQUEIO_CONTRIBUINTE,
  opBLOQUEIO_AUTONOMO,
  opBLOQUEIO_DESATIVACAO,
};

// The device's operational status, fields in the order of the status answer.
struct TFiscSATStatus {
  std::string NSERIE;
  std::string LAN_MAC;
  TFiscSATStatusLan STATUS_LAN = TFiscSATStatusLan::lanCONECTADO;
  TFiscSATNivelBateria NIVEL_BATERIA = TFiscSATNivelBateria::batALTO;
  std::string MT_TOTAL;
  std::string MT_USADA;
  TDateTime DH_ATUAL;
  std::string VER_SB;
  std::string VER_LAYOUT;
  std::string ULTIMO_CFe;
  std::string LISTA_INICIAL;
  std::string LISTA_FINAL;
  TDateTime DH_CFe;
  TDateTime DH_ULTIMA;
  TDateTime CERT_EMISSAO;
  TDateTime CERT_VENCIMENTO;
  TFiscSATEstadoOperacao ESTADO_OPERACAO = TFiscSATEstadoOperacao::opDESBLOQUEADO;

  // Dates 0, texts empty, enumerations at their first value.
  void Clear() { *this = TFiscSATStatus{}; }
  bool operator==(const TFiscSATStatus&) const = default;
};

// Conversions between the status enumerations and the device's words. A
// value outside the enumeration gives an empty text.
std::string StatusLanToStr(TFiscSATStatusLan valor);
std::string NivelBateriaToStr(TFiscSATNivelBateria valor);
std::string EstadoOperacaoToStr(TFiscSATEstadoOperacao valor);
// "CONECTADO" in any case gives lanCONECTADO, every other text
// lanNAO_CONECTADO; `ok` is always true.
TFiscSATStatusLan StrToStatusLan(bool& ok, std::string_view texto);
// The value whose word equals `texto` ignoring case, `ok` true; otherwise the
// first value and `ok` false.
TFiscSATNivelBateria StrToNivelBateria(bool& ok, std::string_view texto);
TFiscSATEstadoOperacao StrToEstadoOperacao(bool& ok, std::string_view texto);

enum class TFiscSATTipoLan { lanDHCP, lanPPPoE, lanIPFIX };
enum class TFiscSATTipoInterface { infETHE, infWIFI };
enum class TFiscSATSeguranca { segNONE, segWEP, segWPA_PERSONAL, segWPA_ENTERPRISE };

// The device's network settings: what the status command reports and what
// ConfigurarInterfaceDeRede sends.
struct TFiscSATRede {
  TFiscSATTipoInterface tipoInter = TFiscSATTipoInterface::infETHE;
  std::string SSID;
  TFiscSATSeguranca seg = TFiscSATSeguranca::segNONE;
  std::string codigo;
  TFiscSATTipoLan tipoLan = TFiscSATTipoLan::lanDHCP;
  std::string lanIP;
  std::string lanMask;
  std::string lanGW;
  std::string lanDNS1;
  std::string lanDNS2;
  std::string usuario;
  std::string senha;
  int proxy = 0;
  std::string proxy_ip;
  int proxy_porta = 0;
  std::string proxy_user;
  std::string proxy_senha;

  void Clear() { *this = TFiscSATRede{}; }
  bool operator==(const TFiscSATRede&) const = default;

  // The settings as the "config" XML of ConfigurarInterfaceDeRede, with the
  // UTF-8 declaration in front.
  std::string AsXMLString() const;
  // Loads the elements of a "config" XML that it knows; the others keep
  // their values.
  void SetXMLString(std::string_view xml);
};

std::string TipoLanToStr(TFiscSATTipoLan valor);
// "DHCP", "PPPoE" or "IPFIX" ignoring case; anything else gives lanDHCP.
TFiscSATTipoLan StrToTipoLan(std::string_view texto);

// A device date-time written YYYYMMDDhhmmss; a part that is not a number
// counts as 0 and an impossible date-time (an empty text) gives 0.
TDateTime DataHoraSAT(std::string_view texto);

// Fills `rede` and then, after clearing it, `status` from a status answer
// (return code 10000). Throws tarvo::Erro "List index out of bounds (n)"
// when the answer lacks a field; the fields before it have been filled.
void PreencheStatus(const TFiscSATResposta& resposta, TFiscSATStatus& status,
                    TFiscSATRede& rede);

}  // namespace tarvo::sat

#endif  // TARVO_SAT_RESPOSTA_H_
