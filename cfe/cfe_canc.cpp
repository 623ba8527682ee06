#include "cfe/cfe_canc.h"

#include <cmath>

#include "cfe/cfe_canc_r.h"
#include "cfe/cfe_canc_w.h"
#include "cfe/texto_xml.h"
#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::cfe {

namespace canc {

TDateTime TDataHoraEmissao::dEmi() const { return TDateTime(std::trunc(dhEmi.valor)); }

TDateTime TDataHoraEmissao::hEmi() const {
  return TDateTime(dhEmi.valor - std::trunc(dhEmi.valor));
}

void TDataHoraEmissao::SetdEmi(TDateTime valor) {
  dhEmi = TDateTime(std::trunc(valor.valor) + hEmi().valor);
}

void TDataHoraEmissao::SethEmi(TDateTime valor) {
  dhEmi = TDateTime(dEmi().valor + (valor.valor - std::trunc(valor.valor)));
}

}  // namespace canc

TCFeCanc::TCFeCanc() { Clear(); }

void TCFeCanc::Clear() {
  infCFe.versao = 0;
  infCFe.ID.clear();
  infCFe.chCanc.clear();
  ide = canc::Tide();
  Emit = canc::TEmit();
  ClearSessao();
}

void TCFeCanc::ClearSessao() {
  xml_original_.clear();
  alertas_leitura_.clear();
  NomeArquivo.clear();
  ide.cNF = 0;
  ide.nCFe = 0;
  ide.cDV = 0;
  ide.dhEmi = TDateTime();
  ide.assinaturaQRCODE.clear();
  Dest.CNPJCPF.clear();
  Total.vCFe = Currency();
  InfAdic.obsFisco.Clear();
  signature.Clear();
}

std::string TCFeCanc::GerarXML(bool ApenasTagsAplicacao) {
  TCFeCancW escritor(*this);
  TGeradorOpcoes& opcoes = escritor.Gerador().Opcoes();
  opcoes.RetirarAcentos = RetirarAcentos;
  opcoes.RetirarEspacos = RetirarEspacos;
  opcoes.IdentarXML = IdentarXML;
  opcoes.TamanhoIdentacao = TamanhoIdentacao;
  escritor.GerarXml(ApenasTagsAplicacao);
  // The text is kept as UTF-8, as its declaration says; only what the
  // Windows-1252 code page holds reaches it.
  xml_original_ = ApenasAnsi(escritor.Gerador().ArquivoFormatoXML());
  return xml_original_;
}

std::string TCFeCanc::GetAsXMLString() {
  if (!xml_original_.empty()) return xml_original_;
  return GerarXML(false);
}

void TCFeCanc::SetXMLString(const std::string& AValue) {
  // The text is read in place and kept afterwards: a copy of it when it is
  // this document's own, which reading clears.
  if (&AValue == &xml_original_) {
    const std::string copia = AValue;
    SetXMLString(copia);
    return;
  }
  // The device answers in UTF-8; text from the queue comes in the ANSI code
  // page. Both are decoded as the sale document decodes them.
  TCFeCancR leitor(*this);
  LeTextoComAlertas(leitor, AValue, alertas_leitura_);
  xml_original_ = AValue;
}

bool TCFeCanc::LoadFromFile(const std::string& AFileName) {
  SetXMLString(LeArquivoXml(AFileName));
  NomeArquivo = AFileName;
  return true;
}

bool TCFeCanc::SaveToFile(const std::string& AFileName) {
  const std::string texto = GetAsXMLString();
  if (!texto.empty() || !ArquivoExiste(AFileName)) GravaArquivo(AFileName, texto);
  NomeArquivo = AFileName;
  return true;
}

TCFeCanc& TLoteCFeCancCollection::Items(int i) {
  if (i < 0 || i >= Count()) ErroIndiceLista(i);
  return itens_[static_cast<size_t>(i)];
}

const TCFeCanc& TLoteCFeCancCollection::Items(int i) const {
  if (i < 0 || i >= Count()) ErroIndiceLista(i);
  return itens_[static_cast<size_t>(i)];
}

}  // namespace tarvo::cfe
