#include "cfe/leitor.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "platform/codepage.h"
#include "platform/erro.h"

namespace tarvo::cfe {

namespace {

constexpr std::size_t npos = std::string_view::npos;

char Maiuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// First position of `agulha` (not empty) in `texto` at or after `de`, npos
// when absent; letters compared without regard to case (ASCII) when
// `sem_caixa`. Tags begin with "<" or "</", which occur everywhere in XML:
// a case-sensitive search looks for the rarer rest of the tag and checks its
// beginning; a case-insensitive one jumps from "<" to "<".
std::size_t Busca(std::string_view texto, std::string_view agulha, std::size_t de, bool sem_caixa) {
  if (!sem_caixa) {
    std::size_t k = 0;
    while (k < agulha.size() && k < 2 && (agulha[k] == '<' || agulha[k] == '/')) ++k;
    if (k == 0 || k == agulha.size()) return texto.find(agulha, de);
    const std::string_view resto = agulha.substr(k);
    for (std::size_t p = texto.find(resto, de + k); p != npos; p = texto.find(resto, p + 1)) {
      if (texto.compare(p - k, k, agulha.substr(0, k)) == 0) return p - k;
    }
    return npos;
  }
  const std::size_t ultimo = texto.size() - agulha.size();
  const char primeira = agulha[0];
  const bool letra = (primeira >= 'a' && primeira <= 'z') || (primeira >= 'A' && primeira <= 'Z');
  for (std::size_t i = de; i <= ultimo; ++i) {
    if (!letra) {
      const void* p = std::memchr(texto.data() + i, primeira, ultimo - i + 1);
      if (p == nullptr) return npos;
      i = static_cast<std::size_t>(static_cast<const char*>(p) - texto.data());
    } else if (Maiuscula(texto[i]) != Maiuscula(primeira)) {
      continue;
    }
    std::size_t j = 1;
    while (j < agulha.size() && Maiuscula(texto[i + j]) == Maiuscula(agulha[j])) ++j;
    if (j == agulha.size()) return i;
  }
  return npos;
}

std::size_t AchaSemCaixa(std::string_view texto, std::string_view agulha, std::size_t de = 0) {
  if (agulha.empty() || de > texto.size() || texto.size() - de < agulha.size()) return npos;
  return Busca(texto, agulha, de, true);
}

std::size_t AchaTag(std::string_view texto, std::string_view agulha, std::size_t de = 0) {
  if (agulha.empty() || de > texto.size() || texto.size() - de < agulha.size()) return npos;
  return Busca(texto, agulha, de, false);
}

std::string Concatena(std::string_view a, std::string_view b, std::string_view c = "") {
  std::string s;
  s.reserve(a.size() + b.size() + c.size());
  s.append(a).append(b).append(c);
  return s;
}

// Position and length of the first end tag of `fim` in `texto`: "</fim>",
// or failing that "</fim:".
std::optional<std::pair<std::size_t, std::size_t>> AchaFimGrupo(std::string_view texto,
                                                                  std::string_view fim) {
  const std::string fecha = Concatena("</", fim, ">");
  std::size_t p = AchaTag(texto, fecha);
  if (p != npos) return std::make_pair(p, fecha.size());
  const std::string fecha_prefixo = Concatena("</", fim, ":");
  p = AchaTag(texto, fecha_prefixo);
  if (p != npos) return std::make_pair(p, fecha_prefixo.size());
  return std::nullopt;
}

std::string_view ApararFim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// A whole text of decimal digits, with an optional sign, as an integer.
std::optional<int> InteiroEstrito(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  int valor = 0;
  const char* inicio = s.data() + (s[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(inicio, s.data() + s.size(), valor);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
  return valor;
}

// The characters of `s` from 1-based position `pos`, at most `n` of them.
std::string_view Parte(std::string_view s, std::size_t pos, std::size_t n) {
  if (pos - 1 >= s.size()) return {};
  return s.substr(pos - 1, n);
}

class LeitorData {
 public:
  LeitorData(std::string_view tag, std::string_view conteudo) : tag_(tag), conteudo_(conteudo) {}

  int Numero(std::size_t pos, std::size_t n) const {
    const auto v = InteiroEstrito(Parte(conteudo_, pos, n));
    if (!v) Falha();
    return *v;
  }
  int NumeroOuZero(std::size_t pos, std::size_t n) const {
    return InteiroEstrito(Parte(conteudo_, pos, n)).value_or(0);
  }
  double Data(int ano, int mes, int dia) const {
    TDateTime d;
    if (!TryEncodeDate(ano, mes, dia, d)) Falha();
    return d.valor;
  }
  double Hora(int hora, int minuto, int segundo) const {
    TDateTime t;
    if (!TryEncodeTime(hora, minuto, segundo, 0, t)) Falha();
    return t.valor;
  }
  [[noreturn]] void Falha() const {
    throw Erro(fmt::format(fmt::runtime(kErroDataHoraInvalida), tag_, conteudo_));
  }

 private:
  std::string_view tag_;
  std::string_view conteudo_;
};

TDateTime LeDataHora(TfiscTipoCampo tipo, std::string_view tag, std::string_view c) {
  using T = TfiscTipoCampo;
  const LeitorData l(tag, c);
  // A date-time's time is added to its date; dates before 1899-12-30 are
  // negative with the time still counted forward, as the scale defines.
  auto junta = [](double data, double hora) { return data < 0 ? data - hora : data + hora; };
  switch (tipo) {
    case T::tcDat:
      return TDateTime(l.Data(l.Numero(1, 4), l.Numero(6, 2), l.Numero(9, 2)));
    case T::tcDatCFe:
      return TDateTime(l.Data(l.Numero(1, 4), l.Numero(5, 2), l.Numero(7, 2)));
    case T::tcDatVcto:
      return TDateTime(l.Data(l.Numero(7, 4), l.Numero(4, 2), l.Numero(1, 2)));
    case T::tcDatBol:
      return TDateTime(l.Data(l.Numero(5, 4), l.Numero(3, 2), l.Numero(1, 2)));
    case T::tcHor:
      return TDateTime(l.Hora(l.Numero(1, 2), l.Numero(4, 2), l.Numero(7, 2)));
    case T::tcHorCFe:
      return TDateTime(l.Hora(l.Numero(1, 2), l.Numero(3, 2), l.Numero(5, 2)));
    case T::tcDatHorCFe:
      return TDateTime(junta(l.Data(l.Numero(1, 4), l.Numero(5, 2), l.Numero(7, 2)),
                             l.Hora(l.Numero(9, 2), l.Numero(11, 2), l.Numero(13, 2))));
    case T::tcDatHor:
      if (c.find('/') != npos) {
        const double data = l.Data(l.Numero(7, 4), l.Numero(4, 2), l.Numero(1, 2));
        // DD/MM/YYYY hh:mm:ss (or with a "T") or DD/MM/YYYYhh:mm:ss.
        const std::size_t h = (c.size() >= 11 && (c[10] == 'T' || c[10] == ' ')) ? 12 : 11;
        return TDateTime(junta(data, l.Hora(l.Numero(h, 2), l.Numero(h + 3, 2),
                                            l.NumeroOuZero(h + 6, 2))));
      } else {
        const double data = l.Data(l.Numero(1, 4), l.Numero(6, 2), l.Numero(9, 2));
        return TDateTime(junta(data, l.Hora(l.Numero(12, 2), l.Numero(15, 2),
                                            l.NumeroOuZero(18, 2))));
      }
    default:
      return TDateTime();
  }
}

int CasasImplicitas(TfiscTipoCampo tipo) {
  using T = TfiscTipoCampo;
  switch (tipo) {
    case T::tcDe2: return 2;
    case T::tcDe3: return 3;
    case T::tcDe4: return 4;
    case T::tcDe5: return 5;
    case T::tcDe6: return 6;
    case T::tcDe7: return 7;
    case T::tcDe8: return 8;
    case T::tcDe10: return 10;
    default: return 0;
  }
}

double LeNumero(TfiscTipoCampo tipo, std::string_view conteudo, bool inteiro_com_casas) {
  if (!inteiro_com_casas) return TextoParaDouble(conteudo);
  const int casas = CasasImplicitas(tipo);
  std::string digitos(Apara(conteudo));
  if (digitos.size() < static_cast<std::size_t>(casas)) {
    digitos.insert(0, static_cast<std::size_t>(casas) - digitos.size(), '0');
  }
  digitos.insert(digitos.size() - static_cast<std::size_t>(casas), ".");
  return TextoParaDouble(digitos);
}

// tcInt/tcInt64: the digits of the text, 0 when there are none or they
// overflow the type.
template <typename I>
I LeInteiro(std::string_view conteudo) {
  std::string digitos;
  for (char c : conteudo) {
    if (c >= '0' && c <= '9') digitos += c;
  }
  I valor = 0;
  if (digitos.empty()) return 0;
  const auto r = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
  return r.ec == std::errc() ? valor : 0;
}

// One "&#x...;" reference: a value up to FF is a byte of the code page, a
// larger one the Unicode character; bad digits give the digits themselves.
std::string DecodificaReferenciaHex(std::string_view digitos) {
  uint32_t valor = 0;
  const auto r = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor, 16);
  if (digitos.empty() || r.ec != std::errc() || r.ptr != digitos.data() + digitos.size() ||
      valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF)) {
    return std::string(digitos);
  }
  if (valor <= 0xFF) return AnsiParaUtf8(std::string(1, static_cast<char>(valor)));
  std::string s;
  if (valor < 0x800) {
    s += static_cast<char>(0xC0 | (valor >> 6));
  } else if (valor < 0x10000) {
    s += static_cast<char>(0xE0 | (valor >> 12));
    s += static_cast<char>(0x80 | ((valor >> 6) & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (valor >> 18));
    s += static_cast<char>(0x80 | ((valor >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((valor >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (valor & 0x3F));
  return s;
}

void SubstituiTodos(std::string& s, std::string_view de, std::string_view para) {
  if (s.find(de) == npos) return;
  std::string saida;
  saida.reserve(s.size());
  std::size_t i = 0;
  for (std::size_t p; (p = s.find(de, i)) != npos; i = p + de.size()) {
    saida.append(s, i, p - i).append(para);
  }
  saida.append(s, i, npos);
  s = std::move(saida);
}

}  // namespace

// ---- TCampoLido ----

TCampoLido TCampoLido::Texto(std::string texto) {
  TCampoLido c;
  c.tipo_ = Tipo::kTexto;
  c.texto_ = std::move(texto);
  return c;
}

TCampoLido TCampoLido::Inteiro(int64_t valor) {
  TCampoLido c;
  c.tipo_ = Tipo::kInteiro;
  c.inteiro_ = valor;
  return c;
}

TCampoLido TCampoLido::Real(double valor) {
  TCampoLido c;
  c.tipo_ = Tipo::kReal;
  c.real_ = valor;
  return c;
}

TCampoLido TCampoLido::DataHora(TDateTime valor) {
  TCampoLido c;
  c.tipo_ = Tipo::kDataHora;
  c.real_ = valor.valor;
  return c;
}

std::string TCampoLido::AsString() const {
  switch (tipo_) {
    case Tipo::kTexto: return texto_;
    case Tipo::kInteiro: return std::to_string(inteiro_);
    default: return fmt::format("{}", real_);
  }
}

int64_t TCampoLido::AsInt64() const {
  switch (tipo_) {
    case Tipo::kTexto: return LeInteiro<int64_t>(texto_);
    case Tipo::kInteiro: return inteiro_;
    default:
      if (!std::isfinite(real_) || std::fabs(real_) >= 9.2e18) return 0;
      return static_cast<int64_t>(real_);
  }
}

double TCampoLido::AsFloat() const {
  switch (tipo_) {
    case Tipo::kTexto: return TextoParaDouble(texto_);
    case Tipo::kInteiro: return static_cast<double>(inteiro_);
    default: return real_;
  }
}

// ---- helpers ----

std::string_view Apara(std::string_view texto) {
  while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= ' ') texto.remove_prefix(1);
  return ApararFim(texto);
}

double TextoParaDouble(std::string_view texto) {
  std::string s(Apara(texto));
  std::replace(s.begin(), s.end(), ',', '.');
  // Every separator but the last is a thousands mark.
  const std::size_t ultimo = s.rfind('.');
  if (ultimo != npos) {
    std::string limpo;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '.' || i == ultimo) limpo += s[i];
    }
    s = std::move(limpo);
  }
  if (s.empty()) return 0;
  const char* inicio = s.data();
  if (*inicio == '+') ++inicio;
  if (inicio == s.data() + s.size() || *inicio == '+') return 0;
  double valor = 0;
  const auto r = std::from_chars(inicio, s.data() + s.size(), valor);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(valor)) return 0;
  return valor;
}

std::string DecodificaTextoXml(std::string_view texto) {
  std::string s(texto);
  if (const std::size_t p = s.find("<![CDATA["); p != npos) {
    s.erase(p, 9);
    if (const std::size_t q = s.find("]]>"); q != npos) s.erase(q, 3);
    return s;
  }
  // "&amp;" is replaced until none is left (so "&amp;amp;" gives "&"),
  // in one pass: a "&amp;" formed at the end of the output is folded at once.
  if (s.find("&amp;") != npos) {
    std::string saida;
    saida.reserve(s.size());
    for (char c : s) {
      saida += c;
      if (c == ';' && saida.ends_with("&amp;")) saida.resize(saida.size() - 4);
    }
    s = std::move(saida);
  }
  SubstituiTodos(s, "&lt;", "<");
  SubstituiTodos(s, "&gt;", ">");
  SubstituiTodos(s, "&quot;", "\"");
  SubstituiTodos(s, "&#39;", "'");
  if (s.find("&#x") == npos) return s;
  std::string saida;
  saida.reserve(s.size());
  std::size_t i = 0;
  for (std::size_t p; (p = s.find("&#x", i)) != npos;) {
    const std::size_t fim = s.find(';', p + 3);
    if (fim == npos) break;
    saida.append(s, i, p - i);
    saida += DecodificaReferenciaHex(std::string_view(s).substr(p + 3, fim - p - 3));
    i = fim + 1;
  }
  saida.append(s, i, npos);
  return saida;
}

// ---- TLeitor ----

std::string TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim,
                             int item) {
  if (nivel < 1 || nivel >= kNiveis) {
    throw Erro(fmt::format("Nível de grupo inválido: {}", nivel));
  }
  std::string_view fim = Apara(TagFim);
  if (fim.empty()) fim = TagInicio;
  std::string_view t = nivel == 1 ? std::string_view(arquivo_)
                                  : std::string_view(niveis_[static_cast<std::size_t>(nivel - 1)]);
  grupo_.clear();

  const std::string fecha = Concatena("</", fim, ">");
  for (int i = 1; i < item; ++i) {
    const std::size_t p = AchaTag(t, fecha);
    if (p != npos) {
      t.remove_prefix(p + fecha.size());
    } else {
      t.remove_prefix(std::min(t.size(), fim.size() + 2));
    }
  }
  if (const auto f = AchaFimGrupo(t, fim)) t = t.substr(0, f->first + f->second);

  std::size_t inicio = AchaTag(t, Concatena("<", TagInicio, ">"));
  if (inicio == npos) inicio = AchaTag(t, Concatena("<", TagInicio, " "));
  if (inicio == npos) inicio = AchaTag(t, Concatena("<", TagInicio, ":"));
  if (inicio == npos) return {};
  t.remove_prefix(inicio);
  // Without an end tag after the start tag there is no group to take.
  const auto f = AchaFimGrupo(t, fim);
  if (!f) return {};
  std::string resultado(ApararFim(t.substr(0, f->first + f->second)));
  niveis_[static_cast<std::size_t>(nivel)] = resultado;
  grupo_ = resultado;
  return resultado;
}

TCampoLido TLeitor::rCampo(TfiscTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
  using T = TfiscTipoCampo;
  const std::string_view tag = Apara(TAG);
  const std::string_view grupo = grupo_;
  const std::string fecha = Concatena("</", tag, ">");
  const std::size_t p = AchaSemCaixa(grupo, Concatena("<", tag, ">"));
  const std::string_view parada = Apara(TAGparada);
  const std::size_t fim_campo = AchaSemCaixa(grupo, fecha);
  std::size_t f = fim_campo;
  if (!parada.empty()) {
    f = AchaSemCaixa(grupo, Concatena("<", parada, ">"));
    if (f == npos) f = p;
  }
  // Positions as 1-based numbers, 0 for "not found", so that the order tests
  // read as they are meant: a field absent before the stop tag is empty.
  const std::size_t pos_p = p == npos ? 0 : p + 1;
  const std::size_t pos_f = f == npos ? 0 : f + 1;

  std::string_view conteudo;
  if (pos_f >= pos_p) {
    std::size_t comeco = npos;
    if (pos_p > 0) {
      comeco = p + tag.size() + 2;
    } else if (pos_f > 0) {
      // Start tag with attributes: the content follows the last ">" before F.
      const std::size_t gt = grupo.substr(0, f).rfind('>');
      if (gt != npos) comeco = gt + 1;
    }
    const std::size_t termino = fim_campo;
    if (comeco != npos && termino != npos && termino >= comeco) {
      conteudo = Apara(grupo.substr(comeco, termino - comeco));
    }
  }

  switch (Tipo) {
    case T::tcStr: return TCampoLido::Texto(std::string(Apara(DecodificaTextoXml(conteudo))));
    case T::tcEsp: return TCampoLido::Texto(std::string(conteudo));
    case T::tcInt: return TCampoLido::Inteiro(LeInteiro<int32_t>(conteudo));
    case T::tcInt64: return TCampoLido::Inteiro(LeInteiro<int64_t>(conteudo));
    case T::tcDat:
    case T::tcDatHor:
    case T::tcHor:
    case T::tcDatCFe:
    case T::tcHorCFe:
    case T::tcDatVcto:
    case T::tcDatHorCFe:
    case T::tcDatBol:
      if (conteudo.empty()) return TCampoLido::DataHora(TDateTime());
      return TCampoLido::DataHora(LeDataHora(Tipo, tag, conteudo));
    case T::tcDe2:
    case T::tcDe3:
    case T::tcDe4:
    case T::tcDe5:
    case T::tcDe6:
    case T::tcDe7:
    case T::tcDe8:
    case T::tcDe10: return TCampoLido::Real(LeNumero(Tipo, conteudo, FloatIsIntString));
    default:
      throw Erro(Concatena(kErroConteudoInvalido, MaiusculasAscii(tag), kErroConteudoInvalidoFim) +
                 std::string(conteudo));
  }
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string valor = rCampo(TfiscTipoCampo::tcStr, "CNPJ", TAGparada).AsString();
  if (Apara(valor).empty()) valor = rCampo(TfiscTipoCampo::tcStr, "CPF", TAGparada).AsString();
  return valor;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
  const std::string_view a = Apara(Atributo);
  if (a.empty()) return {};
  const std::string_view grupo = grupo_;
  // Where the attribute name starts and where the text after it (and after
  // its "=" when searched with it) begins; npos when absent.
  auto busca = [&](std::size_t de) -> std::pair<std::size_t, std::size_t> {
    if (a.back() == '=') {
      const std::size_t p = grupo.find(a, de);
      return {p, p == npos ? npos : p + a.size()};
    }
    const std::string com_igual = Concatena(a, "=");
    std::size_t p = grupo.find(com_igual, de);
    if (p != npos) return {p, p + com_igual.size()};
    p = grupo.find(Concatena(a, " "), de);
    return {p, p == npos ? npos : p + a.size() + 1};
  };
  auto [inicio, depois] = busca(0);
  const std::string_view tag = Apara(Tag);
  if (!tag.empty()) {
    const std::size_t t = grupo.find(tag);
    if (t != npos && (inicio == npos || inicio < t)) std::tie(inicio, depois) = busca(t);
  }
  if (depois == npos) return {};
  const std::string_view resto = Apara(grupo.substr(depois));
  const std::size_t aspas = resto.find_first_of("\"'");
  if (aspas == npos) return {};
  const std::size_t fecha = resto.find(resto[aspas], aspas + 1);
  if (fecha == npos || fecha == aspas + 1) return {};
  std::string_view valor = resto.substr(aspas + 1, fecha - aspas - 1);
  while (!valor.empty() && static_cast<unsigned char>(valor.front()) <= ' ') valor.remove_prefix(1);
  return DecodificaTextoXml(valor);
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) {
  if (SubStr.empty()) return 0;
  const std::size_t p = S.rfind(SubStr);
  return p == npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace tarvo::cfe
