/*
 * Implements the out-of-line part of the CF-e sale model: the list-index error, the split of the
 * issue date-time into day and time of day, and the clearing routines. Clear resets a document's
 * configuration groups and ends in ClearSessao, which resets only what belongs to one coupon,
 * including the kept XML text. MesmoConteudo compares document fields, and the batch list gives
 * range-checked access to its documents.
 */
#include "cfe/cfe.h"

#include <cmath>

#include <fmt/format.h>

namespace tarvo::cfe {

namespace {

// std::trunc cuts toward zero, so 100.25 gives 100 and 0.25, and a negative value gives a negative
// fraction.
double ParteInteira(double valor) { return std::trunc(valor); }
double Fracao(double valor) { return valor - std::trunc(valor); }

}  // namespace

void ErroIndiceLista(std::ptrdiff_t indice) {
  // The message is the fixed text followed by the offending index in parentheses.
  throw Erro(fmt::format("{} ({})", kErroIndiceLista, indice));
}

TDateTime Tide::dEmi() const { return TDateTime(ParteInteira(dhEmi.valor)); }

TDateTime Tide::hEmi() const { return TDateTime(Fracao(dhEmi.valor)); }

void Tide::SetdEmi(TDateTime valor) {
  // Keeps the old time of day: with dhEmi 100.25, a call with 200.75 gives 200.25.
  dhEmi = TDateTime(ParteInteira(valor.valor) + Fracao(dhEmi.valor));
}

void Tide::SethEmi(TDateTime valor) {
  // Keeps the old day: with dhEmi 100.25, a call with 7.5 gives 100.5.
  dhEmi = TDateTime(ParteInteira(dhEmi.valor) + Fracao(valor.valor));
}

void Tide::Clear() {
  cUF = 0;
  modelo = 0;
  nserieSAT = 0;
  numeroCaixa = 0;
  tpAmb = TfiscTipoAmbiente::taHomologacao;
  CNPJ.clear();
  signAC.clear();
  ClearSessao();
}

void Tide::ClearSessao() {
  cNF = 0;
  nCFe = 0;
  cDV = 0;
  dhEmi = TDateTime();
  assinaturaQRCODE.clear();
}

void TSignature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source) {
  URI = Source.URI;
  DigestValue = Source.DigestValue;
  SignatureValue = Source.SignatureValue;
  X509Certificate = Source.X509Certificate;
}

TCFe::TCFe() { Clear(); }

void TCFe::Clear() {
  infCFe = TInfCFe();
  ide.Clear();
  Emit = TEmit();
  // After the reset, these three settings are assigned explicitly, even though they equal the
  // member defaults.
  Emit.cRegTrib = TfiscRegTrib::RTSimplesNacional;
  Emit.cRegTribISSQN = TfiscRegTribISSQN::RTISSNenhum;
  Emit.indRatISSQN = TfiscindRatISSQN::irSim;
  ClearSessao();
}

void TCFe::ClearSessao() {
  // Emptying the kept text makes GetAsXMLString generate the document afresh instead of returning
  // the old text.
  xml_original_.clear();
  alertas_leitura_.clear();
  NomeArquivo.clear();
  ide.ClearSessao();
  Dest = TDest();
  Entrega = TEntrega();
  Det.Clear();
  Total = TTotal();
  Pagto.Clear();
  InfAdic.infCpl.clear();
  InfAdic.obsFisco.Clear();
  obsFisco.Clear();
  signature.Clear();
}

bool TCFe::MesmoConteudo(const TCFe& o) const {
  // The generation options, NomeArquivo, the kept text and the reading alerts are left out. The
  // signature comparison also ignores its Gerador.
  return infCFe == o.infCFe && ide == o.ide && Emit == o.Emit && Dest == o.Dest &&
         Entrega == o.Entrega && Det == o.Det && Total == o.Total && Pagto == o.Pagto &&
         InfAdic == o.InfAdic && obsFisco == o.obsFisco && signature == o.signature;
}

TCFe& TLoteCFeCollection::Items(int i) {
  // The index is checked against Count before the vector is indexed, so any value outside
  // 0..Count-1, negatives included, raises the list-index error.
  if (i < 0 || i >= Count()) ErroIndiceLista(i);
  return itens_[static_cast<std::size_t>(i)];
}

const TCFe& TLoteCFeCollection::Items(int i) const {
  if (i < 0 || i >= Count()) ErroIndiceLista(i);
  return itens_[static_cast<std::size_t>(i)];
}

}  // namespace tarvo::cfe
