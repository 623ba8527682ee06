/*
 * Builds JSON views of a sale CF-e and of a cancellation with nlohmann's ordered_json. That type
 * keeps members in insertion order, so the output lists them in the order the initialisers give.
 * Small helpers turn currency into numbers, empty dates into null, observation lists into arrays,
 * and addresses and signatures into objects. Item builds one sale item with its product and tax
 * groups. Each public function assembles the whole tree and hands it to Texto to be serialised.
 */
#include "cfe/cfe_json.h"

#include <nlohmann/json.hpp>

#include "platform/data_hora.h"

namespace tarvo::cfe {

namespace {

using nlohmann::ordered_json;

ordered_json Numero(const Currency& valor) { return valor.ToDouble(); }

ordered_json Data(TDateTime data) {
  // An empty date gives JSON null rather than a formatted text.
  if (data.Vazia()) return nullptr;
  return FormatDateTime("yyyy-mm-dd", data);
}

// The time of day of `data_hora`; null when the whole date-time is empty.
ordered_json Hora(TDateTime data_hora) {
  if (data_hora.Vazia()) return nullptr;
  // Only the time part is formatted, so the date held in the same value does not show here.
  return FormatDateTime("hh:nn:ss", TimeOf(data_hora));
}

ordered_json DataHora(TDateTime data) {
  if (data.Vazia()) return nullptr;
  // The quoted T is a literal separator between the date and the time in the pattern.
  return FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", data);
}

ordered_json ObsFisco(const TobsFiscoCollection& lista) {
  // Starting from an empty array makes an empty collection come out as [] rather than null.
  ordered_json a = ordered_json::array();
  for (const TobsFiscoCollectionItem& o : lista) a.push_back({{"xCampo", o.xCampo}, {"xTexto", o.xTexto}});
  return a;
}

ordered_json Assinatura(const TSignature& s) {
  return {{"URI", s.URI},
          {"DigestValue", s.DigestValue},
          {"SignatureValue", s.SignatureValue},
          {"X509Certificate", s.X509Certificate}};
}

// Holds the five address members shared by the emitter and delivery addresses; callers append CEP
// or UF afterwards, so that member comes last.
ordered_json Endereco(const std::string& xLgr, const std::string& nro, const std::string& xCpl,
                      const std::string& xBairro, const std::string& xMun) {
  return {{"xLgr", xLgr}, {"nro", nro}, {"xCpl", xCpl}, {"xBairro", xBairro}, {"xMun", xMun}};
}

ordered_json Item(const TDetCollectionItem& d) {
  const TProd& p = d.Prod;
  // Built first so the item object can embed it; an item without observations gets an empty array.
  ordered_json obs = ordered_json::array();
  for (const TobsFiscoDetCollectionItem& o : p.obsFiscoDet) {
    obs.push_back({{"xCampoDet", o.xCampoDet}, {"xTextoDet", o.xTextoDet}});
  }
  const TImposto& i = d.Imposto;
  // vUnCom is passed as stored instead of through Numero, and enumerations are written as their
  // code texts through the ToStr functions.
  return {
      {"nItem", d.nItem},
      {"Prod",
       {{"cProd", p.cProd},
        {"cEAN", p.cEAN},
        {"EhCombustivel", p.EhCombustivel},
        {"xProd", p.xProd},
        {"NCM", p.NCM},
        {"CEST", p.CEST},
        {"CFOP", p.CFOP},
        {"uCom", p.uCom},
        {"qCom", Numero(p.qCom)},
        {"vUnCom", p.vUnCom},
        {"vProd", Numero(p.vProd)},
        {"indRegra", indRegraToStr(p.indRegra)},
        {"vDesc", Numero(p.vDesc)},
        {"vOutro", Numero(p.vOutro)},
        {"vItem", Numero(p.vItem)},
        {"vRatDesc", Numero(p.vRatDesc)},
        {"vRatAcr", Numero(p.vRatAcr)},
        {"obsFiscoDet", obs},
        {"cANP", p.cANP}}},
      {"Imposto",
       {{"vItem12741", Numero(i.vItem12741)},
        {"ICMS",
         {{"orig", OrigemMercadoriaToStr(i.ICMS.orig)},
          {"CST", CSTIcmsToStr(i.ICMS.CST)},
          {"CSOSN", CSOSNIcmsToStr(i.ICMS.CSOSN)},
          {"pICMS", Numero(i.ICMS.pICMS)},
          {"vICMS", Numero(i.ICMS.vICMS)}}},
        {"PIS",
         {{"CST", CSTPisToStr(i.PIS.CST)},
          {"vBC", Numero(i.PIS.vBC)},
          {"pPIS", Numero(i.PIS.pPIS)},
          {"vPIS", Numero(i.PIS.vPIS)},
          {"qBCProd", Numero(i.PIS.qBCProd)},
          {"vAliqProd", Numero(i.PIS.vAliqProd)}}},
        {"PISST",
         {{"vBc", Numero(i.PISST.vBc)},
          {"pPis", Numero(i.PISST.pPis)},
          {"qBCProd", Numero(i.PISST.qBCProd)},
          {"vAliqProd", Numero(i.PISST.vAliqProd)},
          {"vPIS", Numero(i.PISST.vPIS)}}},
        {"COFINS",
         {{"CST", CSTCofinsToStr(i.COFINS.CST)},
          {"vBC", Numero(i.COFINS.vBC)},
          {"pCOFINS", Numero(i.COFINS.pCOFINS)},
          {"vCOFINS", Numero(i.COFINS.vCOFINS)},
          {"vAliqProd", Numero(i.COFINS.vAliqProd)},
          {"qBCProd", Numero(i.COFINS.qBCProd)}}},
        {"COFINSST",
         {{"vBC", Numero(i.COFINSST.vBC)},
          {"pCOFINS", Numero(i.COFINSST.pCOFINS)},
          {"qBCProd", Numero(i.COFINSST.qBCProd)},
          {"vAliqProd", Numero(i.COFINSST.vAliqProd)},
          {"vCOFINS", Numero(i.COFINSST.vCOFINS)}}},
        {"ISSQN",
         {{"vDeducISSQN", Numero(i.ISSQN.vDeducISSQN)},
          {"vBC", Numero(i.ISSQN.vBC)},
          {"vAliq", Numero(i.ISSQN.vAliq)},
          {"vISSQN", Numero(i.ISSQN.vISSQN)},
          {"cMunFG", i.ISSQN.cMunFG},
          {"cListServ", i.ISSQN.cListServ},
          {"cServTribMun", i.ISSQN.cServTribMun},
          {"cNatOp", i.ISSQN.cNatOp},
          {"indIncFisc", indIncentivoToStr(i.ISSQN.indIncFisc)}}}}},
      {"infAdProd", d.infAdProd},
  };
}

// Negative widths become -1, which nlohmann dumps on one line. A width of 0 still breaks lines but
// indents nothing, and e.g. 2 indents two blanks per level. Non-ASCII characters are written as
// UTF-8 rather than escaped.
std::string Texto(const ordered_json& j, int indentacao) {
  // Invalid UTF-8 in a field is shown replaced rather than stopping the view.
  return j.dump(indentacao < 0 ? -1 : indentacao, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

std::string CFeParaJson(const TCFe& cfe, int indentacao) {
  // Items and payment entries are built as arrays before the main initialiser, which then embeds
  // them.
  ordered_json det = ordered_json::array();
  for (const TDetCollectionItem& d : cfe.Det) det.push_back(Item(d));
  ordered_json mp = ordered_json::array();
  for (const TMPCollectionItem& m : cfe.Pagto) {
    mp.push_back({{"cMP", CodigoMPToStr(m.cMP)}, {"vMP", Numero(m.vMP)}, {"cAdmC", m.cAdmC}, {"cAut", m.cAut}});
  }
  const Tide& ide = cfe.ide;
  const TEmit& e = cfe.Emit;
  const TTotal& t = cfe.Total;
  const TenderEmit& ender = e.EnderEmit;
  // CEP is added after the shared members, so in the emitter address it follows xMun.
  ordered_json endereco = Endereco(ender.xLgr, ender.nro, ender.xCpl, ender.xBairro, ender.xMun);
  endereco["CEP"] = ender.CEP;
  // hEmi and dhEmi both come from ide.dhEmi while dEmi comes from dEmi(), and the infCFe versions
  // pass through Numero as currency values. Observations appear twice: under InfAdic and at the
  // top level, each from its own list.
  const ordered_json j = {
      {"NomeArquivo", cfe.NomeArquivo},
      {"infCFe",
       {{"versao", Numero(cfe.infCFe.versao)},
        {"versaoDadosEnt", Numero(cfe.infCFe.versaoDadosEnt)},
        {"versaoSB", cfe.infCFe.versaoSB},
        {"ID", cfe.infCFe.ID}}},
      {"ide",
       {{"cUF", ide.cUF},
        {"cNF", ide.cNF},
        {"modelo", ide.modelo},
        {"nserieSAT", ide.nserieSAT},
        {"nCFe", ide.nCFe},
        {"dEmi", Data(ide.dEmi())},
        {"hEmi", Hora(ide.dhEmi)},
        {"dhEmi", DataHora(ide.dhEmi)},
        {"cDV", ide.cDV},
        {"tpAmb", TipoAmbienteToStr(ide.tpAmb)},
        {"CNPJ", ide.CNPJ},
        {"signAC", ide.signAC},
        {"assinaturaQRCODE", ide.assinaturaQRCODE},
        {"numeroCaixa", ide.numeroCaixa}}},
      {"Emit",
       {{"CNPJ", e.CNPJ},
        {"xNome", e.xNome},
        {"xFant", e.xFant},
        {"EnderEmit", endereco},
        {"IE", e.IE},
        {"IM", e.IM},
        {"cRegTrib", RegTribToStr(e.cRegTrib)},
        {"cRegTribISSQN", RegTribISSQNToStr(e.cRegTribISSQN)},
        {"indRatISSQN", indRatISSQNToStr(e.indRatISSQN)}}},
      {"Dest", {{"CNPJCPF", cfe.Dest.CNPJCPF}, {"xNome", cfe.Dest.xNome}}},
      {"Entrega",
       [&] {
         // The delivery address takes UF after the shared members instead of CEP.
         ordered_json en = Endereco(cfe.Entrega.xLgr, cfe.Entrega.nro, cfe.Entrega.xCpl,
                                    cfe.Entrega.xBairro, cfe.Entrega.xMun);
         en["UF"] = cfe.Entrega.UF;
         return en;
       }()},
      {"Det", det},
      {"Total",
       {{"ICMSTot",
         {{"vICMS", Numero(t.ICMSTot.vICMS)},
          {"vProd", Numero(t.ICMSTot.vProd)},
          {"vDesc", Numero(t.ICMSTot.vDesc)},
          {"vPIS", Numero(t.ICMSTot.vPIS)},
          {"vCOFINS", Numero(t.ICMSTot.vCOFINS)},
          {"vPISST", Numero(t.ICMSTot.vPISST)},
          {"vCOFINSST", Numero(t.ICMSTot.vCOFINSST)},
          {"vOutro", Numero(t.ICMSTot.vOutro)}}},
        {"vCFe", Numero(t.vCFe)},
        {"ISSQNtot",
         {{"vBC", Numero(t.ISSQNtot.vBC)},
          {"vISS", Numero(t.ISSQNtot.vISS)},
          {"vPIS", Numero(t.ISSQNtot.vPIS)},
          {"vCOFINS", Numero(t.ISSQNtot.vCOFINS)},
          {"vPISST", Numero(t.ISSQNtot.vPISST)},
          {"vCOFINSST", Numero(t.ISSQNtot.vCOFINSST)}}},
        {"DescAcrEntr",
         {{"vDescSubtot", Numero(t.DescAcrEntr.vDescSubtot)},
          {"vAcresSubtot", Numero(t.DescAcrEntr.vAcresSubtot)}}},
        {"vCFeLei12741", Numero(t.vCFeLei12741)}}},
      {"Pagto", {{"vTroco", Numero(cfe.Pagto.vTroco)}, {"Items", mp}}},
      {"InfAdic", {{"infCpl", cfe.InfAdic.infCpl}, {"obsFisco", ObsFisco(cfe.InfAdic.obsFisco)}}},
      {"obsFisco", ObsFisco(cfe.obsFisco)},
      {"signature", Assinatura(cfe.signature)},
  };
  return Texto(j, indentacao);
}

// Same shape as the sale view for the groups both documents share, limited to the cancellation's
// fields; here versao is written directly as a number, without Numero.
std::string CFeCancParaJson(const TCFeCanc& canc, int indentacao) {
  const canc::Tide& ide = canc.ide;
  const canc::TenderEmit& ender = canc.Emit.EnderEmit;
  ordered_json endereco = Endereco(ender.xLgr, ender.nro, ender.xCpl, ender.xBairro, ender.xMun);
  endereco["CEP"] = ender.CEP;
  // infCFe carries its own dEmi, hEmi and dhEmi beside those of ide, each null when empty.
  const ordered_json j = {
      {"NomeArquivo", canc.NomeArquivo},
      {"infCFe",
       {{"versao", canc.infCFe.versao},
        {"ID", canc.infCFe.ID},
        {"chCanc", canc.infCFe.chCanc},
        {"dEmi", Data(canc.infCFe.dEmi())},
        {"hEmi", Hora(canc.infCFe.dhEmi)},
        {"dhEmi", DataHora(canc.infCFe.dhEmi)}}},
      {"ide",
       {{"cUF", ide.cUF},
        {"cNF", ide.cNF},
        {"modelo", ide.modelo},
        {"nserieSAT", ide.nserieSAT},
        {"nCFe", ide.nCFe},
        {"dEmi", Data(ide.dEmi())},
        {"hEmi", Hora(ide.dhEmi)},
        {"dhEmi", DataHora(ide.dhEmi)},
        {"cDV", ide.cDV},
        {"CNPJ", ide.CNPJ},
        {"signAC", ide.signAC},
        {"assinaturaQRCODE", ide.assinaturaQRCODE},
        {"numeroCaixa", ide.numeroCaixa}}},
      {"Emit",
       {{"CNPJ", canc.Emit.CNPJ},
        {"xNome", canc.Emit.xNome},
        {"xFant", canc.Emit.xFant},
        {"EnderEmit", endereco},
        {"IE", canc.Emit.IE},
        {"IM", canc.Emit.IM}}},
      {"Dest", {{"CNPJCPF", canc.Dest.CNPJCPF}}},
      {"Total", {{"vCFe", Numero(canc.Total.vCFe)}}},
      {"InfAdic", {{"obsFisco", ObsFisco(canc.InfAdic.obsFisco)}}},
      {"signature", Assinatura(canc.signature)},
  };
  return Texto(j, indentacao);
}

}  // namespace tarvo::cfe
