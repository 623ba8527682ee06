// TCFeCanc: the CF-e cancellation document ("CFeCanc"), in its request form
// (what the application hands to the SAT device with the key of the sale to
// cancel) and its authorised form (the cancellation CF-e the device returns).
// TCFeCancR reads either form into it, TCFeCancW writes either form.
//
// A plain value: it owns every sub-object. It also keeps the XML text it
// was last read from or generated (XMLOriginal) and hands it out unchanged.
// Not thread-safe.
#ifndef TARVO_CFE_CFE_CANC_H_
#define TARVO_CFE_CFE_CANC_H_

#include <string>
#include <vector>

#include "cfe/cfe.h"
#include "platform/data_hora.h"

namespace tarvo::cfe {

// The cancellation document's own groups: same names as the sale
// document's, fewer fields.
namespace canc {

// Date and time of issue held as one date-time, exposed as two parts.
class TDataHoraEmissao {
 public:
  TDateTime dhEmi;

  // Whole-day part of dhEmi.
  TDateTime dEmi() const;
  // Time-of-day part of dhEmi.
  TDateTime hEmi() const;
  // Replaces the day by the whole part of `valor`, keeping the time of day.
  void SetdEmi(TDateTime valor);
  // Replaces the time of day by the fraction of `valor`, keeping the day.
  void SethEmi(TDateTime valor);

  bool operator==(const TDataHoraEmissao&) const = default;
};

struct TInfCFe : TDataHoraEmissao {
  double versao = 0;   // layout version, e.g. 0.08
  std::string ID;      // key of this cancellation, without the letters "CFe"
  std::string chCanc;  // key of the sale being cancelled, with its "CFe" prefix

  bool operator==(const TInfCFe&) const = default;
};

struct Tide : TDataHoraEmissao {
  int cUF = 0;
  int cNF = 0;
  int modelo = 0;
  int nserieSAT = 0;
  int nCFe = 0;
  int cDV = 0;
  std::string CNPJ;  // software house
  std::string signAC;
  std::string assinaturaQRCODE;
  int numeroCaixa = 0;

  bool operator==(const Tide&) const = default;
};

struct TenderEmit {
  std::string xLgr, nro, xCpl, xBairro, xMun;
  int CEP = 0;

  bool operator==(const TenderEmit&) const = default;
};

struct TEmit {
  std::string CNPJ, xNome, xFant;
  TenderEmit EnderEmit;
  std::string IE, IM;

  bool operator==(const TEmit&) const = default;
};

struct TDest {
  std::string CNPJCPF;

  bool operator==(const TDest&) const = default;
};

struct TTotal {
  Currency vCFe;

  bool operator==(const TTotal&) const = default;
};

struct TInfAdic {
  TobsFiscoCollection obsFisco;

  bool operator==(const TInfAdic&) const = default;
};

}  // namespace canc

class TCFeCanc {
 public:
  TCFeCanc();

  bool IdentarXML = false;
  canc::TInfCFe infCFe;
  canc::Tide ide;
  canc::TEmit Emit;
  canc::TDest Dest;
  std::string NomeArquivo;
  bool RetirarAcentos = true;
  bool RetirarEspacos = true;
  int TamanhoIdentacao = 3;
  canc::TTotal Total;
  canc::TInfAdic InfAdic;
  TSignature signature;

  // Resets the whole document (infCFe.dhEmi excepted), then ClearSessao.
  void Clear();
  // Resets what belongs to one cancellation: XMLOriginal, NomeArquivo, the
  // session part of ide, Dest, Total, the observations and the signature.
  void ClearSessao();

  // Generates the request form (true) or the authorised form (false), keeps
  // the UTF-8 text in XMLOriginal and returns it. Never fails on content.
  std::string GerarXML(bool ApenasTagsAplicacao);

  // XMLOriginal when not empty, otherwise the generated authorised form.
  std::string GetAsXMLString();
  // Reads `AValue` (UTF-8 when its declaration says so, Windows-1252
  // otherwise) into the document and keeps it as XMLOriginal; throws what
  // the reader throws, and XMLOriginal is then left empty.
  void SetXMLString(const std::string& AValue);
  // The XML text last read or generated (bytes as given or generated).
  const std::string& XMLOriginal() const { return xml_original_; }
  // What the last SetXMLString noticed without stopping (an amount outside
  // the currency range read as 0); emptied with XMLOriginal.
  const std::vector<std::string>& AlertasLeitura() const { return alertas_leitura_; }

  // Reads the file (the byte string TextoDoArquivo of cfe/texto_xml.h makes
  // of it, as for the sale document) into the document and sets
  // NomeArquivo. Throws tarvo::Erro when the file cannot be read.
  bool LoadFromFile(const std::string& AFileName);
  // Writes GetAsXMLString to the file (replacing it; an empty text leaves an
  // existing file untouched). Throws tarvo::Erro when it cannot be written.
  bool SaveToFile(const std::string& AFileName);

 private:
  std::string xml_original_;
  std::vector<std::string> alertas_leitura_;
};

// An owning list of cancellation documents; New appends a cleared one.
class TLoteCFeCancCollection {
 public:
  int Count() const { return static_cast<int>(itens_.size()); }
  // Range-checked; throws tarvo::Erro (kErroIndiceLista) outside 0..Count-1.
  TCFeCanc& Items(int i);
  const TCFeCanc& Items(int i) const;
  TCFeCanc& operator[](int i) { return Items(i); }
  TCFeCanc& New() { return itens_.emplace_back(); }
  void Clear() { itens_.clear(); }

 private:
  std::vector<TCFeCanc> itens_;
};

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CFE_CANC_H_
