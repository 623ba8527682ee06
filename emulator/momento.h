// A calendar date and time of the emulated device, as the device writes it
// (YYYYMMDDhhmmss), and the device clock.
#ifndef TARVO_EMULATOR_MOMENTO_H_
#define TARVO_EMULATOR_MOMENTO_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::emulator {

struct Momento {
  int ano = 0;
  int mes = 0;
  int dia = 0;
  int hora = 0;
  int minuto = 0;
  int segundo = 0;

  // Reads YYYYMMDDhhmmss; nothing when the text is not a valid date-time.
  static std::optional<Momento> Le(std::string_view texto);
  // The moment `segundos` after 1970-01-01 00:00:00 (calendar arithmetic only).
  static Momento DeSegundos(int64_t segundos);

  // Seconds since 1970-01-01 00:00:00 of this calendar moment.
  int64_t Segundos() const;
  std::string Texto() const;  // YYYYMMDDhhmmss
  std::string Data() const;   // YYYYMMDD
  std::string Hora() const;   // hhmmss

  bool operator==(const Momento&) const = default;
};

// The device clock: gives the current local date and time.
using Relogio = std::function<Momento()>;

// The local date and time of the computer.
Momento AgoraLocal();

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_MOMENTO_H_
