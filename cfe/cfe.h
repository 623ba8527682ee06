// TCFe: one CF-e sale document in memory, in either form the SAT protocol
// exchanges: the sale data the application sends to the device, or the
// authorised coupon the device returns (key, number, dates, issuer, taxes,
// totals, signatures). TCFeR (cfe/cfe_r.h) reads XML into it, TCFeW
// (cfe/cfe_w.h) writes it as XML. The model performs no fiscal calculation:
// totals and taxes are whatever was read or set.
//
// Every group is a plain value owned by its parent; lists are owning lists of
// values. TCFe also keeps the XML text it was last read from or generated
// (XMLOriginal) and hands it out unchanged until it is cleared.
// Not thread-safe.
#ifndef TARVO_CFE_CFE_H_
#define TARVO_CFE_CFE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cfe/conversao.h"
#include "cfe/gerador.h"
#include "cfe/moeda.h"
#include "platform/data_hora.h"
#include "platform/erro.h"

namespace tarvo::cfe {

// Text of the error raised by an index outside 0..Count-1 of a list.
inline constexpr std::string_view kErroIndiceLista = "Índice da lista fora dos limites";

// Raises the list-index error for index `indice`.
[[noreturn]] void ErroIndiceLista(std::ptrdiff_t indice);

// An ordered list that owns its items. New and Add append a cleared
// (default-constructed) item and return it; the reference stays valid until
// the list next grows or shrinks. Items(i) is range-checked and throws
// tarvo::Erro (kErroIndiceLista) outside 0..Count-1.
template <typename T>
class TColecao {
 public:
  int Count() const { return static_cast<int>(itens_.size()); }
  T& Items(int i) {
    Verifica(i);
    return itens_[static_cast<std::size_t>(i)];
  }
  const T& Items(int i) const {
    Verifica(i);
    return itens_[static_cast<std::size_t>(i)];
  }
  T& GetItem(int i) { return Items(i); }
  void SetItem(int i, const T& item) { Items(i) = item; }
  T& operator[](int i) { return Items(i); }
  const T& operator[](int i) const { return Items(i); }

  T& New() { return itens_.emplace_back(); }
  T& Add() { return New(); }
  // Removes the item at `i` (range-checked).
  void Delete(int i) {
    Verifica(i);
    itens_.erase(itens_.begin() + i);
  }
  void Clear() { itens_.clear(); }
  bool empty() const { return itens_.empty(); }
  // Makes room for `n` items in all, so that appending up to them moves
  // none.
  void Reserve(int n) {
    if (n > 0) itens_.reserve(static_cast<std::size_t>(n));
  }

  auto begin() { return itens_.begin(); }
  auto end() { return itens_.end(); }
  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }

  bool operator==(const TColecao&) const = default;

 private:
  void Verifica(int i) const {
    if (i < 0 || i >= Count()) ErroIndiceLista(i);
  }

  std::vector<T> itens_;
};

// Attributes of the infCFe element.
struct TInfCFe {
  Currency versao;          // layout version of the CF-e, e.g. 0.07
  Currency versaoDadosEnt;  // layout version of the sale data; selects optional elements
  int versaoSB = 0;         // version of the device's software, written as six digits
  std::string ID;           // access key, 44 digits, without the letters "CFe"

  bool operator==(const TInfCFe&) const = default;
};

// Identification group. The issue date-time is one value, dhEmi, exposed as
// its day (dEmi) and its time of day (hEmi).
struct Tide {
  int cUF = 0;
  int cNF = 0;
  int modelo = 0;
  int nserieSAT = 0;
  int nCFe = 0;
  TDateTime dhEmi;
  int cDV = 0;
  TfiscTipoAmbiente tpAmb = TfiscTipoAmbiente::taHomologacao;
  std::string CNPJ;  // software house
  std::string signAC;
  std::string assinaturaQRCODE;
  int numeroCaixa = 0;

  // The whole-day part of dhEmi.
  TDateTime dEmi() const;
  // The time-of-day part (fraction) of dhEmi.
  TDateTime hEmi() const;
  // Replaces the day by the whole part of `valor`, keeping the time of day.
  void SetdEmi(TDateTime valor);
  // Replaces the time of day by the fraction of `valor`, keeping the day.
  void SethEmi(TDateTime valor);

  // Resets every field, then ClearSessao.
  void Clear();
  // Resets what belongs to one coupon: cNF, nCFe, cDV, dhEmi,
  // assinaturaQRCODE.
  void ClearSessao();

  bool operator==(const Tide&) const = default;
};

struct TenderEmit {
  std::string xLgr, nro, xCpl, xBairro, xMun;
  int CEP = 0;

  bool operator==(const TenderEmit&) const = default;
};

// Issuer (the store).
struct TEmit {
  std::string CNPJ, xNome, xFant;
  TenderEmit EnderEmit;
  std::string IE, IM;  // state and municipal registration
  TfiscRegTrib cRegTrib = TfiscRegTrib::RTSimplesNacional;
  TfiscRegTribISSQN cRegTribISSQN = TfiscRegTribISSQN::RTISSNenhum;
  TfiscindRatISSQN indRatISSQN = TfiscindRatISSQN::irSim;

  bool operator==(const TEmit&) const = default;
};

// Buyer.
struct TDest {
  std::string CNPJCPF;  // CNPJ or CPF, digits as held
  std::string xNome;

  bool operator==(const TDest&) const = default;
};

// Delivery address.
struct TEntrega {
  std::string xLgr, nro, xCpl, xBairro, xMun, UF;

  bool operator==(const TEntrega&) const = default;
};

struct TobsFiscoDetCollectionItem {
  std::string xCampoDet, xTextoDet;

  bool operator==(const TobsFiscoDetCollectionItem&) const = default;
};
using TobsFiscoDetCollection = TColecao<TobsFiscoDetCollectionItem>;

struct TProd {
  std::string cProd;
  std::string cEAN;
  bool EhCombustivel = false;  // fuel: truncation and three decimals for vUnCom
  std::string xProd;
  std::string NCM;
  std::string CEST;
  std::string CFOP;
  std::string uCom;
  Currency qCom;
  double vUnCom = 0;
  Currency vProd;
  TfiscindRegra indRegra = TfiscindRegra::irArredondamento;
  Currency vDesc;
  Currency vOutro;
  Currency vItem;
  Currency vRatDesc;
  Currency vRatAcr;
  TobsFiscoDetCollection obsFiscoDet;
  int cANP = 0;

  bool operator==(const TProd&) const = default;
};

struct TICMS {
  TfiscOrigemMercadoria orig = TfiscOrigemMercadoria::oeNacional;
  TfiscCSTIcms CST = TfiscCSTIcms::cst00;
  TfiscCSOSNIcms CSOSN = TfiscCSOSNIcms::csosnVazio;
  Currency pICMS, vICMS;

  bool operator==(const TICMS&) const = default;
};

struct TPIS {
  TfiscCstPis CST = TfiscCstPis::pis01;
  Currency vBC, pPIS, vPIS, qBCProd, vAliqProd;

  bool operator==(const TPIS&) const = default;
};

struct TPISST {
  Currency vBc, pPis, qBCProd, vAliqProd, vPIS;

  bool operator==(const TPISST&) const = default;
};

struct TCOFINS {
  TfiscCstCofins CST = TfiscCstCofins::cof01;
  Currency vBC, pCOFINS, vCOFINS, vAliqProd, qBCProd;

  bool operator==(const TCOFINS&) const = default;
};

struct TCOFINSST {
  Currency vBC, pCOFINS, qBCProd, vAliqProd, vCOFINS;

  bool operator==(const TCOFINSST&) const = default;
};

struct TISSQN {
  Currency vDeducISSQN, vBC, vAliq, vISSQN;
  int cMunFG = 0;  // IBGE municipality code
  std::string cListServ, cServTribMun;
  int cNatOp = 0;  // above 0 makes the item an ISSQN item
  TfiscindIncentivo indIncFisc = TfiscindIncentivo::iiNao;

  bool operator==(const TISSQN&) const = default;
};

struct TImposto {
  Currency vItem12741;  // approximate tax of the item (law 12741)
  TICMS ICMS;
  TPIS PIS;
  TPISST PISST;
  TCOFINS COFINS;
  TCOFINSST COFINSST;
  TISSQN ISSQN;

  bool operator==(const TImposto&) const = default;
};

// One sale item.
struct TDetCollectionItem {
  int nItem = 0;  // item number as written in the det element
  TProd Prod;
  TImposto Imposto;
  std::string infAdProd;

  bool operator==(const TDetCollectionItem&) const = default;
};
using TDetCollection = TColecao<TDetCollectionItem>;

struct TICMSTot {
  Currency vICMS, vProd, vDesc, vPIS, vCOFINS, vPISST, vCOFINSST, vOutro;

  bool operator==(const TICMSTot&) const = default;
};

// Six independent values: vPISST and vCOFINSST are fields of their own.
struct TISSQNtot {
  Currency vBC, vISS, vPIS, vCOFINS, vPISST, vCOFINSST;

  bool operator==(const TISSQNtot&) const = default;
};

// Discount and surcharge on the subtotal.
struct TDescAcrEntr {
  Currency vDescSubtot, vAcresSubtot;

  bool operator==(const TDescAcrEntr&) const = default;
};

struct TTotal {
  TICMSTot ICMSTot;
  Currency vCFe;  // total of the coupon
  TISSQNtot ISSQNtot;
  TDescAcrEntr DescAcrEntr;
  Currency vCFeLei12741;  // approximate tax of the coupon

  bool operator==(const TTotal&) const = default;
};

// One payment method.
struct TMPCollectionItem {
  TfiscCodigoMP cMP = TfiscCodigoMP::mpDinheiro;
  Currency vMP;
  int cAdmC = 0;     // card acquirer code
  std::string cAut;  // authorisation number

  bool operator==(const TMPCollectionItem&) const = default;
};

// Payment methods and the change given.
class TMPCollection : public TColecao<TMPCollectionItem> {
 public:
  Currency vTroco;

  // Empties the list and sets vTroco to 0.
  void Clear() {
    TColecao<TMPCollectionItem>::Clear();
    vTroco = Currency();
  }

  bool operator==(const TMPCollection&) const = default;
};

struct TobsFiscoCollectionItem {
  std::string xCampo, xTexto;

  bool operator==(const TobsFiscoCollectionItem&) const = default;
};
using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

// Additional information; obsFisco here is the list of layouts up to 0.07.
struct TInfAdic {
  std::string infCpl;
  TobsFiscoCollection obsFisco;

  bool operator==(const TInfAdic&) const = default;
};

// Values of the XML signature block, shared by the sale and the
// cancellation documents. Gerador writes the block (TSignature::GerarXML,
// defined with the writer); equality compares the four values only.
class TSignature {
 public:
  TGerador Gerador;
  std::string URI;
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;

  // Empties the four values.
  void Clear();
  // Copies the four values from `Source`.
  void Assign(const TSignature& Source);
  // Writes the signature block into Gerador (its text is replaced); true
  // when no alert was recorded.
  bool GerarXML();

  bool operator==(const TSignature& o) const {
    return URI == o.URI && DigestValue == o.DigestValue && SignatureValue == o.SignatureValue &&
           X509Certificate == o.X509Certificate;
  }
};

class TCFe {
 public:
  // A cleared document with the default options.
  TCFe();

  bool IdentarXML = false;  // indent the XML produced by GerarXML
  TInfCFe infCFe;
  Tide ide;
  TEmit Emit;
  TDest Dest;
  TEntrega Entrega;
  TDetCollection Det;
  std::string NomeArquivo;      // file last loaded from or saved to
  bool RetirarAcentos = true;   // strip accents when generating
  bool RetirarEspacos = true;   // collapse runs of blanks when generating
  int TamanhoIdentacao = 3;     // blanks per indentation level
  TTotal Total;
  TMPCollection Pagto;
  TInfAdic InfAdic;
  TobsFiscoCollection obsFisco;  // observations at infCFe level (layouts 0.08 and later)
  TSignature signature;
  bool AjustarTagNro = true;  // zero-fill short numeric street numbers when generating

  // Resets infCFe, ide and Emit (configuration included), then ClearSessao.
  void Clear();
  // Resets what belongs to one coupon (XMLOriginal, NomeArquivo, the session
  // part of ide, Dest, Entrega, Det, Total, Pagto, InfAdic, obsFisco,
  // signature); keeps infCFe, Emit and the configuration part of ide.
  void ClearSessao();

  // Generates the sale-data form (true) or the full form (false) as UTF-8
  // with its declaration, keeps it as XMLOriginal and returns it. Never
  // fails on content.
  std::string GerarXML(bool ApenasTagsAplicacao);
  // XMLOriginal when not empty, otherwise GerarXML(false).
  std::string GetAsXMLString();
  // Reads `AValue` (UTF-8 when its declaration says so, Windows-1252
  // otherwise) into the document and keeps it unchanged as XMLOriginal.
  // Throws what the reader throws (tarvo::Erro); XMLOriginal is then not
  // updated and the fields hold what was read up to the failure.
  void SetXMLString(const std::string& AValue);
  // The XML text last read or generated, as bytes.
  const std::string& XMLOriginal() const { return xml_original_; }
  // What the last SetXMLString noticed without stopping (an amount outside
  // the currency range read as 0), in the order found; emptied with
  // XMLOriginal.
  const std::vector<std::string>& AlertasLeitura() const { return alertas_leitura_; }

  // Reads the file into the document (the byte string TextoDoArquivo of
  // cfe/texto_xml.h makes of it) and sets NomeArquivo; throws tarvo::Erro
  // when the file cannot be read or read as a CF-e.
  bool LoadFromFile(const std::string& AFileName);
  // Writes GetAsXMLString to the file, replacing it (an empty text leaves
  // an existing file untouched), and sets NomeArquivo; throws tarvo::Erro
  // when the file cannot be written.
  bool SaveToFile(const std::string& AFileName);

  // True when both documents hold the same document fields, whatever their
  // XMLOriginal, NomeArquivo and generation options.
  bool MesmoConteudo(const TCFe& outro) const;

  bool operator==(const TCFe&) const = default;

 private:
  std::string xml_original_;
  std::vector<std::string> alertas_leitura_;
};

// An owning list of documents; New appends a cleared document.
class TLoteCFeCollection {
 public:
  int Count() const { return static_cast<int>(itens_.size()); }
  TCFe& Items(int i);
  const TCFe& Items(int i) const;
  TCFe& operator[](int i) { return Items(i); }
  TCFe& New() { return itens_.emplace_back(); }
  void Clear() { itens_.clear(); }

 private:
  std::vector<TCFe> itens_;
};

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CFE_H_
