/*
 * Turns field values into XML text and alerts, with the number, text and document-code helpers
 * this needs. Values are converted to NumeroDecimal, a digit string with a count of decimal
 * places, so rounding and formatting work on decimal digits instead of on doubles. wGrupo opens
 * and closes elements, keeping an indentation level and a path of open groups (caminho_) that
 * alerts quote. wCampo formats one field by its TfiscTipoCampo, checks presence and length, and
 * appends the element unless only validating. Both feed wAlerta, which fills alertas_ from the
 * FormatoAlerta template. Groups must be opened before their fields and closed after them, as the
 * path and level follow that nesting.
 */
#include "cfe/gerador.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "platform/codepage.h"

namespace tarvo::cfe {

namespace {

// Any byte up to ' ' counts as blank, so tab, CR and LF are trimmed too; bytes of 0x80 and above
// are kept because of the unsigned cast.
std::string_view Trim(std::string_view s) {
  // Blanks and control characters, as the layout's trimming has always done.
  size_t ini = 0;
  while (ini < s.size() && static_cast<unsigned char>(s[ini]) <= ' ') ++ini;
  size_t fim = s.size();
  while (fim > ini && static_cast<unsigned char>(s[fim - 1]) <= ' ') --fim;
  return s.substr(ini, fim - ini);
}

// ASCII digits only; the empty text is not numeric.
bool SoNumeros(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Number of characters (code points) of UTF-8 text.
int Comprimento(std::string_view s) {
  int n = 0;
  for (char c : s) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), e.g. "ção" is 5 bytes
    // and 3 characters.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// `s` left-padded with "0" to `tamanho` characters; a minus sign stays in front.
std::string PreencheZerosEsquerda(std::string s, int tamanho) {
  const int falta = tamanho - Comprimento(s);
  if (falta <= 0) return s;
  // The sign counts toward the length: ("-5", 3) needs one zero and gives "-05".
  const size_t pos = (!s.empty() && s[0] == '-') ? 1 : 0;
  s.insert(pos, static_cast<size_t>(falta), '0');
  return s;
}

void SubstituiTodos(std::string& s, std::string_view de, std::string_view para) {
  if (de.empty()) return;
  size_t pos = 0;
  while ((pos = s.find(de, pos)) != std::string::npos) {
    s.replace(pos, de.size(), para);
    // Continuing after the inserted text keeps a replacement that contains `de` from being found
    // again, e.g. "\n" to "\r\n" cannot loop.
    pos += para.size();
  }
}

// True when `texto` begins with one of the entries of a "|a|b|" list.
bool ComecaComItem(std::string_view texto, std::string_view lista) {
  size_t ini = 0;
  while (ini < lista.size()) {
    size_t fim = lista.find('|', ini);
    if (fim == std::string_view::npos) fim = lista.size();
    const std::string_view item = lista.substr(ini, fim - ini);
    // Entries match as prefixes of the text, so an entry "ab" matches "abc"; empty entries from
    // leading, trailing or doubled '|' are skipped.
    if (!item.empty() && texto.substr(0, item.size()) == item) return true;
    ini = fim + 1;
  }
  return false;
}

// Plain letter for an accented Latin-1 letter and the few symbols the layout
// has always mapped; 0 when the character has no such replacement.
char SemAcento(char32_t c) {
  if (c >= 0xC0 && c <= 0xC6) return 'A';
  if (c >= 0xC8 && c <= 0xCB) return 'E';
  if (c >= 0xCC && c <= 0xCF) return 'I';
  if (c >= 0xD2 && c <= 0xD6) return 'O';
  if (c >= 0xD9 && c <= 0xDC) return 'U';
  if (c >= 0xE0 && c <= 0xE6) return 'a';
  if (c >= 0xE8 && c <= 0xEB) return 'e';
  if (c >= 0xEC && c <= 0xEF) return 'i';
  if (c >= 0xF2 && c <= 0xF6) return 'o';
  if (c >= 0xF9 && c <= 0xFC) return 'u';
  switch (c) {
    case 0xC7: return 'C';
    case 0xD0: return 'D';
    case 0xD1: return 'N';
    case 0xDD: return 'Y';
    case 0xE7: return 'c';
    case 0xF1: return 'n';
    case 0xF0: return 'o';
    case 0xFD: case 0xFF: return 'y';
    case 0xD7: return 'x';
    case 0xD8: case 0xF8: return '0';
    case 0xDE: case 0xFE: return 'b';
    case 0xDF: return 'B';
    case 0xF7: return '/';
    default: return 0;
  }
}

std::string RetiraAcentos(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  size_t i = 0;
  while (i < texto.size()) {
    const char32_t c = ProximoCaractereUtf8(texto, i);
    // Printable ASCII, backspace, LF and CR pass unchanged; any other character becomes its plain
    // letter or a blank, so each input character gives one ASCII byte.
    if ((c >= 0x20 && c <= 0x7E) || c == 0x08 || c == '\n' || c == '\r') {
      saida += static_cast<char>(c);
    } else if (const char letra = SemAcento(c)) {
      saida += letra;
    } else {
      saida += ' ';
    }
  }
  return saida;
}

// ---- Numbers ----

// A decimal number as its digits and a count of decimal places:
// value = digitos / 10^escala.
struct NumeroDecimal {
  // digitos may carry leading zeros and may be all zeros with negativo set; TextoDecimal prints no
  // sign for a zero.
  bool negativo = false;
  std::string digitos;
  int escala = 0;
};

// Accepts "," as the decimal separator and a leading '+', which from_chars would reject; any
// trailing character or an infinite result gives nullopt.
std::optional<double> TextoParaReal(std::string_view texto) {
  std::string t(Trim(texto));
  for (char& c : t) {
    if (c == ',') c = '.';
  }
  if (t.empty()) return std::nullopt;
  double v = 0;
  const char* ini = t.data();
  if (*ini == '+') ++ini;
  const auto [fim, erro] = std::from_chars(ini, t.data() + t.size(), v);
  if (erro != std::errc() || fim != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Traced: 2.675 is "2.675e+00", giving digits "2675" and escala 3; 1500.0 is "1.5e+03", giving
// "15" with escala -2, padded to "1500" and escala 0; 0.05 is "5e-02", giving "5" with escala 2.
NumeroDecimal DeReal(double v) {
  NumeroDecimal n;
  if (v == 0 || !std::isfinite(v)) {
    n.digitos.assign(1, '0');
    return n;
  }
  n.negativo = v < 0;
  // The shortest decimal that reads back as the same double: the decimal
  // the value was read or typed as (2.675, not 2.67499999...), with every
  // place a big value carries (12345678901234.567).
  char buffer[40];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(v),
                               std::chars_format::scientific);
  const std::string_view e(buffer, static_cast<size_t>(r.ptr - buffer));
  const size_t pos_e = e.find('e');
  int expoente = 0;
  const char* inicio_expoente = e.data() + pos_e + 1;
  if (*inicio_expoente == '+') ++inicio_expoente;
  std::from_chars(inicio_expoente, e.data() + e.size(), expoente);
  n.digitos = std::string(e.substr(0, 1));
  // A one-digit mantissa is written without '.', as in "5e-02", so the fraction is copied only
  // when there is one.
  if (pos_e > 2) n.digitos += e.substr(2, pos_e - 2);
  n.escala = static_cast<int>(n.digitos.size()) - 1 - expoente;
  if (n.escala < 0) {
    n.digitos.append(static_cast<size_t>(-n.escala), '0');
    n.escala = 0;
  }
  return n;
}

// A plain decimal text (sign, digits, "." or "," and digits) exactly as
// written; nullopt for anything else.
std::optional<NumeroDecimal> DeTextoDecimal(std::string_view texto) {
  // Keeps the scale of the text: "-1,50" gives digits "150", escala 2, negative. "1e3" is rejected
  // here and read by ParaDecimal through TextoParaReal; a lone "." has no digits and gives
  // nullopt.
  std::string_view t = Trim(texto);
  NumeroDecimal n;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    n.negativo = t[0] == '-';
    t.remove_prefix(1);
  }
  bool separador = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      n.digitos += c;
      if (separador) ++n.escala;
    } else if ((c == '.' || c == ',') && !separador) {
      separador = true;
    } else {
      return std::nullopt;
    }
  }
  if (n.digitos.empty()) return std::nullopt;
  return n;
}

NumeroDecimal DeInteiro(int64_t unidades, int escala) {
  NumeroDecimal n;
  n.negativo = unidades < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN from overflowing. Example: (-12345, 2) gives
  // "12345", escala 2, negative, which is -123.45.
  const uint64_t abs = n.negativo ? 0 - static_cast<uint64_t>(unidades) : static_cast<uint64_t>(unidades);
  n.digitos = std::to_string(abs);
  n.escala = escala < 0 ? 0 : escala;
  return n;
}

// Logical values are 0 or 1, date-times are their day count. A text is read exactly first, so
// "0.1" stays one tenth; only forms such as exponents go through a double.
std::optional<NumeroDecimal> ParaDecimal(const ValorCampo& valor) {
  switch (valor.tipo()) {
    case ValorCampo::Tipo::kInteiro:
    case ValorCampo::Tipo::kLogico:
      return DeInteiro(valor.inteiro(), 0);
    case ValorCampo::Tipo::kDecimal:
      return DeInteiro(valor.inteiro(), valor.casas());
    case ValorCampo::Tipo::kReal:
    case ValorCampo::Tipo::kDataHora:
      if (!std::isfinite(valor.real())) return std::nullopt;
      return DeReal(valor.real());
    case ValorCampo::Tipo::kTexto:
      if (auto exato = DeTextoDecimal(valor.texto())) return exato;
      if (const auto v = TextoParaReal(valor.texto())) return DeReal(*v);
      return std::nullopt;
  }
  return std::nullopt;
}

// Rounds to `casas` decimals, halves away from zero.
NumeroDecimal Arredonda(NumeroDecimal n, int casas) {
  // Fewer places than asked: zeros are appended, which is exact.
  if (n.escala < casas) {
    n.digitos.append(static_cast<size_t>(casas - n.escala), '0');
    n.escala = casas;
    return n;
  }
  const int cortar = n.escala - casas;
  if (cortar == 0) return n;
  const bool sobe = static_cast<int>(n.digitos.size()) >= cortar
                        ? n.digitos[n.digitos.size() - static_cast<size_t>(cortar)] >= '5'
                        : false;
  if (static_cast<int>(n.digitos.size()) > cortar) {
    n.digitos.erase(n.digitos.size() - static_cast<size_t>(cortar));
  } else {
    n.digitos.assign(1, '0');
  }
  n.escala = casas;
  if (sobe) {
    int i = static_cast<int>(n.digitos.size()) - 1;
    while (i >= 0 && n.digitos[static_cast<size_t>(i)] == '9') {
      n.digitos[static_cast<size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++n.digitos[static_cast<size_t>(i)];
    } else {
      n.digitos.insert(n.digitos.begin(), '1');
    }
  }
  return n;
}

bool Zero(const NumeroDecimal& n) { return n.digitos.find_first_not_of('0') == std::string::npos; }

// Whether the last escala digits are all zero; with fewer digits than the scale, every digit is
// fractional.
bool SemFracao(const NumeroDecimal& n) {
  if (n.escala == 0) return true;
  if (static_cast<int>(n.digitos.size()) < n.escala) return Zero(n);
  return n.digitos.find_first_not_of('0', n.digitos.size() - static_cast<size_t>(n.escala)) ==
         std::string::npos;
}

// Pads so at least one integer digit remains: "5" with escala 2 becomes "005" and is written
// "0.05"; leading zeros of the integer part are dropped.
std::string TextoDecimal(const NumeroDecimal& n, std::string_view separador) {
  std::string d = n.digitos;
  if (static_cast<int>(d.size()) <= n.escala) d.insert(0, static_cast<size_t>(n.escala) - d.size() + 1, '0');
  const size_t inteiros = d.size() - static_cast<size_t>(n.escala);
  std::string parte_inteira = d.substr(0, inteiros);
  const size_t nz = parte_inteira.find_first_not_of('0');
  parte_inteira = nz == std::string::npos ? "0" : parte_inteira.substr(nz);
  std::string s = (n.negativo && !Zero(n)) ? "-" : "";
  s += parte_inteira;
  if (n.escala > 0) {
    s += separador;
    s += d.substr(inteiros);
  }
  return s;
}

// Integer of a value; false when it is not a number.
bool ParaInteiro(const ValorCampo& valor, int64_t& saida) {
  switch (valor.tipo()) {
    case ValorCampo::Tipo::kInteiro:
    case ValorCampo::Tipo::kLogico:
      saida = valor.inteiro();
      return true;
    case ValorCampo::Tipo::kDecimal: {
      const NumeroDecimal n = Arredonda(DeInteiro(valor.inteiro(), valor.casas()), 0);
      int64_t v = 0;
      std::from_chars(n.digitos.data(), n.digitos.data() + n.digitos.size(), v);
      saida = n.negativo ? -v : v;
      return true;
    }
    case ValorCampo::Tipo::kReal:
    case ValorCampo::Tipo::kDataHora: {
      const double r = std::round(valor.real());
      if (!std::isfinite(r) || std::fabs(r) > 9.2e18) return false;
      saida = static_cast<int64_t>(r);
      return true;
    }
    case ValorCampo::Tipo::kTexto: {
      const std::string_view t = Trim(valor.texto());
      const char* ini = t.data();
      if (!t.empty() && *ini == '+') ++ini;
      const auto [fim, erro] = std::from_chars(ini, t.data() + t.size(), saida);
      return !t.empty() && erro == std::errc() && fim == t.data() + t.size();
    }
  }
  return false;
}

// The result is a TDateTime day count; texts and logical values give 0, which wCampo treats as an
// empty date.
double ParaData(const ValorCampo& valor) {
  switch (valor.tipo()) {
    case ValorCampo::Tipo::kDataHora:
    case ValorCampo::Tipo::kReal:
      return std::isfinite(valor.real()) ? valor.real() : 0;
    case ValorCampo::Tipo::kInteiro:
      return static_cast<double>(valor.inteiro());
    case ValorCampo::Tipo::kDecimal:
      return static_cast<double>(valor.inteiro()) / std::pow(10.0, valor.casas());
    default:
      return 0;
  }
}

// Trailing zeros of a decimal are dropped: 150 units with 2 places gives "1.5". A real uses fmt's
// shortest form.
std::string ParaTexto(const ValorCampo& valor) {
  switch (valor.tipo()) {
    case ValorCampo::Tipo::kTexto:
      return valor.texto();
    case ValorCampo::Tipo::kInteiro:
      return std::to_string(valor.inteiro());
    case ValorCampo::Tipo::kLogico:
      return valor.inteiro() ? "True" : "False";
    case ValorCampo::Tipo::kDecimal: {
      NumeroDecimal n = DeInteiro(valor.inteiro(), valor.casas());
      while (n.escala > 0 && n.digitos.size() > 1 && n.digitos.back() == '0') {
        n.digitos.pop_back();
        --n.escala;
      }
      return TextoDecimal(n, ".");
    }
    case ValorCampo::Tipo::kReal:
      return fmt::format("{}", valor.real());
    case ValorCampo::Tipo::kDataHora:
      return FormatDateTime("dd/mm/yyyy hh:nn:ss", TDateTime(valor.real()));
  }
  return {};
}

// Only the whole-day part counts, so a value holding just a time is an empty date.
bool DiaZero(double data) { return std::trunc(data) == 0; }

bool HoraZero(double data) {
  const PartesDataHora p = DecodeDateTime(TDateTime(data));
  return p.hora == 0 && p.minuto == 0 && p.segundo == 0;
}

// wCampo reaches its default branch only with the tcDe types listed here, so the -1 is never used
// there.
int CasasDoTipo(TfiscTipoCampo tipo) {
  switch (tipo) {
    case TfiscTipoCampo::tcDe1: return 1;
    case TfiscTipoCampo::tcDe2: return 2;
    case TfiscTipoCampo::tcDe3: return 3;
    case TfiscTipoCampo::tcDe4: return 4;
    case TfiscTipoCampo::tcDe5: return 5;
    case TfiscTipoCampo::tcDe6: return 6;
    case TfiscTipoCampo::tcDe8: return 8;
    case TfiscTipoCampo::tcDe10: return 10;
    default: return -1;
  }
}

}  // namespace

ValorCampo ValorCampo::Decimal(int64_t unidades, int casas) {
  ValorCampo v(Tipo::kDecimal);
  v.inteiro_ = unidades;
  // A negative place count is taken as 0.
  v.casas_ = casas < 0 ? 0 : casas;
  return v;
}

std::string ApenasAnsi(std::string texto) {
  const bool ascii = std::all_of(texto.begin(), texto.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Pure ASCII text is returned as it is; only other text pays for the round trip through the
  // code-page conversions.
  if (ascii) return texto;
  return AnsiParaUtf8(Utf8ParaAnsi(texto));
}

std::string FormataDecimal(const ValorCampo& valor, int casas) {
  const auto n = ParaDecimal(valor);
  // An unconvertible value gives "0.00" whatever `casas` is; e.g. ValorCampo::Decimal(12345, 2)
  // with casas 1 gives "123.5".
  if (!n) return "0.00";
  return TextoDecimal(Arredonda(*n, casas), ".");
}

std::string SoDigitos(std::string_view texto) {
  std::string d;
  for (char c : texto) {
    if (c >= '0' && c <= '9') d += c;
  }
  return d;
}

std::string NumeroSeisDigitos(int64_t numero) {
  // More than six digits keeps the first six (1234567 gives "123456"); fewer are zero-padded (42
  // gives "000042").
  std::string s = std::to_string(numero);
  if (s.size() > 6) return s.substr(0, 6);
  return std::string(6 - s.size(), '0') + s;
}

// Goes through DeReal's shortest decimal, so 0.07 is written "0.07".
std::string FormataVersao(double versao) { return FormataDecimal(ValorCampo(versao), 2); }

// The single quote is left as it is, so the result fits a value written between double quotes.
std::string EscapaAtributo(std::string_view valor) {
  std::string s;
  s.reserve(valor.size());
  for (char c : valor) {
    switch (c) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      default: s += c;
    }
  }
  return s;
}

std::string TextoIE(std::string_view ie) {
  std::string d = SoDigitos(ie);
  // Keeps only the digits and right-pads them with blanks to 12; longer results are kept whole.
  if (d.size() < 12) d.append(12 - d.size(), ' ');
  return d;
}

std::string AjustaNumeroEndereco(std::string_view nro) {
  std::string n(Trim(nro));
  if (SoNumeros(n)) {
    // Only all-digit numbers are padded to three: "7" gives "007", "12" gives "012"; "S/N" is
    // returned trimmed.
    if (n.size() == 1) return "00" + n;
    if (n.size() == 2) return "0" + n;
  }
  return n;
}

// Both lists are "|a|b|" entries, each matched as a prefix of the tag text with its prefix.
TGerador::TGerador(std::string grupos_fora_do_caminho, std::string grupos_que_recuam)
    : grupos_fora_do_caminho_(std::move(grupos_fora_do_caminho)),
      grupos_que_recuam_(std::move(grupos_que_recuam)) {}

void TGerador::Identa() {
  if (opcoes_.IdentarXML && opcoes_.NivelIdentacao > 0) {
    // Width is TamanhoIdentacao times the level; nothing is added while IdentarXML is off.
    xml_.append(static_cast<size_t>(opcoes_.TamanhoIdentacao * opcoes_.NivelIdentacao), ' ');
  }
}

void TGerador::QuebraLinhaIdentada() {
  if (opcoes_.IdentarXML) xml_ += "\r\n";
}

void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  // A TAG starting with '/' closes a group; one ending with '/' is written self-closed.
  const bool fecha = !TAG.empty() && TAG.front() == '/';
  std::string texto;
  if (fecha) {
    texto = "/" + prefixo_;
    texto += TAG.substr(1);
  } else {
    texto = prefixo_;
    texto += TAG;
  }
  // A self-closing group opens no level.
  const bool autofechado = !fecha && !texto.empty() && texto.back() == '/';
  // Set for openings and closings alike.
  id_nivel_ = MaiusculasAscii(ID);

  if (!fecha && !autofechado) {
    // Groups listed in grupos_fora_do_caminho_ never enter the path, so alerts inside them quote
    // only the groups around them.
    if (!ComecaComItem(texto, grupos_fora_do_caminho_)) caminho_ += "<" + texto + ">";
  } else if (fecha) {
    std::string inicio(1, '<');
    inicio.append(texto, 1);
    size_t pos = caminho_.rfind(inicio);
    while (pos != std::string::npos) {
      const size_t depois = pos + inicio.size();
      // The path keeps attributes, as in "<det nItem=\"1\">", so a match needs '>' or a blank
      // after the name; "<detX" does not close "det", and the search goes on to earlier
      // occurrences.
      if (depois >= caminho_.size() || caminho_[depois] == '>' || caminho_[depois] == ' ') {
        caminho_.resize(pos);
        break;
      }
      if (pos == 0) break;
      pos = caminho_.rfind(inicio, pos - 1);
    }
  }

  // Stepping back before writing a closing tag lines it up with its opening; stepping forward only
  // after an opening indents its children. The level never goes below zero.
  if (Identar && fecha && opcoes_.NivelIdentacao > 0) --opcoes_.NivelIdentacao;
  if (!opcoes_.SomenteValidar) {
    Identa();
    xml_ += '<';
    xml_ += texto;
    xml_ += '>';
    QuebraLinhaIdentada();
  }
  if (Identar && !fecha && !autofechado) ++opcoes_.NivelIdentacao;
  // For a listed group the step back cancels the step forward, so its children stay at its own
  // level.
  if (ComecaComItem(texto, grupos_que_recuam_) && opcoes_.NivelIdentacao > 0) {
    --opcoes_.NivelIdentacao;
  }
}

std::string TGerador::ParseTextoXML(std::string_view texto) const {
  // Most fields (codes, numbers, plain names) need nothing but the trim.
  bool simples = true;
  // Printable ASCII without the five markup characters, with single blanks (or any blanks while
  // RetirarEspacos is off), only needs trimming.
  for (size_t i = 0; i < texto.size() && simples; ++i) {
    const char c = texto[i];
    simples = c > ' ' ? c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"' && c != '\''
                      : c == ' ' && !(opcoes_.RetirarEspacos && i > 0 && texto[i - 1] == ' ');
  }
  if (simples) return std::string(Trim(texto));

  std::string s = opcoes_.RetirarAcentos ? RetiraAcentos(texto) : std::string(texto);
  s = ApenasAnsi(std::move(s));

  std::string e;
  e.reserve(s.size() + 8);
  for (char c : s) {
    switch (c) {
      case '&': e += "&amp;"; break;
      case '<': e += "&lt;"; break;
      case '>': e += "&gt;"; break;
      case '"': e += "&quot;"; break;
      case '\'': e += "&#39;"; break;
      default:
        // Control characters other than tab and line breaks cannot appear
        // in XML 1.0 at all; a blank keeps the document readable.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          e += ' ';
        } else {
          e += c;
        }
    }
  }

  if (opcoes_.RetirarEspacos) {
    std::string r;
    r.reserve(e.size());
    for (char c : e) {
      if (c == ' ' && !r.empty() && r.back() == ' ') continue;
      r += c;
    }
    e.swap(r);
  }

  // Line breaks are unified only in text that is not blank; CRLF is replaced first so it becomes
  // one QuebraLinha, not two.
  if (!Trim(e).empty()) {
    SubstituiTodos(e, "\r\n", "\n");
    SubstituiTodos(e, "\r", "\n");
    SubstituiTodos(e, "\n", opcoes_.QuebraLinha);
  }
  return std::string(Trim(e));
}

void TGerador::wCampo(TfiscTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min,
                      int max, int ocorrencias, const ValorCampo& valor,
                      std::string_view Descricao, bool ParseTexto, std::string_view Atributo) {
  // ocorrencias below 0 writes nothing, 0 is an optional field whose empty value is left out, 1 is
  // a required field.
  if (ocorrencias < 0) return;
  const std::string_view id = Trim(ID);
  const std::string_view tag = Trim(TAG);
  std::string atributo(Trim(Atributo));
  const std::string nome = prefixo_ + std::string(tag);

  std::string texto;
  bool vazio = false;
  std::string alerta_conteudo;

  switch (Tipo) {
    case TfiscTipoCampo::tcStr:
      texto = Trim(ParaTexto(valor));
      vazio = texto.empty();
      break;
    case TfiscTipoCampo::tcEsp:
      texto = Trim(ParaTexto(valor));
      vazio = texto.empty();
      if (!SoNumeros(texto)) alerta_conteudo = kAlertaConteudoInvalido;
      break;
    case TfiscTipoCampo::tcStrOrig:
      texto = ParaTexto(valor);
      vazio = texto.empty();
      break;
    case TfiscTipoCampo::tcNumStr:
      // Emptiness is judged on the text before padding, as "" padded to 3 becomes "000".
      texto = PreencheZerosEsquerda(std::string(Trim(ParaTexto(valor))), min);
      vazio = Trim(ParaTexto(valor)).empty();
      break;
    case TfiscTipoCampo::tcInt:
    case TfiscTipoCampo::tcInt64: {
      int64_t v = 0;
      if (!ParaInteiro(valor, v)) v = 0;
      texto = PreencheZerosEsquerda(std::to_string(v), min);
      // An unconvertible value becomes 0, and 0 is empty only for an optional field; a required
      // one writes "0" padded to min.
      vazio = v == 0 && ocorrencias == 0;
      break;
    }
    case TfiscTipoCampo::tcDat:
    case TfiscTipoCampo::tcDatCFe:
    case TfiscTipoCampo::tcDatVcto:
    case TfiscTipoCampo::tcDatHor:
    case TfiscTipoCampo::tcDatHorCFe: {
      const double d = ParaData(valor);
      vazio = DiaZero(d);
      if (!vazio) {
        const char* formato = Tipo == TfiscTipoCampo::tcDat         ? "yyyy-mm-dd"
                              : Tipo == TfiscTipoCampo::tcDatCFe    ? "yyyymmdd"
                              : Tipo == TfiscTipoCampo::tcDatVcto   ? "dd/mm/yyyy"
                              : Tipo == TfiscTipoCampo::tcDatHor    ? "yyyy-mm-dd\"T\"hh:nn:ss"
                                                                    : "yyyymmddhhnnss";
        texto = FormatDateTime(formato, TDateTime(d));
      }
      break;
    }
    case TfiscTipoCampo::tcHor:
    case TfiscTipoCampo::tcHorCFe: {
      const double d = ParaData(valor);
      // 00:00:00 counts as no time, so a midnight value is written as empty.
      vazio = HoraZero(d);
      if (!vazio) {
        texto = FormatDateTime(Tipo == TfiscTipoCampo::tcHor ? "hh:nn:ss" : "hhnnss", TDateTime(d));
      }
      break;
    }
    case TfiscTipoCampo::tcBoolStr: {
      bool b = false;
      if (valor.tipo() == ValorCampo::Tipo::kTexto) {
        const std::string t = MinusculasAscii(Trim(valor.texto()));
        // Any non-empty text other than "false" or "0", in any case, is true. This type is never
        // empty, so an optional field is written as "false".
        b = !t.empty() && t != "false" && t != "0";
      } else {
        int64_t v = 0;
        b = ParaInteiro(valor, v) && v != 0;
      }
      texto = b ? "true" : "false";
      break;
    }
    case TfiscTipoCampo::tcDe7:
    case TfiscTipoCampo::tcDatBol:
      break;
    default: {
      const int casas = CasasDoTipo(Tipo);
      // min and max then count the separator: tcDe2 with 12.5 gives "12.50", five characters.
      if (!opcoes_.SuprimirDecimais) {
        ++min;
        ++max;
      }
      const auto n = ParaDecimal(valor);
      if (!n) {
        texto = "0.00";
        vazio = ocorrencias == 0;
      } else {
        vazio = Zero(*n) && ocorrencias == 0;
        // 3.000 is written "3", while 3.5 keeps all the places of its type, "3.50" for tcDe2.
        if (opcoes_.SuprimirDecimais && SemFracao(*n)) {
          texto = TextoDecimal(Arredonda(*n, 0), opcoes_.DecimalChar);
        } else {
          texto = TextoDecimal(Arredonda(*n, casas), opcoes_.DecimalChar);
        }
      }
      // Zero padding applies to the decimal text too: "1.50" with min 5 becomes "01.50".
      texto = PreencheZerosEsquerda(std::move(texto), min);
      break;
    }
  }

  if (!alerta_conteudo.empty()) {
    wAlerta(id, tag, Descricao, vazio ? alerta_conteudo : alerta_conteudo + " [" + texto + "]");
  }
  const int tamanho = Comprimento(texto);
  std::string alerta;
  // A required empty field with a positive min gets only the no-value alert. Otherwise length is
  // checked in characters, too long overriding too short.
  if (ocorrencias == 1 && vazio && min > 0) {
    alerta = kAlertaNenhumValor;
  } else {
    if (tamanho < min && !texto.empty()) alerta = kAlertaTamanhoMenor;
    if (tamanho > max) alerta = kAlertaTamanhoMaior;
  }
  if (!alerta.empty()) {
    if (alerta != kAlertaNenhumValor && !vazio) alerta += " [" + texto + "]";
    wAlerta(id, tag, Descricao, alerta);
  }

  if (opcoes_.SomenteValidar) return;
  if (!atributo.empty()) atributo.insert(0, " ");
  // A required empty field is written as an empty element, an optional one is left out.
  if (ocorrencias == 1 && vazio) {
    Identa();
    if (opcoes_.TagVaziaNoFormatoResumido) {
      xml_ += "<" + nome + atributo + "/>";
    } else {
      xml_ += "<" + nome + atributo + "></" + nome + ">";
    }
    QuebraLinhaIdentada();
  } else if (ocorrencias == 1 || !vazio) {
    Identa();
    xml_ += "<" + nome + atributo + ">";
    xml_ += ParseTexto ? ParseTextoXML(texto) : texto;
    xml_ += "</" + nome + ">";
    QuebraLinhaIdentada();
  }
}

void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2,
                             std::string_view CNPJCPF, bool obrigatorio, bool PreencheZeros) {
  std::string d = SoDigitos(Trim(CNPJCPF));
  const size_t n = d.size();
  const int ocorrencias = obrigatorio ? 1 : 0;
  // Up to 11 digits is a CPF, anything else (empty included) a CNPJ. With PreencheZeros 12 digits
  // get two leading zeros and more than 14 keep the first 14.
  if (n == 0 || n > 11) {
    if (PreencheZeros && (obrigatorio || n > 0) && n != 14) {
      d = n > 14 ? d.substr(0, 14) : std::string(14 - n, '0') + d;
    }
    wCampo(TfiscTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencias, d, "CNPJ");
    if (!d.empty() && !CnpjValido(d)) wAlerta(ID1, "CNPJ", "CNPJ", kAlertaConteudoInvalido);
  } else {
    if (PreencheZeros && n != 11) d = std::string(11 - n, '0') + d;
    wCampo(TfiscTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencias, d, "CPF");
    if (!CpfValido(d)) wAlerta(ID2, "CPF", "CPF", kAlertaConteudoInvalido);
  }
  // Catches the lengths no padding fixed, such as 9 or 12 digits.
  if (!d.empty() && d.size() != 11 && d.size() != 14) {
    wAlerta(ID1, "CNPJ/CPF", "CNPJ/CPF", kAlertaConteudoInvalido);
  }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  // Blank alerts are dropped. The path is caminho_ at the time of the call, so an alert quotes the
  // groups open when it is raised.
  if (Trim(Alerta).empty()) return;
  struct Marca {
    std::string_view nome;
    std::string_view valor;
  };
  const Marca marcas[] = {{"%TAGNIVEL%", caminho_},
                          {"%TAG%", TAG},
                          {"%ID%", ID},
                          {"%MSG%", Alerta},
                          {"%DESCRICAO%", Trim(Descricao)}};
  // One pass over the format, so a value holding a marker is not expanded.
  const std::string_view formato = opcoes_.FormatoAlerta;
  std::string texto;
  size_t i = 0;
  while (i < formato.size()) {
    bool achou = false;
    if (formato[i] == '%') {
      for (const Marca& m : marcas) {
        if (formato.substr(i, m.nome.size()) == m.nome) {
          texto += m.valor;
          i += m.nome.size();
          achou = true;
          break;
        }
      }
    }
    // A '%' that starts no marker is copied as it stands.
    if (!achou) texto += formato[i++];
  }
  alertas_.push_back(std::move(texto));
}

// ---- Validations for alerts ----

namespace {

// d.front() needs a non-empty text; both callers check the length first.
bool DigitosIguais(std::string_view d) { return d.find_first_not_of(d.front()) == std::string_view::npos; }

// The weight count decides how many digits are read, so d must be at least that long. Remainders 0
// and 1 give check digit 0.
int DigitoModulo11(std::string_view d, std::initializer_list<int> pesos) {
  int soma = 0;
  size_t i = 0;
  for (int p : pesos) soma += (d[i++] - '0') * p;
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

}  // namespace

bool CnpjValido(std::string_view d) {
  // Repeated digits are refused up front: "00000000000000" would pass the arithmetic, every sum
  // being 0.
  if (d.size() != 14 || !SoNumeros(d) || DigitosIguais(d)) return false;
  const int dv1 = DigitoModulo11(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  const int dv2 = DigitoModulo11(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
  return d[12] - '0' == dv1 && d[13] - '0' == dv2;
}

bool CpfValido(std::string_view d) {
  // Repeated digits are refused up front: for "11111111111" the sums are 54 and 65, both leaving
  // 10, so both check digits come out 1 and would pass.
  if (d.size() != 11 || !SoNumeros(d) || DigitosIguais(d)) return false;
  const int dv1 = DigitoModulo11(d, {10, 9, 8, 7, 6, 5, 4, 3, 2});
  const int dv2 = DigitoModulo11(d, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
  return d[9] - '0' == dv1 && d[10] - '0' == dv2;
}

// Membership in a fixed list; CodigoMunicipioValido applies it to the first two digits of a
// municipality code.
bool CodigoUfValido(int64_t cUF) {
  static constexpr int kCodigos[] = {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                                     41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};
  for (int c : kCodigos) {
    if (c == cUF) return true;
  }
  return false;
}

// Exact, case-sensitive comparison.
bool SiglaUfValida(std::string_view uf) {
  static constexpr std::string_view kSiglas[] = {
      "AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA", "PB",
      "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
  for (std::string_view s : kSiglas) {
    if (s == uf) return true;
  }
  return false;
}

bool CodigoMunicipioValido(int64_t cMun) {
  if (cMun == 9999999) return true;  // abroad
  if (cMun < 1000000 || cMun > 9999999) return false;
  // The first two of the seven digits must be a listed code below 90.
  const int64_t uf = cMun / 100000;
  if (!CodigoUfValido(uf) || uf >= 90) return false;
  // Municipalities created after the check digit was fixed and given codes
  // that do not follow it.
  static constexpr int64_t kForaDaRegra[] = {2201919, 2202251, 2201988, 2611533, 3117836,
                                             3152131, 4305871, 5203939, 5203962};
  for (int64_t c : kForaDaRegra) {
    if (c == cMun) return true;
  }
  // Weights 1 and 2 alternate over the first six digits, products above 9 lose 9, and the check
  // digit brings the sum to a multiple of 10. Traced on 3550308: 3+1+5+0+3+0 = 12, so the seventh
  // digit must be 8.
  const std::string d = std::to_string(cMun);
  int soma = 0;
  for (int i = 0; i < 6; ++i) {
    int p = (d[static_cast<size_t>(i)] - '0') * (i % 2 == 0 ? 1 : 2);
    if (p > 9) p -= 9;
    soma += p;
  }
  const int dv = (10 - soma % 10) % 10;
  return d[6] - '0' == dv;
}

bool CodigoServicoValido(std::string_view codigo) {
  // Items of the national list of services: the last item of each group.
  static constexpr int kUltimoItem[] = {0,  9, 1, 5,  23, 9, 6, 22, 2,  3,  10, 5,  17, 5,
                                        14, 18, 2, 25, 1,  1, 3, 1,  1,  1,  1,  5,  1,  1,
                                        1,  1,  1, 1,  1,  1, 1, 1,  1,  1,  1,  1,  1};
  // Only the form "GG.II" is accepted.
  if (codigo.size() != 5 || codigo[2] != '.') return false;
  const std::string_view g = codigo.substr(0, 2);
  const std::string_view i = codigo.substr(3, 2);
  if (!SoNumeros(g) || !SoNumeros(i)) return false;
  const int grupo = (g[0] - '0') * 10 + (g[1] - '0');
  const int item = (i[0] - '0') * 10 + (i[1] - '0');
  if (grupo < 1 || grupo > 40) return false;
  // Group 14 ends at item 14 in the table, so "14.05" is accepted and "14.15" is not; index 0 is
  // never used.
  return item >= 1 && item <= kUltimoItem[grupo];
}

}  // namespace tarvo::cfe
