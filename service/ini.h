// A read-only INI file read the Windows way on every platform: section and
// key names compare without regard to case, the first section of a name and
// the first of a repeated key win, a value is the rest of its line after "="
// with surrounding blanks trimmed (and one pair of enclosing quotes, double
// or single, removed), lines starting with ";" are comments. Immutable after
// construction; safe to read from any thread.
#ifndef TARVO_SERVICE_INI_H_
#define TARVO_SERVICE_INI_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo::service {

class ArquivoIni {
 public:
  // An empty file: every lookup gives its default.
  ArquivoIni() = default;

  // Parses the file's bytes. UTF-8 (with or without BOM) is taken as it is;
  // anything else is read as Windows-1252. Never throws on content.
  static ArquivoIni DoTexto(std::string_view bytes);
  // Reads and parses `arquivo`. Throws tarvo::Erro naming the file when it
  // cannot be read.
  static ArquivoIni DoArquivo(std::string_view arquivo);

  // The value of `chave` in `secao` (UTF-8), or nullopt when absent.
  std::optional<std::string> Valor(std::string_view secao, std::string_view chave) const;
  // The value, or `padrao` when absent.
  std::string LeTexto(std::string_view secao, std::string_view chave,
                      std::string_view padrao) const;

 private:
  // Section and key names upper-cased (ASCII and Latin-1).
  std::map<std::string, std::map<std::string, std::string>> secoes_;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_INI_H_
