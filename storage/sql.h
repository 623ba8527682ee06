// SQL literal forms of the service's values. Every statement the service
// builds as text takes its literals from here, so numbers and dates read the
// same on every machine whatever its regional settings. None of these fail.
#ifndef TARVO_STORAGE_SQL_H_
#define TARVO_STORAGE_SQL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/data_hora.h"

namespace tarvo::storage {

// The text with every apostrophe and every comma removed (an empty result
// becomes one space), between apostrophes: "O'Neil, Ltd" -> 'ONeil Ltd'.
// NUL characters are dropped too: a statement is sent as a NUL-terminated
// text, which one would cut short.
std::string StrSQL(std::string_view texto);

// The text between apostrophes with embedded apostrophes doubled, unchanged
// otherwise apart from NUL characters, which are dropped: "d'Água" ->
// 'd''Água'.
std::string AspasSQL(std::string_view texto);

// Decimal digits with a leading minus when negative.
std::string IntSQL(int64_t valor);

// The shortest general form with up to 15 significant digits and "." as the
// decimal point: 25.9, 30, -4.1, 1E20. Exponent form only when the integer
// part would need more than 15 digits or the magnitude is below 0.00001.
// A value that is not a finite number gives Null.
std::string FloatSQL(double valor);

// 'dd/mm/yyyy'; the unquoted word Null for 0 or a negative value.
std::string DataSQL(TDateTime data);
// 'hh:mm:ss' of the time part (24-hour clock).
std::string HoraSQL(TDateTime data);
// 'dd/mm/yyyy hh:mm:ss'.
std::string DataHoraSQL(TDateTime data);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_SQL_H_
