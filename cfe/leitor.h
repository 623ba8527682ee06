// TLeitor: the reading component shared by the document readers. It builds
// no tree: it finds groups and fields by searching the text for their tags
// (field names without regard to case, first occurrence inside the current
// group) and converts field contents to typed values. The XML must be well
// formed for the searches to succeed, but nothing is validated.
//
// Text is UTF-8. Every search is bounded by the text of the current group,
// so reading a group costs time in proportion to that group, not to the whole
// document. Not thread-safe; one reader reads one document.
#ifndef TARVO_CFE_LEITOR_H_
#define TARVO_CFE_LEITOR_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cfe/conversao.h"
#include "cfe/moeda.h"
#include "platform/data_hora.h"

namespace tarvo::cfe {

// A field's content converted by its kind: text for tcStr and tcEsp, an
// integer for tcInt and tcInt64, a date-time for the date and time kinds, a
// double for the decimal kinds. Each accessor answers the value in its own
// type (an integer as a double, a date as its day count, and so on).
class TCampoLido {
 public:
  enum class Tipo { kTexto, kInteiro, kReal, kDataHora };

  static TCampoLido Texto(std::string texto);
  static TCampoLido Inteiro(int64_t valor);
  static TCampoLido Real(double valor);
  static TCampoLido DataHora(TDateTime valor);

  Tipo tipo() const { return tipo_; }
  // The text (for numbers, their decimal text).
  std::string AsString() const;
  // The integer (a real is truncated, a text converted or 0).
  int64_t AsInt64() const;
  int AsInteger() const { return static_cast<int>(AsInt64()); }
  double AsFloat() const;
  // The value rounded to the nearest ten-thousandth.
  Currency AsCurrency() const { return Currency::FromDouble(AsFloat()); }
  TDateTime AsDateTime() const { return TDateTime(AsFloat()); }

 private:
  Tipo tipo_ = Tipo::kTexto;
  std::string texto_;
  int64_t inteiro_ = 0;
  double real_ = 0;
};

class TLeitor {
 public:
  static constexpr int kNiveis = 11;  // level texts 0 (the document) to 10

  // The whole document text; level 0 is set from it by every rExtrai.
  const std::string& Arquivo() const { return arquivo_; }
  void SetArquivo(std::string arquivo) { arquivo_ = std::move(arquivo); }

  // The current group: the text rCampo and rAtributo search.
  const std::string& Grupo() const { return grupo_; }
  void SetGrupo(std::string grupo) { grupo_ = std::move(grupo); }

  // Decimal fields hold digits only, with implied decimals (2 for tcDe2 ...).
  bool FloatIsIntString = false;

  // Finds the `item`-th group whose start tag is TagInicio (text between "<"
  // and the end of the name or attributes) inside the text of level
  // nivel - 1, ending at the first end tag TagFim (TagInicio when empty)
  // after it; makes it the text of level `nivel` and the current Grupo and
  // returns it, tags included. Not found: returns "" and empties Grupo,
  // leaving the level text as it was. `nivel` must be 1 to 10.
  std::string rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "",
                      int item = 1);

  // The content of field TAG in Grupo (first occurrence, name compared
  // without regard to case, trimmed), converted by Tipo. With TAGparada the
  // field counts only when it occurs before that tag. Throws tarvo::Erro for
  // an impossible date or time, a date or time with non-numeric parts, and a
  // kind that cannot be read (kErroConteudoInvalido).
  TCampoLido rCampo(TfiscTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");

  // The CNPJ field of Grupo, or the CPF field when the CNPJ is blank.
  std::string rCampoCNPJCPF(std::string_view TAGparada = "");

  // The decoded value of attribute Atributo found in Grupo (searched again
  // from the text Tag on, when Tag occurs and the first match lies before
  // it); "" when absent, unquoted or empty.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = "");

  // 1-based position of the last occurrence of SubStr in S; 0 when none.
  static int PosLast(std::string_view SubStr, std::string_view S);

  // The level text `nivel` (0 to 10); level 0 is the document.
  const std::string& Nivel(int nivel) const {
    return nivel == 0 ? arquivo_ : niveis_.at(static_cast<std::size_t>(nivel));
  }

 private:
  std::string arquivo_;
  std::string grupo_;
  std::array<std::string, kNiveis> niveis_;  // index 0 unused: level 0 is arquivo_
};

// Error texts of the reader. kErroConteudoInvalido is followed by the tag
// name, then kErroConteudoInvalidoFim and the content.
inline constexpr std::string_view kErroConteudoInvalido = "Tag <";
inline constexpr std::string_view kErroConteudoInvalidoFim = "> com conteúdo inválido. ";
// Formats with the text that is not an integer.
inline constexpr std::string_view kErroInteiroInvalido = "'{}' não é um valor inteiro válido";
// Formats with the tag name and the content.
inline constexpr std::string_view kErroDataHoraInvalida = "Tag <{}> com data ou hora inválida: '{}'";

// XML text decoding as the reader applies it to tcStr fields and attribute
// values: a CDATA section loses its first "<![CDATA[" and "]]>"; otherwise
// the five named references are replaced ("&amp;" first) and then the
// hexadecimal character references.
std::string DecodificaTextoXml(std::string_view texto);

// `texto` without leading and trailing blanks and control characters.
std::string_view Apara(std::string_view texto);

// A decimal text with "." or "," as separator (the last one counts; earlier
// ones are thousands marks): 0 when empty or not a number.
double TextoParaDouble(std::string_view texto);

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_LEITOR_H_
