/*
 * Parses the device's "|"-separated answers into TFiscSATResposta, maps the status enumerations to
 * and from the device's words, fills the status and network records from a status answer, and
 * writes and reads the network settings as a small "config" XML. PreencheStatus reads fields by
 * position from the list that SetRetornoStr built, so the answer must be parsed first. The XML
 * side uses plain text search and escaping rather than a parser. AsXMLString writes only the
 * elements that the chosen interface, LAN type and proxy need, while SetXMLString reads back every
 * element it finds.
 */
#include "sat/resposta.h"

#include <array>

#include <fmt/format.h>

#include "platform/codepage.h"
#include "platform/erro.h"
#include "sat/mensagens.h"
#include "sat/texto.h"

namespace tarvo::sat {

void TFiscSATResposta::Clear() { *this = TFiscSATResposta{}; }

void TFiscSATResposta::SetRetornoStr(std::string_view texto) {
  // Clearing first keeps fields of the previous answer from surviving when the new one is shorter.
  Clear();
  fRetornoStr_ = std::string(texto);
  // An empty text gives an empty list, not one empty field.
  if (!texto.empty()) {
    size_t inicio = 0;
    // For example, "5|6000|x" splits into three fields. A trailing "|" adds a final empty field.
    for (;;) {
      const size_t barra = texto.find('|', inicio);
      if (barra == std::string_view::npos) {
        fRetornoLst_.emplace_back(texto.substr(inicio));
        break;
      }
      fRetornoLst_.emplace_back(texto.substr(inicio, barra - inicio));
      inicio = barra + 1;
    }
  }
  const size_t n = fRetornoLst_.size();
  // Both numbers need at least two fields, so a text without "|" keeps 0 and 0.
  if (n > 1) {
    fnumeroSessao_ = ComoInteiro(fRetornoLst_[0]);
    fcodigoDeRetorno_ = ComoInteiro(fRetornoLst_[1]);
  }
  size_t proximo = 2;
  // The third field counts as an error code only when, trimmed, it is exactly four digits. The
  // message fields then start one field later.
  if (n >= 3) {
    const std::string_view erro = Apara(fRetornoLst_[2]);
    if (erro.size() == 4 && SoNumeros(erro)) {
      fcodigoDeErro_ = ComoInteiro(erro);
      proximo = 3;
    }
  }
  // Three message fields must follow. For example, "5|6000|0000|ok|0|" has six fields, with
  // proximo 3, so the message is "ok", the SEFAZ code 0 and the SEFAZ message empty. "5|6000|ok"
  // has too few, so the whole raw text becomes the message.
  if (n > proximo + 2) {
    fmensagemRetorno_ = std::string(Apara(fRetornoLst_[proximo]));
    fcodigoSEFAZ_ = ComoInteiro(fRetornoLst_[proximo + 1]);
    fmensagemSEFAZ_ = std::string(Apara(fRetornoLst_[proximo + 2]));
  } else {
    fmensagemRetorno_ = fRetornoStr_;
  }
}

namespace {

// These tables are indexed by the enumerations' ordinal values, so their order must match the
// declarations in resposta.h.
constexpr std::array<const char*, 2> kTextosLan = {"CONECTADO", "NAO_CONECTADO"};
constexpr std::array<const char*, 3> kTextosBateria = {"ALTO", "MEDIO", "BAIXO"};
constexpr std::array<const char*, 5> kTextosEstado = {
    "DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO",
    "BLOQUEIO_DESATIVACAO"};
constexpr std::array<const char*, 3> kTextosTipoLan = {"DHCP", "PPPoE", "IPFIX"};

template <typename Enum, size_t N>
std::string TextoDe(const std::array<const char*, N>& textos, Enum valor) {
  // An out-of-range value, such as 5 against a three-word table, gives an empty text instead of
  // reading past the array.
  const auto i = static_cast<size_t>(valor);
  return i < N ? std::string(textos[i]) : std::string();
}

// Index of the word equal to `texto` ignoring case, or -1.
template <size_t N>
int IndiceDe(const std::array<const char*, N>& textos, std::string_view texto) {
  // Both sides are upper-cased, so "pppoe" matches "PPPoE".
  const std::string procurado = MaiusculasAscii(texto);
  for (size_t i = 0; i < N; ++i)
    if (MaiusculasAscii(textos[i]) == procurado) return static_cast<int>(i);
  return -1;
}

}  // namespace

std::string StatusLanToStr(TFiscSATStatusLan valor) { return TextoDe(kTextosLan, valor); }
std::string NivelBateriaToStr(TFiscSATNivelBateria valor) {
  return TextoDe(kTextosBateria, valor);
}
std::string EstadoOperacaoToStr(TFiscSATEstadoOperacao valor) {
  return TextoDe(kTextosEstado, valor);
}
std::string TipoLanToStr(TFiscSATTipoLan valor) { return TextoDe(kTextosTipoLan, valor); }

TFiscSATStatusLan StrToStatusLan(bool& ok, std::string_view texto) {
  // Only "CONECTADO" maps to connected. Every other text reads as not connected, which is why ok
  // never becomes false.
  ok = true;
  return MaiusculasAscii(texto) == "CONECTADO" ? TFiscSATStatusLan::lanCONECTADO
                                               : TFiscSATStatusLan::lanNAO_CONECTADO;
}

TFiscSATNivelBateria StrToNivelBateria(bool& ok, std::string_view texto) {
  const int i = IndiceDe(kTextosBateria, texto);
  ok = i >= 0;
  // An unknown word falls back to the first value, with ok false to tell the caller.
  return static_cast<TFiscSATNivelBateria>(ok ? i : 0);
}

TFiscSATEstadoOperacao StrToEstadoOperacao(bool& ok, std::string_view texto) {
  const int i = IndiceDe(kTextosEstado, texto);
  ok = i >= 0;
  return static_cast<TFiscSATEstadoOperacao>(ok ? i : 0);
}

TFiscSATTipoLan StrToTipoLan(std::string_view texto) {
  const int i = IndiceDe(kTextosTipoLan, texto);
  // There is no ok flag here, so an unknown word silently becomes lanDHCP.
  return static_cast<TFiscSATTipoLan>(i >= 0 ? i : 0);
}

TDateTime DataHoraSAT(std::string_view texto) {
  texto = Apara(texto);
  // A part starting at or past the end reads as 0. An eight-digit date with no time therefore
  // gives midnight of that day.
  auto parte = [&](size_t inicio, size_t tamanho) {
    if (inicio >= texto.size()) return 0;
    return ComoInteiro(texto.substr(inicio, tamanho), 0);
  };
  TDateTime data, hora;
  if (!TryEncodeDate(parte(0, 4), parte(4, 2), parte(6, 2), data)) return TDateTime();
  if (!TryEncodeTime(parte(8, 2), parte(10, 2), parte(12, 2), 0, hora)) return TDateTime();
  return TDateTime(data.valor + hora.valor);
}

void PreencheStatus(const TFiscSATResposta& resposta, TFiscSATStatus& status,
                    TFiscSATRede& rede) {
  const std::vector<std::string>& campos = resposta.RetornoLst();
  auto campo = [&](size_t i) -> const std::string& {
    // A missing field throws with the raw answer passed along, and it stops the filling at that
    // field.
    if (i >= campos.size()) throw Erro(fmt::format(kIndiceForaDosLimites, i), resposta.RetornoStr());
    return campos[i];
  };
  bool ok = false;
  status.NSERIE = campo(5);
  // Fields 6 to 12 carry the network settings.
  rede.tipoLan = StrToTipoLan(campo(6));
  rede.lanIP = campo(7);
  status.LAN_MAC = campo(8);
  rede.lanMask = campo(9);
  rede.lanGW = campo(10);
  rede.lanDNS1 = campo(11);
  rede.lanDNS2 = campo(12);
  status.Clear();
  status.NSERIE = campo(5);
  status.LAN_MAC = campo(8);
  status.STATUS_LAN = StrToStatusLan(ok, campo(13));
  status.NIVEL_BATERIA = StrToNivelBateria(ok, campo(14));
  status.MT_TOTAL = campo(15);
  status.MT_USADA = campo(16);
  status.DH_ATUAL = DataHoraSAT(campo(17));
  status.VER_SB = campo(18);
  status.VER_LAYOUT = campo(19);
  status.ULTIMO_CFe = campo(20);
  status.LISTA_INICIAL = campo(21);
  // An answer of 28 fields or more carries LISTA_FINAL at 22 and shifts the rest by one. With 27
  // fields, DH_CFe is read at 22 and the state at 26; with 28, at 23 and 27.
  size_t n = 22;
  if (campos.size() >= 28) {
    status.LISTA_FINAL = campo(22);
    n = 23;
  }
  status.DH_CFe = DataHoraSAT(campo(n));
  status.DH_ULTIMA = DataHoraSAT(campo(n + 1));
  status.CERT_EMISSAO = DataHoraSAT(campo(n + 2));
  status.CERT_VENCIMENTO = DataHoraSAT(campo(n + 3));
  // The state may arrive as its ordinal digits, which are cast straight to the enumeration, or as
  // its word.
  const std::string_view estado = Apara(campo(n + 4));
  if (SoNumeros(estado))
    status.ESTADO_OPERACAO = static_cast<TFiscSATEstadoOperacao>(ComoInteiro(estado));
  else
    status.ESTADO_OPERACAO = StrToEstadoOperacao(ok, estado);
}

namespace {

// Escapes the four characters that would break element text. Apostrophes pass through unchanged,
// although DesescapaXml also accepts &apos;.
std::string EscapaXml(std::string_view texto) {
  std::string saida;
  for (char c : texto) {
    switch (c) {
      case '&': saida += "&amp;"; break;
      case '<': saida += "&lt;"; break;
      case '>': saida += "&gt;"; break;
      case '"': saida += "&quot;"; break;
      default: saida += c;
    }
  }
  return saida;
}

std::string DesescapaXml(std::string_view texto) {
  static constexpr std::pair<std::string_view, char> kEntidades[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string saida;
  // Entities are matched only at "&" against the five known ones, and any other "&" is copied as
  // it is. For example, "&amp;lt;" decodes once, to "&lt;".
  for (size_t i = 0; i < texto.size();) {
    bool trocou = false;
    if (texto[i] == '&') {
      for (const auto& [entidade, c] : kEntidades) {
        if (texto.substr(i, entidade.size()) == entidade) {
          saida += c;
          i += entidade.size();
          trocou = true;
          break;
        }
      }
    }
    if (!trocou) saida += texto[i++];
  }
  return saida;
}

// The text of the first <tag>...</tag> of `xml`; false when absent.
bool LeTag(std::string_view xml, std::string_view tag, std::string& valor) {
  // The tags include their brackets, so a tag with attributes is not found. The value is trimmed
  // before entities are decoded.
  const std::string abre = fmt::format("<{}>", tag);
  const std::string fecha = fmt::format("</{}>", tag);
  const size_t inicio = xml.find(abre);
  if (inicio == std::string_view::npos) return false;
  // The closing tag is searched for only after the opening one.
  const size_t fim = xml.find(fecha, inicio + abre.size());
  if (fim == std::string_view::npos) return false;
  valor = DesescapaXml(Apara(xml.substr(inicio + abre.size(), fim - inicio - abre.size())));
  return true;
}

// The order must match TFiscSATTipoInterface and TFiscSATSeguranca.
constexpr std::array<const char*, 2> kTextosInterface = {"ETHE", "WIFI"};
constexpr std::array<const char*, 4> kTextosSeguranca = {"NONE", "WEP", "WPA-PERSONAL",
                                                         "WPA-ENTERPRISE"};

}  // namespace

std::string TFiscSATRede::AsXMLString() const {
  // The declaration names UTF-8, but values are written byte for byte, only escaped.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>";
  auto tag = [&](std::string_view nome, std::string_view valor) {
    xml += fmt::format("<{0}>{1}</{0}>", nome, EscapaXml(valor));
  };
  tag("tipoInter", TextoDe(kTextosInterface, tipoInter));
  // SSID and security are written only for Wi-Fi, and the key only when security is not NONE.
  if (tipoInter == TFiscSATTipoInterface::infWIFI) {
    tag("SSID", SSID);
    tag("seg", TextoDe(kTextosSeguranca, seg));
    if (seg != TFiscSATSeguranca::segNONE) tag("codigo", codigo);
  }
  tag("tipoLan", TipoLanToStr(tipoLan));
  // Static addresses are written only for IPFIX, and user and password only for PPPoE. DHCP writes
  // neither.
  if (tipoLan == TFiscSATTipoLan::lanIPFIX) {
    tag("lanIP", lanIP);
    tag("lanMask", lanMask);
    tag("lanGW", lanGW);
    tag("lanDNS1", lanDNS1);
    tag("lanDNS2", lanDNS2);
  } else if (tipoLan == TFiscSATTipoLan::lanPPPoE) {
    tag("usuario", usuario);
    tag("senha", senha);
  }
  tag("proxy", std::to_string(proxy));
  // The details follow only when proxy is positive, while the proxy element itself is always
  // written.
  if (proxy > 0) {
    tag("proxy_ip", proxy_ip);
    tag("proxy_porta", std::to_string(proxy_porta));
    tag("proxy_user", proxy_user);
    tag("proxy_senha", proxy_senha);
  }
  return xml + "</config>";
}

void TFiscSATRede::SetXMLString(std::string_view xml) {
  std::string valor;
  // An unknown interface word falls back to the first value, and so does an unknown security word.
  if (LeTag(xml, "tipoInter", valor)) {
    const int i = IndiceDe(kTextosInterface, valor);
    tipoInter = static_cast<TFiscSATTipoInterface>(i >= 0 ? i : 0);
  }
  if (LeTag(xml, "SSID", valor)) SSID = valor;
  if (LeTag(xml, "seg", valor)) {
    const int i = IndiceDe(kTextosSeguranca, valor);
    seg = static_cast<TFiscSATSeguranca>(i >= 0 ? i : 0);
  }
  if (LeTag(xml, "codigo", valor)) codigo = valor;
  // Every element is read whatever the interface or LAN type, so an element that does not apply
  // still loads if it is present.
  if (LeTag(xml, "tipoLan", valor)) tipoLan = StrToTipoLan(valor);
  if (LeTag(xml, "lanIP", valor)) lanIP = valor;
  if (LeTag(xml, "lanMask", valor)) lanMask = valor;
  if (LeTag(xml, "lanGW", valor)) lanGW = valor;
  if (LeTag(xml, "lanDNS1", valor)) lanDNS1 = valor;
  if (LeTag(xml, "lanDNS2", valor)) lanDNS2 = valor;
  if (LeTag(xml, "usuario", valor)) usuario = valor;
  if (LeTag(xml, "senha", valor)) senha = valor;
  if (LeTag(xml, "proxy", valor)) proxy = ComoInteiro(valor);
  if (LeTag(xml, "proxy_ip", valor)) proxy_ip = valor;
  if (LeTag(xml, "proxy_porta", valor)) proxy_porta = ComoInteiro(valor);
  if (LeTag(xml, "proxy_user", valor)) proxy_user = valor;
  if (LeTag(xml, "proxy_senha", valor)) proxy_senha = valor;
}

}  // namespace tarvo::sat
