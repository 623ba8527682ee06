/*
 * Converts calendar dates and times of day to and from TDateTime, and formats it from picture
 * strings. Encoding checks the parts, turns the date into days through DiasCivis shifted by
 * kEpoca, and turns the time into a fraction of kMsPorDia. Decoding reverses this through
 * CivilDeDias. The throwing encoders wrap the Try ones, and FormatDateTime decodes once and then
 * walks the format from left to right.
 */
#include "platform/data_hora.h"

#include <cctype>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "platform/erro.h"

namespace tarvo {
namespace {

// A time is stored as milliseconds divided by this, so 12:00 is 43200000 / 86400000 = 0.5.
constexpr int64_t kMsPorDia = 86400000;
// 30/12/1899 counted in days since 01/01/1970.
constexpr int64_t kEpoca = -25569;  // 1899-12-30 relative to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DiasCivis(int64_t y, unsigned m, unsigned d) {
  // Counts years from March so the leap day falls at the end of the year; January and February go
  // with the previous year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DiasCivis: turns days since 1970-01-01 back into year, month and day, using the
// same March-based year.
void CivilDeDias(int64_t z, int& ano, int& mes, int& dia) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  ano = static_cast<int>(y + (mes <= 2));
}

bool Bissexto(int ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

}  // namespace

bool DataValida(int ano, int mes, int dia) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (ano < 1 || ano > 9999 || mes < 1 || mes > 12 || dia < 1) return false;
  const int limite = kDias[mes - 1] + (mes == 2 && Bissexto(ano) ? 1 : 0);
  return dia <= limite;
}

bool HoraValida(int hora, int minuto, int segundo, int milissegundo) {
  return hora >= 0 && hora < 24 && minuto >= 0 && minuto < 60 && segundo >= 0 && segundo < 60 &&
         milissegundo >= 0 && milissegundo < 1000;
}

bool TryEncodeDate(int ano, int mes, int dia, TDateTime& saida) {
  if (!DataValida(ano, mes, dia)) return false;
  // Example: 1970-01-01 gives DiasCivis 0, so the value is 0 - (-25569) = 25569; 1899-12-30 gives
  // 0, the empty date.
  saida = TDateTime(static_cast<double>(DiasCivis(ano, mes, dia) - kEpoca));
  return true;
}

bool TryEncodeTime(int hora, int minuto, int segundo, int milissegundo, TDateTime& saida) {
  if (!HoraValida(hora, minuto, segundo, milissegundo)) return false;
  // 60LL makes the arithmetic 64-bit; 23:59:59.999 is 86399999 ms, so the fraction stays below 1.
  const int64_t ms = ((hora * 60LL + minuto) * 60 + segundo) * 1000 + milissegundo;
  saida = TDateTime(static_cast<double>(ms) / kMsPorDia);
  return true;
}

TDateTime EncodeDate(int ano, int mes, int dia) {
  TDateTime r;
  if (!TryEncodeDate(ano, mes, dia, r))
    throw Erro(fmt::format("Data inválida: {:04}-{:02}-{:02}", ano, mes, dia));
  return r;
}

TDateTime EncodeTime(int hora, int minuto, int segundo, int milissegundo) {
  TDateTime r;
  if (!TryEncodeTime(hora, minuto, segundo, milissegundo, r))
    throw Erro(fmt::format("Hora inválida: {:02}:{:02}:{:02}.{:03}", hora, minuto, segundo,
                           milissegundo));
  return r;
}

TDateTime EncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo,
                         int milissegundo) {
  const TDateTime d = EncodeDate(ano, mes, dia);
  const TDateTime t = EncodeTime(hora, minuto, segundo, milissegundo);
  // Before the epoch the time is subtracted, so 1899-12-29 (-1) at 06:00 (0.25) becomes -1.25,
  // which DecodeDateTime reads back the same way.
  return TDateTime(d.valor >= 0 ? d.valor + t.valor : d.valor - t.valor);
}

PartesDataHora DecodeDateTime(TDateTime data) {
  // The day is the integral part; the time is the fraction's magnitude, so
  // that -1.25 is 29/12/1899 06:00, as the stored values have always meant.
  double dias = std::trunc(data.valor);
  // Rounding can reach a whole day: 0.9999999999 of a day rounds to 86400000, which carries into
  // the next day away from zero as 00:00:00.000.
  int64_t ms = std::llround(std::fabs(data.valor - dias) * kMsPorDia);
  if (ms >= kMsPorDia) {
    ms -= kMsPorDia;
    dias += data.valor < 0 ? -1 : 1;
  }
  PartesDataHora p;
  CivilDeDias(static_cast<int64_t>(dias) + kEpoca, p.ano, p.mes, p.dia);
  p.milissegundo = static_cast<int>(ms % 1000);
  ms /= 1000;
  p.segundo = static_cast<int>(ms % 60);
  ms /= 60;
  p.minuto = static_cast<int>(ms % 60);
  p.hora = static_cast<int>(ms / 60);
  return p;
}

// trunc rounds toward zero, so -1.25 gives -1 (29/12/1899), and TimeOf gives 0.25.
TDateTime DateOf(TDateTime data) { return TDateTime(std::trunc(data.valor)); }

TDateTime TimeOf(TDateTime data) {
  return TDateTime(std::fabs(data.valor - std::trunc(data.valor)));
}

std::string_view AbreviaturaMes(int mes) {
  static constexpr std::string_view kMeses[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                                "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
  if (mes < 1 || mes > 12) return {};
  return kMeses[mes - 1];
}

std::string FormatDateTime(std::string_view formato, TDateTime data) {
  const PartesDataHora p = DecodeDateTime(data);
  std::string saida;
  // An hour field sets this and any other field clears it, while literals and copied characters
  // leave it alone. So in "hh:mm" the mm is minutes, but in "hh dd mm" it is the month.
  bool depois_de_hora = false;
  size_t i = 0;
  // Length of the run of `letra` from i, ignoring case; it is at least 1, because formato[i]
  // already matched.
  auto conta = [&](char letra) {
    size_t n = 0;
    while (i + n < formato.size() &&
           std::tolower(static_cast<unsigned char>(formato[i + n])) == letra)
      ++n;
    return n;
  };
  auto numero = [&](int valor, size_t n, size_t largura) {
    // Pads to largura only when the run is that long: "d" on day 5 gives "5", and "dd" gives "05".
    saida += n >= largura ? fmt::format("{:0{}}", valor, largura) : fmt::format("{}", valor);
  };
  while (i < formato.size()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(formato[i])));
    size_t n = 0;
    switch (c) {
      case 'y':
        n = conta('y');
        // One or two y give the last two digits; any longer run is used up whole and gives four
        // digits.
        if (n <= 2)
          saida += fmt::format("{:02}", p.ano % 100);
        else
          saida += fmt::format("{:04}", p.ano);
        depois_de_hora = false;
        break;
      case 'm':
        n = conta('m');
        if (depois_de_hora && n <= 2) {
          numero(p.minuto, n, 2);
        } else if (n >= 3) {
          saida += AbreviaturaMes(p.mes);
          // Only three letters are used up, so "mmmm" gives the abbreviation followed by a
          // one-letter month.
          n = 3;
        } else {
          numero(p.mes, n, 2);
        }
        depois_de_hora = false;
        break;
      case 'd':
        // Runs longer than two are split: "ddd" becomes "dd" then "d", which gives "055" on day 5.
        n = std::min<size_t>(conta('d'), 2);
        numero(p.dia, n, 2);
        depois_de_hora = false;
        break;
      case 'h':
        n = std::min<size_t>(conta('h'), 2);
        numero(p.hora, n, 2);
        depois_de_hora = true;
        break;
      case 'n':
        n = std::min<size_t>(conta('n'), 2);
        numero(p.minuto, n, 2);
        depois_de_hora = false;
        break;
      case 's':
        n = std::min<size_t>(conta('s'), 2);
        numero(p.segundo, n, 2);
        depois_de_hora = false;
        break;
      case 'z':
        n = conta('z');
        if (n >= 3) {
          saida += fmt::format("{:03}", p.milissegundo);
          n = 3;
        } else {
          saida += fmt::format("{}", p.milissegundo);
        }
        depois_de_hora = false;
        break;
      case '"':
      case '\'': {
        // The closing quote must be the same character as the opening one; without it, the rest of
        // the format is copied as text.
        const size_t fim = formato.find(formato[i], i + 1);
        const size_t ate = fim == std::string_view::npos ? formato.size() : fim;
        saida.append(formato.substr(i + 1, ate - i - 1));
        n = ate - i + (fim == std::string_view::npos ? 0 : 1);
        break;
      }
      default:
        saida += formato[i];
        n = 1;
        break;
    }
    i += n;
  }
  return saida;
}

}  // namespace tarvo
