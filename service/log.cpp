/*
 * Keeps the service log. LogServico reads its clock once per entry, builds today's path under the
 * program folder and hands the text to GravaArquivoLog, which formats the line with LinhaLog and
 * appends it to the file. When a mirror stream is set, the same text is also written there without
 * the date. Other writers can reuse the free functions by passing their own file and subfolder.
 * Each write step catches every exception, so a failed write never reaches the caller.
 */
#include "service/log.h"

#include <exception>
#include <iostream>

#include "platform/ambiente.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::service {

LogServico::LogServico(const Relogio& relogio, std::string pasta_programa)
    : relogio_(relogio), pasta_programa_(IncluiSeparador(std::move(pasta_programa))) {}

std::string LogServico::ArquivoDoDia() const {
  // Builds the same path as GravaLog, but never creates the month folder.
  const TDateTime agora = relogio_.Agora();
  return IncluiSeparador(pasta_programa_ + "LOG") + NomePastaMes(agora) + kSeparadorPasta +
         "TarvoSat" + FormatDateTime("yymmdd", agora) + ".log";
}

void LogServico::GravaLog(std::string_view texto) noexcept {
  try {
    // One clock reading serves both the folder and the file name, so the folder's month and the
    // file's day come from the same instant.
    const TDateTime agora = relogio_.Agora();
    const std::string pasta = PastaLogMensal(IncluiSeparador(pasta_programa_ + "LOG"), agora);
    const std::string arquivo = pasta + "TarvoSat" + FormatDateTime("yymmdd", agora) + ".log";
    // `arquivo` already holds separators, so GravaArquivoLog appends to it as a complete path.
    GravaArquivoLog(pasta_programa_, arquivo, texto, agora);
  } catch (...) {
    // The log is the last resort: nothing is left to report a failure to.
  }
  // The mirror has its own try, so it still gets the entry when the file write failed.
  if (espelho_ == nullptr) return;
  try {
    std::string linha;
    linha.reserve(texto.size() + 1);
    // CR LF and a lone CR each become one LF, and a lone LF is kept. For example, "a\r\nb\rc"
    // becomes "a\nb\nc\n".
    for (size_t i = 0; i < texto.size(); ++i) {
      if (texto[i] == '\r') {
        linha += '\n';
        if (i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
      } else {
        linha += texto[i];
      }
    }
    linha += '\n';
    espelho_->write(linha.data(), static_cast<std::streamsize>(linha.size()));
    // Flushed after each entry, so the line leaves the stream at once instead of waiting in its
    // buffer.
    espelho_->flush();
  } catch (...) {
    // The log is the last resort: nothing is left to report a failure to.
  }
}

std::ostream* EspelhoDoJournal() {
  return LeVariavelAmbiente("JOURNAL_STREAM") ? &std::cerr : nullptr;
}

std::string NomePastaMes(TDateTime data) { return FormatDateTime("mmmyyyy", data); }

std::string PastaLogMensal(std::string_view base, TDateTime data) {
  const std::string pasta = IncluiSeparador(std::string(base) + NomePastaMes(data));
  if (!PastaExiste(pasta)) CriaPasta(pasta);
  return pasta;
}

std::string LinhaLog(TDateTime data, std::string_view texto) {
  return Utf8ParaAnsi(FormatDateTime("dd/mm/yy hh:nn:ss", data) + " - " + std::string(texto) +
                      "\r\n");
}

void GravaArquivoLog(std::string_view pasta_programa, std::string_view arquivo,
                     std::string_view texto, TDateTime data,
                     std::string_view subpasta) noexcept {
  try {
    std::string pasta = IncluiSeparador(std::string(pasta_programa)) +
                        std::string(subpasta.empty() ? std::string_view("LOG") : subpasta);
    pasta = IncluiSeparador(std::move(pasta));
    if (!PastaExiste(pasta)) CriaPasta(pasta);
    // The month folder sits inside LOG, or inside the given subfolder.
    pasta = IncluiSeparador(pasta + FormatDateTime("yyyymmm", data));
    if (!PastaExiste(pasta)) CriaPasta(pasta);

    // Any '/' or '\\' makes the name a complete path. For example, "x.log" goes to pasta +
    // "x.log", while "/var/x.log" is used as it is.
    const bool completo = arquivo.find_first_of("/\\") != std::string_view::npos;
    const std::string caminho = completo ? std::string(arquivo) : pasta + std::string(arquivo);
    AcrescentaArquivo(caminho, LinhaLog(data, texto));
  } catch (...) {
    // A lost line is the documented outcome of any failure here.
  }
}

}  // namespace tarvo::service
