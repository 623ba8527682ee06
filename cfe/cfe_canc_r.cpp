/*
 * Fills a TCFeCanc from cancellation text. LerXml clears the document, then takes the infCFe, ide,
 * emit, dest, total and infAdic groups in that order through the reader the TCFeCancR holds, and
 * reads the signature fields last. Each group is optional: when one is missing, its part of the
 * document keeps the cleared values. The document is held by reference, so it must stay alive
 * while the reader is used.
 */
#include "cfe/cfe_canc_r.h"

#include "platform/codepage.h"

namespace tarvo::cfe {

namespace {

using T = TfiscTipoCampo;

// The key without the letters "CFe", whatever their case.
std::string ChaveSemPrefixo(std::string_view id) {
  // Upper-casing first lets one search remove "CFe", "cfe" or "CFE" alike; e.g. "CFe3519" becomes
  // "3519". Every occurrence is removed, not only a leading one, and the rest of the key stays
  // upper-cased.
  std::string chave = MaiusculasAscii(id);
  size_t pos;
  while ((pos = chave.find("CFE")) != std::string::npos) chave.erase(pos, 3);
  return chave;
}

}  // namespace

TCFeCancR::TCFeCancR(TCFeCanc& AOwner) : cfe_canc_(AOwner) {}

bool TCFeCancR::LerXml() {
  TLeitor& l = leitor_;
  TCFeCanc& c = cfe_canc_;
  // Clearing first is what makes absent groups and fields end up with the cleared values rather
  // than with those of an earlier read.
  c.Clear();

  if (!l.rExtrai(1, "infCFe").empty()) {
    c.infCFe.ID = ChaveSemPrefixo(l.rAtributo("Id"));
    c.infCFe.versao = TextoParaDouble(l.rAtributo("versao"));
    c.infCFe.chCanc = l.rAtributo("chCanc");
    // The infCFe's own dEmi and hEmi come before ide, so they are found first.
    c.infCFe.SetdEmi(l.rCampo(T::tcDatCFe, "dEmi").AsDateTime());
    c.infCFe.SethEmi(l.rCampo(T::tcHorCFe, "hEmi").AsDateTime());
  }

  if (!l.rExtrai(1, "ide").empty()) {
    canc::Tide& ide = c.ide;
    ide.cUF = l.rCampo(T::tcInt, "cUF").AsInteger();
    ide.cNF = l.rCampo(T::tcInt, "cNF").AsInteger();
    ide.modelo = l.rCampo(T::tcInt, "mod").AsInteger();
    ide.nserieSAT = l.rCampo(T::tcInt, "nserieSAT").AsInteger();
    ide.nCFe = l.rCampo(T::tcInt, "nCFe").AsInteger();
    ide.SetdEmi(l.rCampo(T::tcDatCFe, "dEmi").AsDateTime());
    ide.SethEmi(l.rCampo(T::tcHorCFe, "hEmi").AsDateTime());
    ide.cDV = l.rCampo(T::tcInt, "cDV").AsInteger();
    ide.CNPJ = l.rCampo(T::tcEsp, "CNPJ").AsString();
    ide.signAC = l.rCampo(T::tcStr, "signAC").AsString();
    ide.assinaturaQRCODE = l.rCampo(T::tcStr, "assinaturaQRCODE").AsString();
    ide.numeroCaixa = l.rCampo(T::tcInt, "numeroCaixa").AsInteger();
  }

  if (!l.rExtrai(1, "emit").empty()) {
    canc::TEmit& emit = c.Emit;
    emit.CNPJ = l.rCampoCNPJCPF();
    emit.xNome = l.rCampo(T::tcStr, "xNome").AsString();
    emit.xFant = l.rCampo(T::tcStr, "xFant").AsString();
    emit.IE = l.rCampo(T::tcStr, "IE").AsString();
    emit.IM = l.rCampo(T::tcStr, "IM").AsString();
    if (!l.rExtrai(2, "enderEmit").empty()) {
      canc::TenderEmit& ender = emit.EnderEmit;
      ender.xLgr = l.rCampo(T::tcStr, "xLgr").AsString();
      ender.nro = l.rCampo(T::tcStr, "nro").AsString();
      ender.xCpl = l.rCampo(T::tcStr, "xCpl").AsString();
      ender.xBairro = l.rCampo(T::tcStr, "xBairro").AsString();
      ender.xMun = l.rCampo(T::tcStr, "xMun").AsString();
      ender.CEP = l.rCampo(T::tcInt, "CEP").AsInteger();
    }
  }

  if (!l.rExtrai(1, "dest").empty()) c.Dest.CNPJCPF = l.rCampoCNPJCPF();

  if (!l.rExtrai(1, "total").empty()) c.Total.vCFe = l.rCampoMoeda(T::tcDe2, "vCFe");

  if (!l.rExtrai(1, "infAdic").empty()) {
    TLeitor::TPercurso observacoes;
    // Each call moves observacoes on to the next obsFisco inside infAdic and adds one collection
    // entry per match, so an infAdic without observations adds none.
    while (!l.rExtraiProximo(2, "obsFisco", observacoes).empty()) {
      TobsFiscoCollectionItem& obs = c.InfAdic.obsFisco.New();
      obs.xCampo = l.rAtributo("xCampo");
      obs.xTexto = l.rCampo(T::tcStr, "xTexto").AsString();
    }
  }

  // Going back to level 0 lets the signature, which lies outside the groups taken above, be
  // searched in the whole text rather than inside the last group.
  l.SetGrupoNivel(0);
  c.signature.URI = l.rAtributo("Reference URI=");
  c.signature.DigestValue = l.rCampo(T::tcStr, "DigestValue").AsString();
  c.signature.SignatureValue = l.rCampo(T::tcStr, "SignatureValue").AsString();
  c.signature.X509Certificate = l.rCampo(T::tcStr, "X509Certificate").AsString();
  return true;
}

}  // namespace tarvo::cfe
