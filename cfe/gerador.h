// TGerador: the XML generator shared by every document writer (the CF-e
// writer, the cancellation writer and the signature block). It appends groups
// and typed fields to a text, formats numbers, dates and codes, escapes text,
// leaves out empty optional fields and collects validation alerts. It never
// refuses a value: every problem only becomes an alert.
//
// Text is UTF-8 inside; escaped field contents are limited to what the
// Windows-1252 code page can hold. Not thread-safe; one generator writes one
// document at a time.
#ifndef TARVO_CFE_GERADOR_H_
#define TARVO_CFE_GERADOR_H_

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cfe/conversao.h"
#include "platform/data_hora.h"

namespace tarvo::cfe {

// The value handed to wCampo: text, an integer, a binary floating-point
// number, an exact decimal (units and a count of decimal places), a
// date-time or a Boolean. wCampo converts it by the field's kind.
class ValorCampo {
 public:
  ValorCampo(const char* texto) : tipo_(Tipo::kTexto), texto_(texto) {}
  ValorCampo(std::string_view texto) : tipo_(Tipo::kTexto), texto_(texto) {}
  ValorCampo(const std::string& texto) : tipo_(Tipo::kTexto), texto_(texto) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  ValorCampo(T inteiro) : tipo_(Tipo::kInteiro), inteiro_(static_cast<int64_t>(inteiro)) {}
  ValorCampo(double real) : tipo_(Tipo::kReal), real_(real) {}
  ValorCampo(bool logico) : tipo_(Tipo::kLogico), inteiro_(logico ? 1 : 0) {}
  ValorCampo(TDateTime data) : tipo_(Tipo::kDataHora), real_(data.valor) {}

  // An exact decimal: `unidades` / 10^`casas` (a currency value of four
  // decimal places is Decimal(valor_em_decimos_de_milesimo, 4)).
  static ValorCampo Decimal(int64_t unidades, int casas);

  enum class Tipo { kTexto, kInteiro, kReal, kDecimal, kDataHora, kLogico };
  Tipo tipo() const { return tipo_; }
  const std::string& texto() const { return texto_; }
  int64_t inteiro() const { return inteiro_; }
  double real() const { return real_; }
  int casas() const { return casas_; }

 private:
  ValorCampo(Tipo tipo) : tipo_(tipo) {}

  Tipo tipo_;
  std::string texto_;
  int64_t inteiro_ = 0;
  double real_ = 0;
  int casas_ = 0;
};

// Options of the generator, with their initial values.
struct TGeradorOpcoes {
  std::string DecimalChar = ".";
  bool SomenteValidar = false;  // collect alerts only, write nothing
  bool IdentarXML = false;
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  int NivelIdentacao = 0;  // current indentation level
  int TamanhoIdentacao = 3;
  bool SuprimirDecimais = false;
  bool TagVaziaNoFormatoResumido = true;
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha;  // replaces line breaks inside texts
};

class TGerador {
 public:
  // `grupos_fora_do_caminho` and `grupos_que_recuam` are lists of group-text
  // beginnings separated and enclosed by "|" ("|obsFisco|infCFe versao|"):
  // groups left out of the tag path used in alerts, and groups that lower
  // the indentation one more level.
  explicit TGerador(std::string grupos_fora_do_caminho = {}, std::string grupos_que_recuam = {});

  // Opens a group when TAG does not start with "/", closes one when it does.
  // TAG is the whole text between "<" and ">" (attributes included; a final
  // "/" makes a self-closing element); it is written as given, unescaped.
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);

  // Writes one field: formats `valor` by `Tipo`, collects alerts for missing
  // or out-of-range values and writes the element unless it is empty and
  // optional (`ocorrencias` 0). A negative `ocorrencias` does nothing.
  void wCampo(TfiscTipoCampo Tipo, std::string_view ID, std::string_view TAG, int min, int max,
              int ocorrencias, const ValorCampo& valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");

  // Writes a CNPJ (none, or more than 11 digits) or a CPF (1 to 11 digits)
  // from the digits of `CNPJCPF`, zero-filled, with check-digit alerts.
  void wCampoCNPJCPF(std::string_view ID1, std::string_view ID2, std::string_view CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);

  // Records an alert in the alert format; nothing when `Alerta` is blank.
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);

  // Escapes a text for XML content as fields do (accents, code page, entity
  // references, blanks, line breaks, trimming), under the current options.
  std::string ParseTextoXML(std::string_view texto) const;

  const std::string& ArquivoFormatoXML() const { return xml_; }
  void SetArquivoFormatoXML(std::string texto) { xml_ = std::move(texto); }
  // Appends text as it is (an already generated block).
  void Acrescenta(std::string_view texto) { xml_ += texto; }

  const std::vector<std::string>& ListaDeAlertas() const { return alertas_; }
  void LimpaAlertas() { alertas_.clear(); }

  const std::string& IDNivel() const { return id_nivel_; }
  const std::string& CaminhoTags() const { return caminho_; }

  TGeradorOpcoes& Opcoes() { return opcoes_; }
  const TGeradorOpcoes& Opcoes() const { return opcoes_; }

  const std::string& Prefixo() const { return prefixo_; }
  void SetPrefixo(std::string prefixo) { prefixo_ = std::move(prefixo); }

 private:
  void Identa();
  void QuebraLinhaIdentada();

  std::string xml_;
  std::vector<std::string> alertas_;
  std::string caminho_;
  std::string id_nivel_;
  TGeradorOpcoes opcoes_;
  std::string prefixo_;
  std::string grupos_fora_do_caminho_;
  std::string grupos_que_recuam_;
};

// Texts of the generator's alerts.
inline constexpr std::string_view kAlertaNenhumValor = "Nenhum valor informado";
inline constexpr std::string_view kAlertaTamanhoMenor = "Tamanho menor que o mínimo permitido";
inline constexpr std::string_view kAlertaTamanhoMaior = "Tamanho maior que o máximo permitido";
inline constexpr std::string_view kAlertaConteudoInvalido = "Conteúdo inválido";
inline constexpr std::string_view kAlertaOcorrenciasMaior =
    "Número de ocorrências maior que o máximo permitido - Máximo ";

// Street number as written with the zero-filling rule: a trimmed all-digit
// number of one digit gets "00" in front, of two digits "0".
std::string AjustaNumeroEndereco(std::string_view nro);

// Check-digit and code-list validations used for alerts.
bool CnpjValido(std::string_view digitos);
bool CpfValido(std::string_view digitos);
bool CodigoUfValido(int64_t cUF);
bool SiglaUfValida(std::string_view uf);
bool CodigoMunicipioValido(int64_t cMun);
bool CodigoServicoValido(std::string_view cListServ);

// Decimal text of a value with `casas` decimals, halves rounded away from
// zero, no thousands separator, "." as separator.
std::string FormataDecimal(const ValorCampo& valor, int casas);

// UTF-8 text limited to what the Windows-1252 code page holds: every other
// character becomes "?".
std::string ApenasAnsi(std::string texto);

// The characters of `texto` that are the digits 0-9.
std::string SoDigitos(std::string_view texto);

// `numero` as six digits: zero-padded, or its first six characters when
// longer.
std::string NumeroSeisDigitos(int64_t numero);

// The declaration every generated document starts with.
inline constexpr std::string_view kDeclaracaoXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A layout version as written in the document element: two decimals, "."
// as separator (0.07 -> "0.07").
std::string FormataVersao(double versao);

// An attribute value made safe inside double quotes: "&", "<", ">" and the
// double quote become entity references; everything else is kept.
std::string EscapaAtributo(std::string_view valor);

// The state registration as the IE field takes it: its digits, padded on
// the right with blanks to 12 characters when shorter (the length alert
// counts the padding; the escaping trims it away again).
std::string TextoIE(std::string_view ie);

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_GERADOR_H_
