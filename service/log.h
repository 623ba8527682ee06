// The service log: one text file per day in one folder per month below the
// program folder ("LOG/DEZ2026/TarvoSat261209.log"), one line per entry
// ("09/12/26 14:05:31 - text" + CR LF) in Windows-1252 bytes. Writing never
// fails visibly and never interrupts the caller: a line that cannot be
// written is dropped. Each entry opens, appends and closes the file; not
// thread-safe (the service writes from its one working thread).
#ifndef TARVO_SERVICE_LOG_H_
#define TARVO_SERVICE_LOG_H_

#include <ostream>
#include <string>
#include <string_view>

#include "platform/data_hora.h"
#include "platform/relogio.h"

namespace tarvo::service {

class LogServico {
 public:
  // `relogio` must outlive the log. `pasta_programa` is the folder that
  // holds "LOG" (the executable's folder, or the --home folder).
  LogServico(const Relogio& relogio, std::string pasta_programa);
  LogServico(const LogServico&) = delete;
  LogServico& operator=(const LogServico&) = delete;

  // Writes one entry to today's file. Text that holds line breaks of its own
  // is written as it is, so one entry may span several lines. Never throws.
  void GravaLog(std::string_view texto) noexcept;

  // Also writes every entry, as UTF-8 text without the date and time and
  // with its line breaks as "\n", to `espelho` (nullptr: no copy). The
  // stream must outlive the log.
  void EspelhaEm(std::ostream* espelho) { espelho_ = espelho; }

  // The program folder, with its trailing separator.
  const std::string& pasta_programa() const { return pasta_programa_; }
  // Today's log file (which may not exist yet).
  std::string ArquivoDoDia() const;

 private:
  const Relogio& relogio_;
  std::string pasta_programa_;
  std::ostream* espelho_ = nullptr;
};

// Where the service log is copied for the system's journal: standard error
// when systemd started the process with its output going to the journal
// (JOURNAL_STREAM set), so "journalctl -u tarvosat" shows every line;
// otherwise nullptr.
std::ostream* EspelhoDoJournal();

// The month folder's name: the Portuguese month abbreviation and the year,
// upper case ("DEZ2026").
std::string NomePastaMes(TDateTime data);

// `base` + the month folder's name + separator; creates that folder with any
// missing parent. Never throws.
std::string PastaLogMensal(std::string_view base, TDateTime data);

// One log line: "dd/mm/yy hh:nn:ss - " + texto + CR LF, in Windows-1252.
std::string LinhaLog(TDateTime data, std::string_view texto);

// Appends one log line to `arquivo`, which is used as a complete path when it
// holds a folder separator and is otherwise placed in the default folder:
// pasta_programa + (subpasta or "LOG") + the date as "YYYYMMM" (2026DEZ).
// Both default folders are created when missing, even when `arquivo` is a
// complete path. Never throws; a line that cannot be written is lost.
void GravaArquivoLog(std::string_view pasta_programa, std::string_view arquivo,
                     std::string_view texto, TDateTime data,
                     std::string_view subpasta = {}) noexcept;

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_LOG_H_
