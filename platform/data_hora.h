// The service's date-time: a local date and time counted in days since
// 30 December 1899, with the time of day as the fraction. The value 0 stands
// for an empty date. Stored documents, SQL literals and the log all format
// from this one type.
#ifndef TARVO_PLATFORM_DATA_HORA_H_
#define TARVO_PLATFORM_DATA_HORA_H_

#include <compare>
#include <string>
#include <string_view>

namespace tarvo {

struct TDateTime {
  double valor = 0;

  constexpr TDateTime() = default;
  constexpr explicit TDateTime(double v) : valor(v) {}
  bool Vazia() const { return valor == 0; }
  auto operator<=>(const TDateTime&) const = default;
};

// The parts of a date-time; milissegundo is rounded to the nearest.
struct PartesDataHora {
  int ano = 1899, mes = 12, dia = 30;
  int hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
  bool operator==(const PartesDataHora&) const = default;
};

// True when the date exists in the Gregorian calendar (years 1 to 9999).
bool DataValida(int ano, int mes, int dia);
// True when the time of day exists (0-23, 0-59, 0-59, 0-999).
bool HoraValida(int hora, int minuto, int segundo, int milissegundo = 0);

// Encoders; throw tarvo::Erro with a message naming the bad value.
TDateTime EncodeDate(int ano, int mes, int dia);
TDateTime EncodeTime(int hora, int minuto, int segundo, int milissegundo = 0);
TDateTime EncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo,
                         int milissegundo = 0);
// Non-throwing encoders: false (and `saida` untouched) for an impossible value.
bool TryEncodeDate(int ano, int mes, int dia, TDateTime& saida);
bool TryEncodeTime(int hora, int minuto, int segundo, int milissegundo, TDateTime& saida);

PartesDataHora DecodeDateTime(TDateTime data);
// The date part alone (time 00:00:00) and the time part alone (day 0).
TDateTime DateOf(TDateTime data);
TDateTime TimeOf(TDateTime data);

// Portuguese three-letter month abbreviation, upper case: JAN FEV MAR ABR MAI
// JUN JUL AGO SET OUT NOV DEZ. `mes` is 1 to 12.
std::string_view AbreviaturaMes(int mes);

// Formats like the classic date-time picture strings, letters in any case:
//   yyyy yy    year (four digits / last two)
//   mmm        month abbreviation (AbreviaturaMes)
//   mm m       month, or minutes when it follows an hour field
//   dd d       day
//   hh h       hour (24-hour clock)
//   nn n       minutes
//   ss s       seconds
//   zzz z      milliseconds
//   "..." '...'  literal text
// Every other character is copied. Example: "dd/mm/yy hh:nn:ss".
std::string FormatDateTime(std::string_view formato, TDateTime data);

}  // namespace tarvo

#endif  // TARVO_PLATFORM_DATA_HORA_H_
