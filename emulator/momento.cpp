/*
 * Converts between the device's YYYYMMDDhhmmss text, a calendar Momento and seconds counted from
 * 1970-01-01, using calendar arithmetic alone with no time zone, and reads the computer's local
 * clock. Le checks text into a Momento. Segundos and DeSegundos map a Momento to and from a day
 * count built on a year that starts in March. Texto, Data and Hora write each field zero-padded
 * through Zeros.
 */
#include "emulator/momento.h"

#include <ctime>

#include "emulator/texto.h"

namespace tarvo::emulator {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DiasDesdeEpoca(int64_t a, int m, int d) {
  // Counting years from March puts February, with its leap day, at the end of the year; e.g.
  // 1970-01-01 gives a=1969, era 4, year-of-era 369, day-of-year 306, day-of-era 135080, and
  // 4*146097+135080-719468 = 0.
  a -= m <= 2;
  const int64_t era = (a >= 0 ? a : a - 399) / 400;
  const int64_t ano_da_era = a - era * 400;
  const int64_t dia_do_ano = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t dia_da_era = ano_da_era * 365 + ano_da_era / 4 - ano_da_era / 100 + dia_do_ano;
  return era * 146097 + dia_da_era - 719468;
}

int DiasNoMes(int ano, int mes) {
  static const int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
  return mes == 2 && bissexto ? 29 : kDias[mes - 1];
}

}  // namespace

std::optional<Momento> Momento::Le(std::string_view texto) {
  // Length and digit checks come first, so the stoi calls below never see a sign or non-digit and
  // no field can be negative.
  if (texto.size() != 14 || !SoDigitos(texto)) return std::nullopt;
  auto parte = [&](size_t inicio, size_t tamanho) {
    return std::stoi(std::string(texto.substr(inicio, tamanho)));
  };
  Momento m{parte(0, 4), parte(4, 2), parte(6, 2), parte(8, 2), parte(10, 2), parte(12, 2)};
  // The day is checked against the month length, so 20240229 passes while 20230229 and 20240230
  // are refused.
  if (m.ano < 1900 || m.mes < 1 || m.mes > 12 || m.dia < 1 || m.dia > DiasNoMes(m.ano, m.mes) ||
      m.hora > 23 || m.minuto > 59 || m.segundo > 59) {
    return std::nullopt;
  }
  return m;
}

Momento Momento::DeSegundos(int64_t segundos) {
  int64_t dias = segundos / 86400;
  int64_t resto = segundos % 86400;
  // Division truncates toward zero, so a negative count moves down one day: -1 second gives day -1
  // with 86399 seconds left, written as 1969-12-31 23:59:59.
  if (resto < 0) {
    resto += 86400;
    --dias;
  }
  // Inverse of DiasDesdeEpoca.
  const int64_t z = dias + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dia_da_era = z - era * 146097;
  const int64_t ano_da_era =
      (dia_da_era - dia_da_era / 1460 + dia_da_era / 36524 - dia_da_era / 146096) / 365;
  const int64_t dia_do_ano = dia_da_era - (365 * ano_da_era + ano_da_era / 4 - ano_da_era / 100);
  const int64_t mp = (5 * dia_do_ano + 2) / 153;
  const int dia = static_cast<int>(dia_do_ano - (153 * mp + 2) / 5 + 1);
  const int mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int ano = static_cast<int>(ano_da_era + era * 400 + (mes <= 2));
  return Momento{ano, mes, dia, static_cast<int>(resto / 3600), static_cast<int>(resto / 60 % 60),
                 static_cast<int>(resto % 60)};
}

int64_t Momento::Segundos() const {
  return DiasDesdeEpoca(ano, mes, dia) * 86400 + hora * 3600 + minuto * 60 + segundo;
}

std::string Momento::Texto() const { return Data() + Hora(); }

std::string Momento::Data() const { return Zeros(ano, 4) + Zeros(mes, 2) + Zeros(dia, 2); }

std::string Momento::Hora() const { return Zeros(hora, 2) + Zeros(minuto, 2) + Zeros(segundo, 2); }

Momento AgoraLocal() {
  const std::time_t agora = std::time(nullptr);
  // Called under the device lock only, so the shared buffer of localtime is safe.
  const std::tm* local = std::localtime(&agora);
  return Momento{local->tm_year + 1900, local->tm_mon + 1, local->tm_mday,
                 local->tm_hour,        local->tm_min,     local->tm_sec};
}

}  // namespace tarvo::emulator
