#include "cfe/leitor.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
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

// A tag text built without allocating for the usual short names.
class Agulha {
 public:
  Agulha(std::string_view a, std::string_view b, std::string_view c = "") {
    tamanho_ = a.size() + b.size() + c.size();
    char* d = buffer_;
    if (tamanho_ > sizeof(buffer_)) {
      longo_.resize(tamanho_);
      d = longo_.data();
    }
    if (!a.empty()) std::memcpy(d, a.data(), a.size());
    if (!b.empty()) std::memcpy(d + a.size(), b.data(), b.size());
    if (!c.empty()) std::memcpy(d + a.size() + b.size(), c.data(), c.size());
    dados_ = d;
  }
  Agulha(const Agulha&) = delete;
  Agulha& operator=(const Agulha&) = delete;

  operator std::string_view() const { return {dados_, tamanho_}; }
  std::size_t size() const { return tamanho_; }

 private:
  char buffer_[72];
  std::string longo_;
  const char* dados_ = nullptr;
  std::size_t tamanho_ = 0;
};

// Characters of a tag name as the index takes it: everything up to a blank,
// a control character, "<", ">", "/" or ":". Upper case of ASCII letters.
struct Tabelas {
  bool nome[256];
  unsigned char maiuscula[256];
  constexpr Tabelas() : nome(), maiuscula() {
    for (int c = 0; c < 256; ++c) {
      nome[c] = c > ' ' && c != '<' && c != '>' && c != '/' && c != ':';
      maiuscula[c] = static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    }
  }
};
constexpr Tabelas kTabelas;

inline bool CharDeNome(char c) { return kTabelas.nome[static_cast<unsigned char>(c)]; }
inline unsigned char Maiusc(char c) { return kTabelas.maiuscula[static_cast<unsigned char>(c)]; }

// Longer names are left out of the index; searches for them read the text.
constexpr std::size_t kMaxNome = 48;

// The first `n` bytes (1 to 8) of `p` as a little-endian word. Built byte
// by byte: a copy of a variable length into the word would stall its read.
inline uint64_t Palavra(const char* p, std::size_t n) {
  uint64_t w = 0;
  for (std::size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return w;
}

// Eight bytes of `p` as a little-endian word.
inline uint64_t Palavra8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Names equal without regard to case hash alike: every byte is taken with
// its 0x20 bit set. `tamanho` is 1 or more; `oito` says 8 bytes may be read
// from `nome` whatever the size.
inline uint64_t HashNome(const char* nome, std::size_t tamanho, bool fecha, bool oito = false) {
  constexpr uint64_t kCaixa = 0x2020202020202020ull;
  uint64_t w1;
  if (tamanho >= 8) {
    w1 = Palavra8(nome) | kCaixa;
  } else {
    const uint64_t mascara = ~0ull >> (8 * (8 - tamanho));
    w1 = ((oito ? Palavra8(nome) : Palavra(nome, tamanho)) | kCaixa) & mascara;
  }
  const uint64_t w2 = tamanho > 8 ? (Palavra8(nome + tamanho - 8) | kCaixa) : 0;
  uint64_t h = (w1 * 0x9E3779B97F4A7C15ull) ^ (w2 * 0xC2B2AE3D27D4EB4Full) ^
               (tamanho * 0x165667B19E3779F9ull) ^ (fecha ? 0x27D4EB2F165667C5ull : 0);
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

inline bool IguaisExatos(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool IguaisSemCaixa(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (Maiusc(a[i]) != Maiusc(b[i])) return false;
  }
  return true;
}

// A plain search of a part of a text: `agulha` in texto[de, ate).
std::size_t BuscaNaParte(std::string_view texto, std::string_view agulha, std::size_t de,
                         std::size_t ate, bool sem_caixa) {
  if (agulha.empty() || de > ate || ate - de < agulha.size()) return npos;
  const std::size_t p = Busca(texto.substr(0, ate), agulha, de, sem_caixa);
  return p;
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

// The decimal text of a field as the number conversions take it: with
// implied decimals, the digits with a point put before the last ones.
std::string TextoComCasas(TfiscTipoCampo tipo, std::string_view conteudo) {
  const int casas = CasasImplicitas(tipo);
  std::string digitos(Apara(conteudo));
  if (digitos.size() < static_cast<std::size_t>(casas)) {
    digitos.insert(0, static_cast<std::size_t>(casas) - digitos.size(), '0');
  }
  digitos.insert(digitos.size() - static_cast<std::size_t>(casas), ".");
  return digitos;
}

double LeNumero(TfiscTipoCampo tipo, std::string_view conteudo, bool inteiro_com_casas) {
  if (!inteiro_com_casas) return TextoParaDouble(conteudo);
  return TextoParaDouble(TextoComCasas(tipo, conteudo));
}

// A decimal text with "." or "," as separator made plain: trimmed, every
// separator a point and every one but the last (thousands marks) dropped.
// Plain digits with at most one point are the common case and stay a view.
std::string_view NormalizaDecimal(std::string_view texto, std::string& memoria) {
  texto = Apara(texto);
  std::size_t separadores = 0;
  bool virgula = false;
  for (char c : texto) {
    if (c == '.' || c == ',') {
      ++separadores;
      virgula = virgula || c == ',';
    }
  }
  if (separadores == 0 || (separadores == 1 && !virgula)) return texto;
  memoria.assign(texto);
  std::replace(memoria.begin(), memoria.end(), ',', '.');
  const std::size_t ultimo = memoria.rfind('.');
  std::string limpo;
  limpo.reserve(memoria.size());
  for (std::size_t i = 0; i < memoria.size(); ++i) {
    if (memoria[i] != '.' || i == ultimo) limpo += memoria[i];
  }
  memoria = std::move(limpo);
  return memoria;
}

// Whether a number text that a double cannot hold is a huge one (not a tiny
// one): its first significant digit stands before the decimal point, once
// the exponent is applied.
bool MaiorQueUm(std::string_view numero) {
  std::size_t i = 0;
  if (i < numero.size() && (numero[i] == '-' || numero[i] == '+')) ++i;
  int64_t casa = 0;  // power of ten of the first significant digit, plus one
  bool achou = false;
  bool ponto = false;
  for (; i < numero.size() && numero[i] != 'e' && numero[i] != 'E'; ++i) {
    const char c = numero[i];
    if (c == '.') {
      ponto = true;
    } else if (!achou && c == '0') {
      if (ponto) --casa;
    } else if (!achou) {
      achou = true;
      if (!ponto) casa = 1;
    } else if (!ponto) {
      ++casa;
    }
  }
  if (!achou) return false;
  int64_t expoente = 0;
  if (i < numero.size()) {
    const char* e = numero.data() + i + 1;
    const char* fim = numero.data() + numero.size();
    if (e < fim && *e == '+') ++e;
    const auto r = std::from_chars(e, fim, expoente);
    if (r.ec == std::errc::result_out_of_range) return *e != '-';
  }
  return casa + expoente > 0;
}

// A plain decimal text as a double. `fora_da_faixa` tells a number too big
// for a double from a text that is no number; both give 0.
double LeDouble(std::string_view s, bool* fora_da_faixa = nullptr) {
  if (fora_da_faixa) *fora_da_faixa = false;
  if (s.empty()) return 0;
  const char* inicio = s.data();
  const char* fim = s.data() + s.size();
  if (*inicio == '+') ++inicio;
  if (inicio == fim || *inicio == '+') return 0;
  double valor = 0;
  const auto r = std::from_chars(inicio, fim, valor);
  if (r.ptr != fim) return 0;
  if (r.ec == std::errc::result_out_of_range) {
    if (fora_da_faixa) *fora_da_faixa = MaiorQueUm(std::string_view(inicio, fim - inicio));
    return 0;
  }
  if (r.ec != std::errc() || !std::isfinite(valor)) return 0;
  return valor;
}

// tcInt/tcInt64: the digits of the text, 0 when there are none or they
// overflow the type.
template <typename I>
I LeInteiro(std::string_view conteudo) {
  constexpr uint64_t kMaximo = static_cast<uint64_t>(std::numeric_limits<I>::max());
  uint64_t valor = 0;
  for (char c : conteudo) {
    if (c < '0' || c > '9') continue;
    const auto d = static_cast<uint64_t>(c - '0');
    if (valor > (kMaximo - d) / 10) return 0;
    valor = valor * 10 + d;
  }
  return static_cast<I>(valor);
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

std::string TCampoLido::AsString() && {
  if (tipo_ == Tipo::kTexto) return std::move(texto_);
  return static_cast<const TCampoLido&>(*this).AsString();
}

std::string TCampoLido::AsString() const& {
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

std::size_t AchaTexto(std::string_view texto, std::string_view agulha, std::size_t de) {
  if (de > texto.size()) return npos;
  if (agulha.size() < 2 || texto.size() - de < agulha.size()) return texto.find(agulha, de);
  // Attribute names are searched with their "=" or quote, which are rare in
  // XML outside start tags: the search jumps from one to the next.
  const std::size_t k = agulha.size() - 1;
  const char ancora = agulha[k];
  if (ancora != '=' && ancora != '\'' && ancora != '"') return texto.find(agulha, de);
  const char* const base = texto.data();
  const char* const fim = base + texto.size();
  const char* p = base + de + k;
  while (p < fim) {
    p = static_cast<const char*>(std::memchr(p, ancora, static_cast<std::size_t>(fim - p)));
    if (p == nullptr) return npos;
    if (std::memcmp(p - k, agulha.data(), k) == 0) return static_cast<std::size_t>(p - k - base);
    ++p;
  }
  return npos;
}

std::string_view Apara(std::string_view texto) {
  while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= ' ') texto.remove_prefix(1);
  return ApararFim(texto);
}

double TextoParaDouble(std::string_view texto) {
  std::string memoria;
  return LeDouble(NormalizaDecimal(texto, memoria));
}

std::string DecodificaTextoXml(std::string_view texto) {
  // Without "&" and "<" there is nothing to decode.
  if (texto.find('&') == std::string_view::npos && texto.find('<') == std::string_view::npos) {
    return std::string(texto);
  }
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

// ---- TIndiceTags ----

void TIndiceTags::Limpa() {
  memo_.clear();
  construido_ = false;
  grande_ = false;
  nome_longo_ = false;
  entradas_.clear();
  tabela_.clear();
  posicoes_.clear();
}

void TIndiceTags::Constroi(std::string_view texto) {
  Limpa();
  construido_ = true;
  tabela_.assign(256, -1);
  // Bigger documents ask for more names in turn.
  memo_.resize(texto.size() < 16384 ? 64 : 256);
  entradas_.reserve(128);
  // Positions are kept in 32 bits; a bigger text is searched plainly.
  if (texto.size() >= std::numeric_limits<uint32_t>::max()) {
    grande_ = true;
    return;
  }
  const char* const base = texto.data();
  const char* const fim = base + texto.size();
  // Tags are a few bytes apart: the next "<" is looked for eight bytes at
  // a time (a byte equal to '<' is a zero byte of the word xor "<<<<<<<<").
  auto proximo = [fim](const char* i) -> const char* {
    constexpr uint64_t kMenor = 0x3C3C3C3C3C3C3C3Cull;
    constexpr uint64_t kUns = 0x0101010101010101ull;
    constexpr uint64_t kAltos = 0x8080808080808080ull;
    for (int passos = 0; passos < 8 && fim - i >= 8; ++passos, i += 8) {
      const uint64_t w = Palavra8(i) ^ kMenor;
      const uint64_t zeros = (w - kUns) & ~w & kAltos;
      if (zeros != 0) return i + (std::countr_zero(zeros) >> 3);
    }
    if (fim - i < 8) {
      for (; i < fim; ++i) {
        if (*i == '<') return i;
      }
      return nullptr;
    }
    return static_cast<const char*>(std::memchr(i, '<', static_cast<std::size_t>(fim - i)));
  };
  // First pass: the entry of every tag, in text order. A document repeats
  // its sequence of tags (item after item), so the entry that followed the
  // previous tag's entry last time is tried before the table.
  std::size_t capacidade = texto.size() / 10 + 16;
  auto tags = std::make_unique_for_overwrite<uint64_t[]>(capacidade);  // position << 32 | entry
  std::size_t n_tags = 0;
  int32_t anterior = -1;
  const char* p = proximo(base);
  while (p != nullptr) {
    const char* i = p + 1;
    const bool fecha = i < fim && *i == '/';
    if (fecha) ++i;
    const char* const nome = i;
    int32_t id = -1;
    if (anterior >= 0) {
      const int32_t previsto = entradas_[static_cast<std::size_t>(anterior)].seguinte;
      if (previsto >= 0) {
        const Entrada& e = entradas_[static_cast<std::size_t>(previsto)];
        const std::size_t n = e.original.size();
        if (e.fecha == fecha && static_cast<std::size_t>(fim - nome) > n &&
            IguaisExatos(e.original.data(), nome, n) && !CharDeNome(nome[n])) {
          id = previsto;
          i = nome + n;
        }
      }
    }
    if (id < 0) {
      while (i < fim && CharDeNome(*i)) ++i;
      const auto tamanho = static_cast<std::size_t>(i - nome);
      if (tamanho > kMaxNome) {
        nome_longo_ = true;
      } else if (tamanho > 0) {
        id = AchaOuCria(nome, tamanho, fecha, HashNome(nome, tamanho, fecha, fim - nome >= 8));
        if (anterior >= 0) entradas_[static_cast<std::size_t>(anterior)].seguinte = id;
      }
    }
    if (id >= 0) {
      if (n_tags == capacidade) {
        auto maior = std::make_unique_for_overwrite<uint64_t[]>(capacidade * 2);
        std::memcpy(maior.get(), tags.get(), capacidade * sizeof(uint64_t));
        tags = std::move(maior);
        capacidade *= 2;
      }
      tags[n_tags++] = (static_cast<uint64_t>(p - base) << 32) | static_cast<uint32_t>(id);
      anterior = id;
    }
    if (i >= fim) break;
    p = proximo(i);
  }
  // Second pass: the positions entry by entry, each entry's in text order.
  for (std::size_t k = 0; k < n_tags; ++k) ++entradas_[static_cast<uint32_t>(tags[k])].fim;
  uint32_t soma = 0;
  for (Entrada& e : entradas_) {
    e.inicio = soma;
    soma += e.fim;
    e.fim = e.inicio;
    e.dica = e.inicio;
  }
  posicoes_.resize(soma);
  for (std::size_t k = 0; k < n_tags; ++k) {
    posicoes_[entradas_[static_cast<uint32_t>(tags[k])].fim++] = static_cast<uint32_t>(tags[k] >> 32);
  }
}

int TIndiceTags::AchaOuCria(const char* nome, std::size_t tamanho, bool fecha, uint64_t hash) {
  const std::size_t mascara = tabela_.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mascara;
  for (; tabela_[i] >= 0; i = (i + 1) & mascara) {
    const Entrada& e = entradas_[static_cast<std::size_t>(tabela_[i])];
    if (e.hash == hash && e.fecha == fecha && e.nome.size() == tamanho &&
        (IguaisExatos(e.original.data(), nome, tamanho) ||
         IguaisSemCaixa(e.nome.data(), nome, tamanho))) {
      return tabela_[i];
    }
  }
  Entrada& nova = entradas_.emplace_back();
  nova.original.assign(nome, tamanho);
  nova.nome.resize(tamanho);
  for (std::size_t k = 0; k < tamanho; ++k) nova.nome[k] = static_cast<char>(Maiusc(nome[k]));
  nova.fecha = fecha;
  nova.hash = hash;
  const auto id = static_cast<int32_t>(entradas_.size() - 1);
  tabela_[i] = id;
  if (entradas_.size() * 2 > tabela_.size()) {
    tabela_.assign(tabela_.size() * 2, -1);
    const std::size_t m = tabela_.size() - 1;
    for (std::size_t k = 0; k < entradas_.size(); ++k) {
      std::size_t j = static_cast<std::size_t>(entradas_[k].hash) & m;
      while (tabela_[j] >= 0) j = (j + 1) & m;
      tabela_[j] = static_cast<int32_t>(k);
    }
  }
  return id;
}

int TIndiceTags::IdProcurado(std::string_view nome, bool fecha) const {
  if (!construido_ || grande_ || nome.empty() || nome.size() > kMaxNome) return kSemIndice;
  Memo& memo = memo_[Vaga(nome, fecha)];
  if (memo.ponteiro == nome.data() && memo.tamanho == nome.size() && memo.fecha == fecha &&
      memo.id >= 0 && nome.size() > sizeof(memo.copia) &&
      IguaisExatos(entradas_[static_cast<std::size_t>(memo.id)].original.data(), nome.data(),
                   nome.size())) {
    return memo.id;
  }
  for (char c : nome) {
    if (!CharDeNome(c)) return kSemIndice;
  }
  const uint64_t hash = HashNome(nome.data(), nome.size(), fecha);
  const std::size_t mascara = tabela_.size() - 1;
  int id = kNenhum;
  for (std::size_t i = static_cast<std::size_t>(hash) & mascara; tabela_[i] >= 0;
       i = (i + 1) & mascara) {
    const Entrada& e = entradas_[static_cast<std::size_t>(tabela_[i])];
    if (e.hash == hash && e.fecha == fecha && e.nome.size() == nome.size() &&
        (IguaisExatos(e.original.data(), nome.data(), nome.size()) ||
         IguaisSemCaixa(e.nome.data(), nome.data(), nome.size()))) {
      id = tabela_[i];
      break;
    }
  }
  memo.ponteiro = nome.data();
  memo.tamanho = nome.size();
  memo.fecha = fecha;
  memo.id = id;
  if (!nome.empty() && nome.size() <= sizeof(memo.copia)) {
    std::memcpy(memo.copia, nome.data(), nome.size());
  }
  return id;
}

std::size_t TIndiceTags::Conta(int id, std::size_t de, std::size_t ate) const {
  if (id < 0) return 0;
  const Entrada& e = entradas_[static_cast<std::size_t>(id)];
  auto antes = [](uint32_t p, std::size_t d) { return p < d; };
  const uint32_t* const inicio = posicoes_.data() + e.inicio;
  const uint32_t* const fim = posicoes_.data() + e.fim;
  return static_cast<std::size_t>(std::lower_bound(inicio, fim, ate, antes) -
                                  std::lower_bound(inicio, fim, de, antes));
}

std::size_t TIndiceTags::Posiciona(Entrada& e, std::size_t de) {
  // Readers move forward through the text: the first tag at or after `de`
  // is most often the one after the last search's.
  const uint32_t* const pos = posicoes_.data();
  auto antes = [](uint32_t p, std::size_t d) { return p < d; };
  std::size_t i = e.dica;
  if (i > e.inicio && pos[i - 1] >= de) {
    i = static_cast<std::size_t>(std::lower_bound(pos + e.inicio, pos + i, de, antes) - pos);
  } else {
    const std::size_t limite = std::min<std::size_t>(e.fim, i + 8);
    while (i < limite && pos[i] < de) ++i;
    if (i < e.fim && pos[i] < de) {
      i = static_cast<std::size_t>(std::lower_bound(pos + i, pos + e.fim, de, antes) - pos);
    }
  }
  e.dica = static_cast<uint32_t>(i);
  return i;
}

std::size_t TIndiceTags::PrimeiroCampo(int id, std::string_view texto, std::size_t de,
                                       std::size_t ate, std::string_view exato) {
  if (id < 0) return npos;
  Entrada& e = entradas_[static_cast<std::size_t>(id)];
  const uint32_t* const pos = posicoes_.data();
  // After "<" or "</" and the name, the tag is a field's when ">" follows.
  const std::size_t depois = (e.fecha ? 2 : 1) + e.nome.size();
  if (ate > texto.size()) ate = texto.size();
  std::size_t i = e.dica;
  // Most often the tag the last search stopped at is the first one wanted.
  if (!(i < e.fim && pos[i] >= de && (i == e.inicio || pos[i - 1] < de))) i = Posiciona(e, de);
  for (; i < e.fim && pos[i] < ate; ++i) {
    const std::size_t fim_tag = pos[i] + depois;
    if (fim_tag >= ate) return npos;  // so are all later ones
    if (texto[fim_tag] != '>') continue;
    if (exato.empty() || IguaisExatos(texto.data() + fim_tag - exato.size(), exato.data(), exato.size())) {
      return pos[i];
    }
  }
  return npos;
}

int TIndiceTags::Par(int id) {
  Entrada& e = entradas_[static_cast<std::size_t>(id)];
  if (e.par == kSemIndice) e.par = Id(e.original, !e.fecha);
  return e.par;
}

std::size_t TIndiceTags::ProcuraId(std::string_view texto, int id, const TTag& tag,
                                   std::size_t de, std::size_t ate, bool sem_caixa) {
  if (ate > texto.size()) ate = texto.size();
  const std::size_t total = tag.size();
  if (de > ate || ate - de < total) return npos;
  if (id == kSemIndice) {
    std::string agulha(tag.fecha ? "</" : "<");
    agulha.append(tag.nome).append(tag.resto1).append(tag.resto2);
    return BuscaNaParte(texto, agulha, de, ate, sem_caixa);
  }
  if (id < 0) return npos;
  Entrada& e = entradas_[static_cast<std::size_t>(id)];
  const uint32_t* const pos = posicoes_.data();
  std::size_t i = Posiciona(e, de);
  // Every tag of the entry holds the name without regard to case; the rest
  // of the tag text is compared.
  const std::size_t k = tag.fecha ? 2 : 1;
  const std::size_t n = tag.nome.size();
  for (; i < e.fim && pos[i] < ate; ++i) {
    const std::size_t p = pos[i];
    if (p + total > ate) return npos;  // so are all later ones
    const char* t = texto.data() + p + k;
    if (!sem_caixa && std::memcmp(t, tag.nome.data(), n) != 0) continue;
    t += n;
    const std::size_t r1 = tag.resto1.size();
    const std::size_t r2 = tag.resto2.size();
    const bool igual =
        sem_caixa ? IguaisSemCaixa(t, tag.resto1.data(), r1) &&
                        IguaisSemCaixa(t + r1, tag.resto2.data(), r2)
                  : (r1 == 0 || std::memcmp(t, tag.resto1.data(), r1) == 0) &&
                        (r2 == 0 || std::memcmp(t + r1, tag.resto2.data(), r2) == 0);
    if (igual) return p;
  }
  return npos;
}

std::size_t TIndiceTags::Procura(std::string_view texto, std::string_view agulha,
                                 std::size_t de, std::size_t ate, bool sem_caixa) {
  if (ate > texto.size()) ate = texto.size();
  if (agulha.empty() || de > ate || ate - de < agulha.size()) return npos;
  if (agulha[0] != '<' || agulha.size() < 2 || grande_ || !construido_) {
    return BuscaNaParte(texto, agulha, de, ate, sem_caixa);
  }
  TTag tag;
  tag.fecha = agulha[1] == '/';
  const std::size_t k = tag.fecha ? 2 : 1;
  std::size_t n = 0;
  while (k + n < agulha.size() && CharDeNome(agulha[k + n])) ++n;
  if (n == 0 || n > kMaxNome) return BuscaNaParte(texto, agulha, de, ate, sem_caixa);
  tag.nome = agulha.substr(k, n);
  tag.resto1 = agulha.substr(k + n);
  if (!tag.resto1.empty()) {
    // The name ends where the tag text goes on: only tags of exactly this
    // name can hold it.
    return ProcuraId(texto, Id(tag.nome, tag.fecha), tag, de, ate, sem_caixa);
  }
  // The tag text is a name's beginning ("<total"): every name it begins.
  if (nome_longo_) return BuscaNaParte(texto, agulha, de, ate, sem_caixa);
  std::size_t melhor = npos;
  for (std::size_t id = 0; id < entradas_.size(); ++id) {
    const Entrada& e = entradas_[id];
    if (e.fecha != tag.fecha || e.nome.size() < n ||
        !IguaisSemCaixa(e.nome.data(), tag.nome.data(), n)) {
      continue;
    }
    // Each of these tags begins with the name searched.
    const std::size_t p = ProcuraId(texto, static_cast<int>(id), tag, de, ate, sem_caixa);
    if (p < melhor) melhor = p;
  }
  return melhor;
}

// ---- TLeitor ----

std::string_view TLeitor::Ver(const TFaixa& f) const {
  if (f.fonte == kFonteNenhuma) return {};
  const TTexto& t = f.fonte == kFonteGrupo ? grupo_proprio_ : documento_;
  return t.Texto().substr(f.inicio, f.fim - f.inicio);
}

void TLeitor::SetArquivo(std::string arquivo) {
  documento_.proprio = std::move(arquivo);
  documento_.externo = {};
  documento_.e_externo = false;
  documento_.indice.Limpa();
  arquivo_ = {kFonteDocumento, 0, documento_.proprio.size()};
  grupo_ = {};
  niveis_.fill({});
  alertas_.clear();
}

void TLeitor::SetArquivoExterno(std::string_view arquivo) {
  documento_.proprio.clear();
  documento_.externo = arquivo;
  documento_.e_externo = true;
  documento_.indice.Limpa();
  arquivo_ = {kFonteDocumento, 0, arquivo.size()};
  grupo_ = {};
  niveis_.fill({});
  alertas_.clear();
}

void TLeitor::LimitaArquivo(std::string_view parte) {
  const char* const base = documento_.Texto().data();
  const char* const fim = base + documento_.Texto().size();
  if (parte.empty()) {
    arquivo_ = {kFonteDocumento, 0, 0};
    return;
  }
  if (parte.data() < base || parte.data() + parte.size() > fim) {
    throw Erro("Parte fora do texto do documento");
  }
  const auto inicio = static_cast<std::size_t>(parte.data() - base);
  arquivo_ = {kFonteDocumento, inicio, inicio + parte.size()};
}

void TLeitor::LiberaArquivo() { arquivo_ = {kFonteDocumento, 0, documento_.Texto().size()}; }

void TLeitor::SetGrupo(std::string grupo) {
  grupo_proprio_.proprio = std::move(grupo);
  grupo_proprio_.indice.Limpa();
  grupo_ = {kFonteGrupo, 0, grupo_proprio_.proprio.size()};
}

void TLeitor::SetGrupoNivel(int nivel) {
  grupo_ = nivel == 0 ? arquivo_ : niveis_.at(static_cast<std::size_t>(nivel));
}

std::string_view TLeitor::Nivel(int nivel) const {
  return nivel == 0 ? Arquivo() : Ver(niveis_.at(static_cast<std::size_t>(nivel)));
}

TLeitor::TTexto& TLeitor::Indexado(int fonte) {
  TTexto& t = Fonte(fonte);
  if (!t.indice.Construido()) t.indice.Constroi(t.Texto());
  return t;
}

std::size_t TLeitor::Procura(const TFaixa& f, std::string_view agulha, bool sem_caixa) {
  if (f.fonte == kFonteNenhuma) return npos;
  TTexto& t = Indexado(f.fonte);
  return t.indice.Procura(t.Texto(), agulha, f.inicio, f.fim, sem_caixa);
}

std::size_t TLeitor::ProcuraTag(const TFaixa& f, bool fecha, std::string_view nome_e_resto,
                                std::string_view terminador, bool sem_caixa) {
  if (f.fonte == kFonteNenhuma) return npos;
  TTexto& t = Indexado(f.fonte);
  std::size_t n = 0;
  while (n < nome_e_resto.size() && CharDeNome(nome_e_resto[n])) ++n;
  TIndiceTags::TTag tag{fecha, nome_e_resto.substr(0, n), nome_e_resto.substr(n), terminador};
  return t.indice.ProcuraId(t.Texto(), t.indice.Id(tag.nome, fecha), tag, f.inicio, f.fim,
                            sem_caixa);
}

std::optional<std::pair<std::size_t, std::size_t>> TLeitor::AchaFimGrupo(const TFaixa& f,
                                                                         std::string_view fim) {
  if (f.fonte == kFonteNenhuma) return std::nullopt;
  TTexto& t = Indexado(f.fonte);
  std::size_t n = 0;
  while (n < fim.size() && CharDeNome(fim[n])) ++n;
  TIndiceTags::TTag tag{true, fim.substr(0, n), fim.substr(n), ">"};
  const int id = t.indice.Id(tag.nome, true);
  std::size_t p = n == fim.size() && id != TIndiceTags::kSemIndice
                      ? t.indice.PrimeiroCampo(id, t.Texto(), f.inicio, f.fim, fim)
                      : t.indice.ProcuraId(t.Texto(), id, tag, f.inicio, f.fim, false);
  if (p == npos) {
    tag.resto2 = ":";
    p = t.indice.ProcuraId(t.Texto(), id, tag, f.inicio, f.fim, false);
  }
  if (p == npos) return std::nullopt;
  return std::make_pair(p, fim.size() + 3);
}

std::string_view TLeitor::ExtraiDe(int nivel, TFaixa t, std::string_view TagInicio,
                                   std::string_view fim) {
  // Without an end tag there is no group to take.
  const auto f = AchaFimGrupo(t, fim);
  if (!f) return {};
  t.fim = f->first + f->second;
  TTexto& fonte = Indexado(t.fonte);
  std::size_t n = 0;
  while (n < TagInicio.size() && CharDeNome(TagInicio[n])) ++n;
  TIndiceTags::TTag tag{false, TagInicio.substr(0, n), TagInicio.substr(n), ">"};
  const int id = fonte.indice.Id(tag.nome, false);
  std::size_t inicio = n == TagInicio.size() && id != TIndiceTags::kSemIndice
                           ? fonte.indice.PrimeiroCampo(id, fonte.Texto(), t.inicio, t.fim, TagInicio)
                           : fonte.indice.ProcuraId(fonte.Texto(), id, tag, t.inicio, t.fim, false);
  for (const std::string_view terminador : {" ", ":"}) {
    if (inicio != npos) break;
    tag.resto2 = terminador;
    inicio = fonte.indice.ProcuraId(fonte.Texto(), id, tag, t.inicio, t.fim, false);
  }
  if (inicio == npos) return {};
  // The group ends at the first end tag after its start tag: the one found
  // above, as a start tag cannot begin inside that end tag.
  if (inicio > f->first) {
    t.inicio = inicio;
    const auto depois = AchaFimGrupo(t, fim);
    if (!depois) return {};
    t.fim = depois->first + depois->second;
  }
  t.inicio = inicio;
  const std::string_view texto = fonte.Texto();
  while (t.fim > t.inicio && static_cast<unsigned char>(texto[t.fim - 1]) <= ' ') --t.fim;
  niveis_[static_cast<std::size_t>(nivel)] = t;
  grupo_ = t;
  return Ver(t);
}

std::string_view TLeitor::rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim,
                                  int item) {
  if (nivel < 1 || nivel >= kNiveis) {
    throw Erro(fmt::format("Nível de grupo inválido: {}", nivel));
  }
  std::string_view fim = Apara(TagFim);
  if (fim.empty()) fim = TagInicio;
  TFaixa t = nivel == 1 ? arquivo_ : niveis_[static_cast<std::size_t>(nivel - 1)];
  grupo_ = {};
  if (t.fonte == kFonteNenhuma) return {};
  for (int i = 1; i < item; ++i) {
    const std::size_t p = ProcuraTag(t, true, fim, ">", false);
    t.inicio = p != npos ? p + fim.size() + 3 : std::min(t.fim, t.inicio + fim.size() + 2);
  }
  return ExtraiDe(nivel, t, TagInicio, fim);
}

std::string_view TLeitor::rExtraiProximo(int nivel, std::string_view TagInicio,
                                         TPercurso& percurso, std::string_view TagFim) {
  if (nivel < 1 || nivel >= kNiveis) {
    throw Erro(fmt::format("Nível de grupo inválido: {}", nivel));
  }
  std::string_view fim = Apara(TagFim);
  if (fim.empty()) fim = TagInicio;
  TFaixa t = nivel == 1 ? arquivo_ : niveis_[static_cast<std::size_t>(nivel - 1)];
  grupo_ = {};
  if (t.fonte == kFonteNenhuma) return {};
  if (!percurso.iniciado) {
    percurso.iniciado = true;
    percurso.inicio = t.inicio;
  }
  t.inicio = std::clamp(percurso.inicio, t.inicio, t.fim);
  // The next group is searched after the first end tag of this part, as
  // rExtrai skips one group per item.
  const std::size_t p = ProcuraTag(t, true, fim, ">", false);
  percurso.inicio = p != npos ? p + fim.size() + 3 : std::min(t.fim, t.inicio + fim.size() + 2);
  return ExtraiDe(nivel, t, TagInicio, fim);
}

std::string_view TLeitor::Conteudo(std::string_view TAG, std::string_view TAGparada) {
  if (grupo_.fonte == kFonteNenhuma) return {};
  const std::string_view tag = Apara(TAG);
  TTexto& fonte = Indexado(grupo_.fonte);
  TIndiceTags& indice = fonte.indice;
  const std::string_view texto = fonte.Texto();
  const std::size_t base = grupo_.inicio;
  // The start and end tags of a field are found through the index of its
  // name, looked up once.
  std::size_t n = 0;
  while (n < tag.size() && CharDeNome(tag[n])) ++n;
  const int id_inicio = indice.Id(tag.substr(0, n), false);
  const int id_fim = id_inicio >= 0 ? indice.Par(id_inicio) : indice.Id(tag.substr(0, n), true);
  std::size_t p;
  std::size_t fim_campo;
  if (n == tag.size() && id_inicio != TIndiceTags::kSemIndice) {
    p = indice.PrimeiroCampo(id_inicio, texto, grupo_.inicio, grupo_.fim);
    fim_campo = indice.PrimeiroCampo(id_fim, texto, grupo_.inicio, grupo_.fim);
  } else {
    const TIndiceTags::TTag abre{false, tag.substr(0, n), tag.substr(n), ">"};
    const TIndiceTags::TTag fecha{true, tag.substr(0, n), tag.substr(n), ">"};
    p = indice.ProcuraId(texto, id_inicio, abre, grupo_.inicio, grupo_.fim, true);
    fim_campo = indice.ProcuraId(texto, id_fim, fecha, grupo_.inicio, grupo_.fim, true);
  }
  std::size_t f = fim_campo;
  if (!TAGparada.empty()) {
    const std::string_view parada = Apara(TAGparada);
    if (!parada.empty()) {
      f = ProcuraTag(grupo_, false, parada, ">", true);
      if (f == npos) f = p;
    }
  }
  // Positions as 1-based numbers inside the group, 0 for "not found", so
  // that the order tests read as they are meant: a field absent before the
  // stop tag is empty.
  const std::size_t pos_p = p == npos ? 0 : p - base + 1;
  const std::size_t pos_f = f == npos ? 0 : f - base + 1;
  if (pos_f < pos_p) return {};
  std::size_t comeco = npos;
  if (pos_p > 0) {
    comeco = p + tag.size() + 2;
  } else if (pos_f > 0) {
    // Start tag with attributes: the content follows the last ">" before F.
    const std::size_t gt = texto.substr(base, f - base).rfind('>');
    if (gt != npos) comeco = base + gt + 1;
  }
  if (comeco == npos || fim_campo == npos || fim_campo < comeco) return {};
  return Apara(texto.substr(comeco, fim_campo - comeco));
}

TCampoLido TLeitor::rCampo(TfiscTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada) {
  using T = TfiscTipoCampo;
  const std::string_view conteudo = Conteudo(TAG, TAGparada);
  switch (Tipo) {
    case T::tcStr: {
      std::string texto = DecodificaTextoXml(conteudo);
      const std::string_view aparado = Apara(texto);
      if (aparado.size() != texto.size()) texto = std::string(aparado);
      return TCampoLido::Texto(std::move(texto));
    }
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
      return TCampoLido::DataHora(LeDataHora(Tipo, Apara(TAG), conteudo));
    case T::tcDe2:
    case T::tcDe3:
    case T::tcDe4:
    case T::tcDe5:
    case T::tcDe6:
    case T::tcDe7:
    case T::tcDe8:
    case T::tcDe10: return TCampoLido::Real(LeNumero(Tipo, conteudo, FloatIsIntString));
    default: {
      const Agulha mensagem(kErroConteudoInvalido, MaiusculasAscii(Apara(TAG)),
                            kErroConteudoInvalidoFim);
      throw Erro(std::string(std::string_view(mensagem)) + std::string(conteudo));
    }
  }
}

Currency TLeitor::rCampoMoeda(TfiscTipoCampo Tipo, std::string_view TAG,
                              std::string_view TAGparada) {
  if (CasasImplicitas(Tipo) == 0) return rCampo(Tipo, TAG, TAGparada).AsCurrency();
  const std::string_view conteudo = Conteudo(TAG, TAGparada);
  std::string com_casas;
  std::string_view numero = conteudo;
  if (FloatIsIntString) {
    com_casas = TextoComCasas(Tipo, conteudo);
    numero = com_casas;
  }
  std::string memoria;
  const std::string_view plano = NormalizaDecimal(numero, memoria);
  if (plano.empty()) return Currency();
  if (const auto exato = Currency::FromTexto(plano)) return *exato;
  // Not a plain decimal (an exponent, a sign before the plus) or too big
  // for the currency: through a double, as other decimal fields.
  bool fora_da_faixa = false;
  const double valor = LeDouble(plano, &fora_da_faixa);
  if (!fora_da_faixa && std::fabs(valor) * Currency::kEscala < 9.2e18) {
    return Currency::FromDouble(valor);
  }
  alertas_.push_back(fmt::format(fmt::runtime(kAlertaMoedaForaDaFaixa), Apara(TAG), conteudo));
  return Currency();
}

std::string TLeitor::rCampoCNPJCPF(std::string_view TAGparada) {
  std::string valor = rCampo(TfiscTipoCampo::tcStr, "CNPJ", TAGparada).AsString();
  if (Apara(valor).empty()) valor = rCampo(TfiscTipoCampo::tcStr, "CPF", TAGparada).AsString();
  return valor;
}

std::string TLeitor::rAtributo(std::string_view Atributo, std::string_view Tag) {
  const std::string_view a = Apara(Atributo);
  if (a.empty()) return {};
  const std::string_view grupo = Grupo();
  // Where the attribute name starts and where the text after it (and after
  // its "=" when searched with it) begins; npos when absent.
  auto busca = [&](std::size_t de) -> std::pair<std::size_t, std::size_t> {
    if (a.back() == '=') {
      const std::size_t p = AchaTexto(grupo, a, de);
      return {p, p == npos ? npos : p + a.size()};
    }
    const Agulha com_igual(a, "=");
    std::size_t p = AchaTexto(grupo, com_igual, de);
    if (p != npos) return {p, p + com_igual.size()};
    p = AchaTexto(grupo, Agulha(a, " "), de);
    return {p, p == npos ? npos : p + a.size() + 1};
  };
  auto [inicio, depois] = busca(0);
  const std::string_view tag = Apara(Tag);
  if (!tag.empty()) {
    const std::size_t t = AchaTexto(grupo, tag);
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

std::size_t TLeitor::PosTag(std::string_view tag, std::size_t de) {
  TFaixa f = arquivo_;
  f.inicio = std::min(f.fim, f.inicio + de);
  const std::size_t p = Procura(f, tag, false);
  return p == npos ? npos : p - arquivo_.inicio;
}

std::size_t TLeitor::ContaInicios(std::string_view nome) {
  TTexto& t = Indexado(arquivo_.fonte);
  return t.indice.Conta(t.indice.Id(nome, false), arquivo_.inicio, arquivo_.fim);
}

int TLeitor::PosLast(std::string_view SubStr, std::string_view S) {
  if (SubStr.empty()) return 0;
  const std::size_t p = S.rfind(SubStr);
  return p == npos ? 0 : static_cast<int>(p) + 1;
}

}  // namespace tarvo::cfe
