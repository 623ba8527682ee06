/*
 * Converts a column value (the Valor variant, whose monostate is NULL, or an integer, a double, a
 * date-time or a text) into the kind a caller asks for. It also implements ConsultaMemoria, a
 * cursor over rows held in vectors. Texts are trimmed of blanks and tabs and parsed with
 * std::from_chars, so the result does not depend on locale. A text that will not convert throws
 * ErroBanco with one of the kErro messages. ConsultaMemoria looks up a column name on each call,
 * then passes the current row's field to the matching ValorComo function.
 */
#include "storage/valor.h"

#include <fmt/core.h>

#include <charconv>
#include <cmath>

#include "platform/codepage.h"
#include "storage/sql.h"

namespace tarvo::storage {

namespace {

// Only spaces and tabs are trimmed, so a text such as "12\n" still fails to parse.
std::string_view Apara(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t')) texto.remove_suffix(1);
  return texto;
}

bool LeInteiro(std::string_view texto, int64_t& saida) {
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  auto [fim, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), saida);
  return ec == std::errc() && fim == texto.data() + texto.size() && !texto.empty();
}

// from_chars also reads "inf" and "nan", and the isfinite test rejects them. A decimal comma such
// as "3,5" stops the parse early, so it fails the end check.
bool LeDouble(std::string_view texto, double& saida) {
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  auto [fim, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), saida);
  return ec == std::errc() && fim == texto.data() + texto.size() && !texto.empty() &&
         std::isfinite(saida);
}

// Reads exactly `n` digits at `pos`.
bool Digitos(std::string_view texto, size_t pos, size_t n, int& saida) {
  // A text too short for n digits fails here before any byte is read.
  if (pos + n > texto.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (texto[i] < '0' || texto[i] > '9') return false;
    v = v * 10 + (texto[i] - '0');
  }
  saida = v;
  return true;
}

}  // namespace

int64_t ValorComoInteiro(const Valor& valor) {
  if (const auto* i = std::get_if<int64_t>(&valor)) return *i;
  // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (const auto* d = std::get_if<double>(&valor)) return std::llround(*d);
  if (const auto* t = std::get_if<TDateTime>(&valor)) return static_cast<int64_t>(t->valor);
  if (const auto* s = std::get_if<std::string>(&valor)) {
    const std::string_view texto = Apara(*s);
    int64_t inteiro = 0;
    if (LeInteiro(texto, inteiro)) return inteiro;
    double real = 0;
    // The integer reading is tried first so that large whole numbers keep full precision. "12.6"
    // fails it and rounds to 13, and "1e3" gives 1000. The 9.2e18 bound keeps llround inside the
    // int64 range.
    if (LeDouble(texto, real) && std::fabs(real) < 9.2e18) return std::llround(real);
    throw ErroBanco(fmt::format(kErroInteiroInvalido, *s));
  }
  return 0;
}

std::string ValorComoTexto(const Valor& valor) {
  if (const auto* s = std::get_if<std::string>(&valor)) return *s;
  if (const auto* i = std::get_if<int64_t>(&valor)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&valor)) return FloatSQL(*d);
  if (const auto* t = std::get_if<TDateTime>(&valor)) {
    // A value with no time part prints as the date alone: midnight of 10/05/2024 gives
    // "10/05/2024".
    if (TimeOf(*t).valor == 0) return FormatDateTime("dd/mm/yyyy", *t);
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", *t);
  }
  return {};
}

double ValorComoDouble(const Valor& valor) {
  if (const auto* d = std::get_if<double>(&valor)) return *d;
  if (const auto* i = std::get_if<int64_t>(&valor)) return static_cast<double>(*i);
  if (const auto* t = std::get_if<TDateTime>(&valor)) return t->valor;
  if (const auto* s = std::get_if<std::string>(&valor)) {
    double real = 0;
    if (LeDouble(Apara(*s), real)) return real;
    throw ErroBanco(fmt::format(kErroNumeroInvalido, *s));
  }
  return 0;
}

TDateTime ValorComoDataHora(const Valor& valor) {
  if (const auto* t = std::get_if<TDateTime>(&valor)) return *t;
  if (const auto* d = std::get_if<double>(&valor)) return TDateTime(*d);
  if (const auto* i = std::get_if<int64_t>(&valor)) return TDateTime(static_cast<double>(*i));
  if (const auto* s = std::get_if<std::string>(&valor)) {
    const std::string_view texto = Apara(*s);
    if (texto.empty()) return TDateTime();
    TDateTime data;
    if (LeDataHoraTexto(texto, data)) return data;
    throw ErroBanco(fmt::format(kErroDataInvalida, *s));
  }
  return TDateTime();
}

bool LeDataHoraTexto(std::string_view texto, TDateTime& saida) {
  int ano = 0, mes = 0, dia = 0;
  size_t pos = 0;
  // The ISO branch needs four digits and dashes at offsets 4 and 7. The size test comes before
  // indexing, so a text of fewer than 10 bytes is never read at offsets 4 or 7.
  if (Digitos(texto, 0, 4, ano) && texto.size() >= 10 && texto[4] == '-' && texto[7] == '-') {
    if (!Digitos(texto, 5, 2, mes) || !Digitos(texto, 8, 2, dia)) return false;
    pos = 10;
  } else if (texto.size() >= 10 && texto[2] == '/' && texto[5] == '/') {
    if (!Digitos(texto, 0, 2, dia) || !Digitos(texto, 3, 2, mes) || !Digitos(texto, 6, 4, ano)) {
      return false;
    }
    pos = 10;
  } else {
    return false;
  }
  TDateTime data;
  // TryEncodeDate refuses an impossible date such as 31/02, so the text is rejected before any
  // time is read.
  if (!TryEncodeDate(ano, mes, dia, data)) return false;

  int hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
  if (pos < texto.size()) {
    if (texto[pos] != ' ' && texto[pos] != 'T') return false;
    ++pos;
    // "pos + 2 >= size" makes sure the colon offset exists before it is read, so "10/05/2024 10"
    // fails here.
    if (!Digitos(texto, pos, 2, hora) || pos + 2 >= texto.size() || texto[pos + 2] != ':' ||
        !Digitos(texto, pos + 3, 2, minuto)) {
      return false;
    }
    pos += 5;
    if (pos < texto.size()) {
      if (texto[pos] != ':' || !Digitos(texto, pos + 1, 2, segundo)) return false;
      pos += 3;
      if (pos < texto.size()) {
        if (texto[pos] != '.') return false;
        // Fractions of a second: the first three digits are the milliseconds.
        size_t n = 0;
        int fracao = 0;
        // ".5" gives fraction 5 with n=1 and is scaled to 500 ms. In ".1234" the fourth digit is
        // checked but ignored, giving 123. A bare "." has n=0 and is rejected.
        for (size_t i = pos + 1; i < texto.size(); ++i, ++n) {
          if (texto[i] < '0' || texto[i] > '9') return false;
          if (n < 3) fracao = fracao * 10 + (texto[i] - '0');
        }
        if (n == 0) return false;
        for (; n < 3; ++n) fracao *= 10;
        milissegundo = fracao;
      }
    }
  }
  TDateTime hora_do_dia;
  // The time is encoded separately, so TryEncodeTime can refuse an hour, minute, second or
  // millisecond it cannot take and the text then fails as a whole.
  if (!TryEncodeTime(hora, minuto, segundo, milissegundo, hora_do_dia)) return false;
  // Before 30/12/1899 the day count is negative and the time is added
  // as a positive fraction away from zero, as the day-count convention has it.
  saida = TDateTime(data.valor >= 0 ? data.valor + hora_do_dia.valor
                                    : data.valor - hora_do_dia.valor);
  return true;
}

ConsultaMemoria::ConsultaMemoria(std::vector<std::string> colunas,
                                 std::vector<std::vector<Valor>> linhas)
    : colunas_(std::move(colunas)), linhas_(std::move(linhas)) {}

bool ConsultaMemoria::Eof() const { return atual_ >= linhas_.size(); }

void ConsultaMemoria::Proximo() {
  // The cursor stops one past the last row, so further calls leave Eof true.
  if (atual_ < linhas_.size()) ++atual_;
}

const Valor& ConsultaMemoria::Campo(std::string_view campo) const {
  // Both names are lowered on every call; the loop returns at the first match, which is how the
  // first of two equal column names wins.
  const std::string procurado = MinusculasAscii(campo);
  for (size_t i = 0; i < colunas_.size(); ++i) {
    if (MinusculasAscii(colunas_[i]) == procurado) {
      // The column is resolved before the cursor is checked, so an unknown name raises the name
      // error even past the last row.
      if (Eof()) throw ErroBanco(kErroSemRegistroAtual, std::string(campo));
      // at() throws std::out_of_range when a row has fewer values than there are columns.
      return linhas_[atual_].at(i);
    }
  }
  throw ErroBanco(fmt::format(kErroCampoNaoEncontrado, campo));
}

bool ConsultaMemoria::EhNulo(std::string_view campo) const {
  // An unknown column throws through Campo instead of answering true or false.
  return std::holds_alternative<std::monostate>(Campo(campo));
}
int64_t ConsultaMemoria::ComoInteiro(std::string_view campo) const {
  return ValorComoInteiro(Campo(campo));
}
std::string ConsultaMemoria::ComoTexto(std::string_view campo) const {
  return ValorComoTexto(Campo(campo));
}
double ConsultaMemoria::ComoDouble(std::string_view campo) const {
  return ValorComoDouble(Campo(campo));
}
TDateTime ConsultaMemoria::ComoDataHora(std::string_view campo) const {
  return ValorComoDataHora(Campo(campo));
}

}  // namespace tarvo::storage
