// TLeitor: the reading component shared by the document readers. It builds
// no tree: it finds groups and fields by searching the text for their tags
// (field names without regard to case, first occurrence inside the current
// group) and converts field contents to typed values. The XML must be well
// formed for the searches to succeed, but nothing is validated.
//
// Text is UTF-8. The document is held once: groups and levels are parts of
// it, never copies, and its tags are indexed in one pass the first time they
// are searched, so finding a group or a field costs time in proportion to
// the logarithm of the document's size, not to the group searched. Not
// thread-safe; one reader reads one document.
#ifndef TARVO_CFE_LEITOR_H_
#define TARVO_CFE_LEITOR_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  std::string AsString() const&;
  std::string AsString() &&;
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

// The tags of one text: for every tag name (compared without regard to
// case), the positions of its start tags and of its end tags, in document
// order. Built in one pass over the text; answers where a tag text first
// occurs inside a part of the text without searching that part again.
// Searches keep where they stopped, as a hint for the next one: not
// thread-safe.
class TIndiceTags {
 public:
  // A tag text to search: "<", a "/" when `fecha`, the name, then the two
  // rests ("<det nItem=" is the name det and the rest " nItem=").
  struct TTag {
    bool fecha = false;
    std::string_view nome;
    std::string_view resto1;
    std::string_view resto2;
    std::size_t size() const { return (fecha ? 2 : 1) + nome.size() + resto1.size() + resto2.size(); }
  };

  // Indexes `texto`; every search then takes the same text, unchanged.
  void Constroi(std::string_view texto);
  bool Construido() const { return construido_; }
  void Limpa();

  // First position in [de, ate) of the text where `agulha` (a tag text
  // beginning with "<", such as "<det nItem=" or "</prod>") occurs whole,
  // letters compared without regard to case when `sem_caixa`; npos when
  // none. The same answer as a plain search of the part.
  std::size_t Procura(std::string_view texto, std::string_view agulha, std::size_t de,
                      std::size_t ate, bool sem_caixa);

  // The start tags (`fecha` false) or end tags of the name `nome` (letters
  // without regard to case): kNenhum when the text has none, kSemIndice
  // when such a name is not indexed (then searches read the text).
  static constexpr int kNenhum = -1;
  static constexpr int kSemIndice = -2;
  int Id(std::string_view nome, bool fecha) const {
    // Readers ask for the same few names over and over, from the same
    // texts: the answer last given for the same characters at the same
    // place is given again.
    if (memo_.empty()) return IdProcurado(nome, fecha);
    const Memo& m = memo_[Vaga(nome, fecha)];
    if (m.ponteiro == nome.data() && m.tamanho == nome.size() && m.fecha == fecha &&
        !nome.empty() && nome.size() <= sizeof(m.copia)) {
      std::size_t i = 0;
      while (i < nome.size() && m.copia[i] == nome[i]) ++i;
      if (i == nome.size()) return m.id;
    }
    return IdProcurado(nome, fecha);
  }
  // The tags of the same name and the other kind as `id` (kNenhum when none).
  int Par(int id);
  // The first "<NAME>" (or "</NAME>") in [de, ate) among the tags of `id`,
  // a name's tags without attributes: as ProcuraId for that tag text,
  // without regard to case, or with the name spelt `exato` when given.
  std::size_t PrimeiroCampo(int id, std::string_view texto, std::size_t de, std::size_t ate,
                            std::string_view exato = {});

  // How many tags of `id` lie in [de, ate).
  std::size_t Conta(int id, std::size_t de, std::size_t ate) const;
  // As Procura for the tag text `tag`, whose name and kind `id` stands for
  // (as Id answers it).
  std::size_t ProcuraId(std::string_view texto, int id, const TTag& tag, std::size_t de,
                        std::size_t ate, bool sem_caixa);

 private:
  struct Entrada {
    std::string nome;      // upper case
    std::string original;  // as first found
    bool fecha = false;
    uint64_t hash = 0;
    int32_t par = kSemIndice;  // not yet looked up
    int32_t seguinte = -1;     // entry of the tag that last followed one of these
    uint32_t inicio = 0;       // positions of the tags: posicoes_[inicio, fim)
    uint32_t fim = 0;
    uint32_t dica = 0;         // where the last search stopped
  };
  int AchaOuCria(const char* nome, std::size_t tamanho, bool fecha, uint64_t hash);
  // Id through the table (and kept in memo_).
  int IdProcurado(std::string_view nome, bool fecha) const;
  std::size_t Vaga(std::string_view nome, bool fecha) const {
    const uint64_t chave = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(nome.data())) +
                            nome.size() * 8191 + (fecha ? 1 : 0)) *
                           0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(chave >> 56) & (memo_.size() - 1);
  }
  // The first of e's positions at or after `de` (e.fim when none).
  std::size_t Posiciona(Entrada& e, std::size_t de);

  // Answers of Id, by the place of the name asked for.
  struct Memo {
    const char* ponteiro = nullptr;
    std::size_t tamanho = 0;
    bool fecha = false;
    int id = kNenhum;
    char copia[16] = {};  // the name, when it fits
  };
  mutable std::vector<Memo> memo_;  // sized by the text, a power of two

  bool construido_ = false;
  bool grande_ = false;       // too big to index: searched plainly
  bool nome_longo_ = false;   // some name was too long to index
  std::vector<Entrada> entradas_;
  std::vector<int32_t> tabela_;     // open addressing into entradas_, -1 when free
  std::vector<uint32_t> posicoes_;  // every tag's position, entry by entry
};

class TLeitor {
 public:
  static constexpr int kNiveis = 11;  // level texts 0 (the document) to 10

  TLeitor() = default;
  TLeitor(TLeitor&&) = default;
  TLeitor& operator=(TLeitor&&) = default;
  TLeitor(const TLeitor&) = delete;
  TLeitor& operator=(const TLeitor&) = delete;

  // The document text as the readers see it: the whole text, or the part
  // LimitaArquivo chose. Valid until the next SetArquivo.
  std::string_view Arquivo() const { return Ver(arquivo_); }
  // Takes a new document; every level text and Grupo become empty.
  void SetArquivo(std::string arquivo);
  // The same for a text the caller holds, unchanged, while it is read.
  void SetArquivoExterno(std::string_view arquivo);
  // Makes `parte`, a part of the current document text (a view taken from
  // Arquivo, Nivel or Grupo), the document text for what follows, without
  // copying it; level 1 groups are then searched inside it. Throws
  // tarvo::Erro when `parte` does not lie inside the document text.
  void LimitaArquivo(std::string_view parte);
  // Makes the whole document text the document text again.
  void LiberaArquivo();

  // The current group: the text rCampo and rAtributo search.
  std::string_view Grupo() const { return Ver(grupo_); }
  // A group text of its own, apart from the document.
  void SetGrupo(std::string grupo);
  // The level text `nivel` (0: the document) becomes the current group.
  void SetGrupoNivel(int nivel);

  // Decimal fields hold digits only, with implied decimals (2 for tcDe2 ...).
  bool FloatIsIntString = false;

  // Finds the `item`-th group whose start tag is TagInicio (text between "<"
  // and the end of the name or attributes) inside the text of level
  // nivel - 1, ending at the first end tag TagFim (TagInicio when empty)
  // after it; makes it the text of level `nivel` and the current Grupo and
  // returns it, tags included, as a view into the document. Not found:
  // returns "" and empties Grupo, leaving the level text as it was. `nivel`
  // must be 1 to 10.
  std::string_view rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = "",
                           int item = 1);

  // Where a walk over repeated groups stands: the part of the enclosing
  // level text that the next group is searched in. Starts at the level's
  // beginning.
  struct TPercurso {
    bool iniciado = false;
    std::size_t inicio = 0;
  };
  // The next group of a walk: on its n-th call with the same `percurso`
  // answers what rExtrai(nivel, TagInicio, TagFim, n) answers, while the
  // text of level nivel - 1 stays the same, but each call starts where the
  // last one ended, so walking n groups costs time in proportion to n.
  std::string_view rExtraiProximo(int nivel, std::string_view TagInicio, TPercurso& percurso,
                                  std::string_view TagFim = "");

  // The content of field TAG in Grupo (first occurrence, name compared
  // without regard to case, trimmed), converted by Tipo. With TAGparada the
  // field counts only when it occurs before that tag. Throws tarvo::Erro for
  // an impossible date or time, a date or time with non-numeric parts, and a
  // kind that cannot be read (kErroConteudoInvalido).
  TCampoLido rCampo(TfiscTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");

  // A decimal field (tcDe2 ... tcDe10) as a currency amount, rounded exactly
  // to the nearest ten-thousandth. An empty or unreadable content gives 0;
  // so does a number outside the currency range, which also adds an alert
  // (kAlertaMoedaForaDaFaixa) to Alertas.
  Currency rCampoMoeda(TfiscTipoCampo Tipo, std::string_view TAG, std::string_view TAGparada = "");

  // The CNPJ field of Grupo, or the CPF field when the CNPJ is blank.
  std::string rCampoCNPJCPF(std::string_view TAGparada = "");

  // The decoded value of attribute Atributo found in Grupo (searched again
  // from the text Tag on, when Tag occurs and the first match lies before
  // it); "" when absent, unquoted or empty.
  std::string rAtributo(std::string_view Atributo, std::string_view Tag = "");

  // First position of the tag text `tag` (beginning with "<", compared
  // with case) in Arquivo at or after `de`; npos when absent.
  std::size_t PosTag(std::string_view tag, std::size_t de = 0);

  // How many start tags of the name `nome` (attributes or not, letters
  // without regard to case) Arquivo holds.
  std::size_t ContaInicios(std::string_view nome);

  // 1-based position of the last occurrence of SubStr in S; 0 when none.
  static int PosLast(std::string_view SubStr, std::string_view S);

  // The level text `nivel` (0 to 10); level 0 is the document.
  std::string_view Nivel(int nivel) const;

  // What reading noticed without stopping (amounts out of range), in the
  // order found.
  const std::vector<std::string>& Alertas() const { return alertas_; }

 private:
  // A text the reader searches: the document or a group of its own, with
  // the index of its tags, built when first searched.
  struct TTexto {
    std::string proprio;       // the text, when the reader holds it
    std::string_view externo;  // the text, when the caller holds it
    bool e_externo = false;
    TIndiceTags indice;
    std::string_view Texto() const { return e_externo ? externo : std::string_view(proprio); }
  };
  // A part [inicio, fim) of one of the two texts.
  struct TFaixa {
    int fonte = kFonteNenhuma;
    std::size_t inicio = 0;
    std::size_t fim = 0;
  };
  static constexpr int kFonteNenhuma = -1;
  static constexpr int kFonteDocumento = 0;
  static constexpr int kFonteGrupo = 1;

  std::string_view Ver(const TFaixa& f) const;
  TTexto& Fonte(int fonte) { return fonte == kFonteGrupo ? grupo_proprio_ : documento_; }
  // The text with its index built.
  TTexto& Indexado(int fonte);
  // First occurrence of `agulha` in the part; npos or a position of the
  // whole text.
  std::size_t Procura(const TFaixa& f, std::string_view agulha, bool sem_caixa);
  // First occurrence in the part of "<" (or "</" when `fecha`) followed by
  // `nome_e_resto` and `terminador`.
  std::size_t ProcuraTag(const TFaixa& f, bool fecha, std::string_view nome_e_resto,
                         std::string_view terminador, bool sem_caixa);
  // Position and length of the first end tag of `fim` in the part.
  std::optional<std::pair<std::size_t, std::size_t>> AchaFimGrupo(const TFaixa& f,
                                                                  std::string_view fim);
  // The group rExtrai finds in the part `t` (the item already skipped to).
  std::string_view ExtraiDe(int nivel, TFaixa t, std::string_view TagInicio, std::string_view fim);
  // The trimmed content of field TAG in Grupo as rCampo finds it.
  std::string_view Conteudo(std::string_view TAG, std::string_view TAGparada);

  TTexto documento_;
  TTexto grupo_proprio_;
  TFaixa arquivo_;
  TFaixa grupo_;
  std::array<TFaixa, kNiveis> niveis_;  // index 0 unused: level 0 is arquivo_
  std::vector<std::string> alertas_;
};

// Error texts of the reader. kErroConteudoInvalido is followed by the tag
// name, then kErroConteudoInvalidoFim and the content.
inline constexpr std::string_view kErroConteudoInvalido = "Tag <";
inline constexpr std::string_view kErroConteudoInvalidoFim = "> com conteúdo inválido. ";
// Formats with the text that is not an integer.
inline constexpr std::string_view kErroInteiroInvalido = "'{}' não é um valor inteiro válido";
// Formats with the tag name and the content.
inline constexpr std::string_view kErroDataHoraInvalida = "Tag <{}> com data ou hora inválida: '{}'";
// Alert of an amount outside the currency range; formats with the tag name
// and the content.
inline constexpr std::string_view kAlertaMoedaForaDaFaixa =
    "Tag <{}> com valor fora da faixa de moeda, lido como 0: '{}'";

// XML text decoding as the reader applies it to tcStr fields and attribute
// values: a CDATA section loses its first "<![CDATA[" and "]]>"; otherwise
// the five named references are replaced ("&amp;" first) and then the
// hexadecimal character references.
std::string DecodificaTextoXml(std::string_view texto);

// First position of `agulha` in `texto` at or after `de`, npos when none; a
// plain search that skips ahead on long texts.
std::size_t AchaTexto(std::string_view texto, std::string_view agulha, std::size_t de = 0);

// `texto` without leading and trailing blanks and control characters.
std::string_view Apara(std::string_view texto);

// A decimal text with "." or "," as separator (the last one counts; earlier
// ones are thousands marks): 0 when empty or not a number.
double TextoParaDouble(std::string_view texto);

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_LEITOR_H_
