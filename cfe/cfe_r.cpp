/*
 * Fills a TCFe from sale CF-e text. LerXml reads the groups in document order through helpers that
 * share the reader and the document. LerInfCFe runs first because the version it stores decides
 * whether later helpers read CEST, cAut and the fiscal observations. Items are read one at a time
 * by narrowing the reader to each det element. TCFe::SetXMLString runs a new reader over a given
 * text and keeps that text once reading returns.
 */
#include "cfe/cfe_r.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "cfe/texto_xml.h"
#include "platform/codepage.h"
#include "platform/erro.h"

namespace tarvo::cfe {

namespace {

using T = TfiscTipoCampo;

constexpr std::size_t npos = std::string::npos;

// Thresholds compared with infCFe.versao as read by Versao.
const Currency kVersao007 = Currency::FromUnidades(700);
const Currency kVersao008 = Currency::FromUnidades(800);
const Currency kVersao009 = Currency::FromUnidades(900);

// A code read through its table; an unknown or empty code gives the table's
// fallback, as the reader does not stop on codes.
template <typename E>
E Codigo(E (*conversao)(bool&, std::string_view), const std::string& codigo) {
  bool ok = false;
  return conversao(ok, codigo);
}

// A layout version written with either decimal mark ("0.08", "0,08").
std::optional<Currency> Versao(const std::string& texto) {
  // Surrounding blanks are trimmed and a comma mark becomes a point, e.g. " 0,08 " is parsed as
  // "0.08"; text FromTexto cannot parse gives no value.
  std::string s(Apara(texto));
  std::replace(s.begin(), s.end(), ',', '.');
  return Currency::FromTexto(s);
}

// Whitespace-only text counts as not filled.
bool Preenchido(const std::string& s) { return !Apara(s).empty(); }

// The item number text as an integer; raises the conversion error otherwise.
int NumeroItem(const std::string& texto) {
  int valor = 0;
  const char* inicio = texto.data();
  const char* fim = texto.data() + texto.size();
  // One leading '+' is skipped because from_chars rejects it; a sign alone leaves nothing to parse
  // and raises.
  if (inicio != fim && *inicio == '+') ++inicio;
  const auto r = std::from_chars(inicio, fim, valor);
  // The whole text must be the number: e.g. "3" gives 3, while "", "3a" or " 3" raise.
  if (texto.empty() || r.ec != std::errc() || r.ptr != fim) {
    throw Erro(fmt::format(fmt::runtime(kErroInteiroInvalido), texto));
  }
  return valor;
}

}  // namespace

TCFeR::TCFeR(TCFe& AOwner) : cfe_(AOwner) {}

bool TCFeR::LerXml() {
  // The quote style comes from the version attribute: if "versao='" appears anywhere, item numbers
  // are expected in single quotes, otherwise in double quotes.
  const char aspas = AchaTexto(leitor_.Arquivo(), "versao='") != npos ? '\'' : '"';
  // The document is cleared only for text containing nserieSAT; other text is read over the values
  // already held, so fields it lacks keep them.
  if (leitor_.PosTag("<nserieSAT>") != npos) cfe_.Clear();

  // Order matters: LerInfCFe stores the version that LerDet, LerPgto, LerInfAdic and
  // LerObsFiscoDocumento test.
  LerInfCFe();
  LerIde();
  LerEmit();
  LerDest();
  LerEntrega();
  LerDet(aspas);
  LerTotal();
  LerPgto();
  LerInfAdic();
  LerObsFiscoDocumento();
  LerSignature();
  return true;
}

void TCFeR::LerInfCFe() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "infCFe").empty()) return;
  // Same rule as for the cancellation key: the key is upper-cased and every "CFE" removed, e.g.
  // "CFe35" becomes "35".
  std::string id = MaiusculasAscii(l.rAtributo("Id"));
  for (std::size_t p; (p = id.find("CFE")) != npos;) id.erase(p, 3);
  cfe_.infCFe.ID = id;
  // An absent or unreadable version keeps the value held.
  if (const auto v = Versao(l.rAtributo("versao"))) cfe_.infCFe.versao = *v;
  const std::string sb = std::string(Apara(l.rAtributo("versaoSB")));
  int versao_sb = 0;
  // versaoSB changes only when the whole trimmed text parses as an integer; e.g. "12x" keeps the
  // held value.
  if (!sb.empty() && std::from_chars(sb.data(), sb.data() + sb.size(), versao_sb).ptr ==
                         sb.data() + sb.size()) {
    cfe_.infCFe.versaoSB = versao_sb;
  }
  if (const auto v = Versao(l.rAtributo("versaoDadosEnt"))) {
    cfe_.infCFe.versaoDadosEnt = *v;
  }
}

void TCFeR::LerIde() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "ide").empty()) return;
  Tide& ide = cfe_.ide;
  ide.cUF = l.rCampo(T::tcInt, "cUF").AsInteger();
  ide.cNF = l.rCampo(T::tcInt, "cNF").AsInteger();
  ide.modelo = l.rCampo(T::tcInt, "mod").AsInteger();
  ide.nserieSAT = l.rCampo(T::tcInt, "nserieSAT").AsInteger();
  ide.nCFe = l.rCampo(T::tcInt, "nCFe").AsInteger();
  ide.SetdEmi(l.rCampo(T::tcDatCFe, "dEmi").AsDateTime());
  ide.SethEmi(l.rCampo(T::tcHorCFe, "hEmi").AsDateTime());
  ide.cDV = l.rCampo(T::tcInt, "cDV").AsInteger();
  // An unknown or missing tpAmb gives the conversion's fallback, as Codigo ignores its success
  // flag.
  ide.tpAmb = Codigo(StrToTipoAmbiente, l.rCampo(T::tcStr, "tpAmb").AsString());
  ide.CNPJ = l.rCampo(T::tcEsp, "CNPJ").AsString();
  ide.signAC = l.rCampo(T::tcStr, "signAC").AsString();
  ide.assinaturaQRCODE = l.rCampo(T::tcStr, "assinaturaQRCODE").AsString();
  ide.numeroCaixa = l.rCampo(T::tcInt, "numeroCaixa").AsInteger();
}

void TCFeR::LerEmit() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "emit").empty()) return;
  TEmit& emit = cfe_.Emit;
  // Sale data carries few issuer fields: those it lacks keep the values the
  // document was prepared with.
  auto mantem = [](std::string& campo, std::string lido) {
    if (Preenchido(lido)) campo = std::move(lido);
  };
  mantem(emit.CNPJ, l.rCampoCNPJCPF());
  mantem(emit.xNome, l.rCampo(T::tcStr, "xNome").AsString());
  mantem(emit.xFant, l.rCampo(T::tcStr, "xFant").AsString());
  mantem(emit.IE, l.rCampo(T::tcStr, "IE").AsString());
  mantem(emit.IM, l.rCampo(T::tcStr, "IM").AsString());
  // These codes change only when the text is not empty; an empty tag keeps the held value.
  if (const std::string c = l.rCampo(T::tcStr, "cRegTrib").AsString(); !c.empty()) {
    emit.cRegTrib = Codigo(StrToRegTrib, c);
  }
  if (const std::string c = l.rCampo(T::tcStr, "cRegTribISSQN").AsString(); !c.empty()) {
    emit.cRegTribISSQN = Codigo(StrToRegTribISSQN, c);
  }
  if (const std::string c = l.rCampo(T::tcStr, "indRatISSQN").AsString(); !c.empty()) {
    emit.indRatISSQN = Codigo(StrToindRatISSQN, c);
  }
  // Unlike the issuer fields above, the address fields are overwritten whenever enderEmit is
  // present, even with empty values.
  if (l.rExtrai(2, "enderEmit").empty()) return;
  TenderEmit& ender = emit.EnderEmit;
  ender.xLgr = l.rCampo(T::tcStr, "xLgr").AsString();
  ender.nro = l.rCampo(T::tcStr, "nro").AsString();
  ender.xCpl = l.rCampo(T::tcStr, "xCpl").AsString();
  ender.xBairro = l.rCampo(T::tcStr, "xBairro").AsString();
  ender.xMun = l.rCampo(T::tcStr, "xMun").AsString();
  ender.CEP = l.rCampo(T::tcInt, "CEP").AsInteger();
}

void TCFeR::LerDest() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "dest").empty()) return;
  cfe_.Dest.CNPJCPF = l.rCampoCNPJCPF();
  cfe_.Dest.xNome = l.rCampo(T::tcStr, "xNome").AsString();
}

void TCFeR::LerEntrega() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "entrega").empty()) return;
  TEntrega& e = cfe_.Entrega;
  e.xLgr = l.rCampo(T::tcStr, "xLgr").AsString();
  e.nro = l.rCampo(T::tcStr, "nro").AsString();
  e.xCpl = l.rCampo(T::tcStr, "xCpl").AsString();
  e.xBairro = l.rCampo(T::tcStr, "xBairro").AsString();
  e.xMun = l.rCampo(T::tcStr, "xMun").AsString();
  e.UF = l.rCampo(T::tcStr, "UF").AsString();
}

void TCFeR::LerDet(char aspas) {
  // The items lie between the first "<det nItem=" and the first "<total".
  // Each is handed to the reader alone, as a part of the document text, and
  // the walk moves forward through the section, so no item is searched or
  // copied more than once.
  TLeitor& l = leitor_;
  const std::string_view texto = l.Arquivo();
  const std::size_t inicio = l.PosTag("<det nItem=");
  // Text without items leaves Det as it was.
  if (inicio == npos) return;
  std::size_t fim_secao = l.PosTag("<total", inicio);
  // Without a total group the section runs to the end of the text.
  if (fim_secao == npos) fim_secao = texto.size();
  // Room for the items at once; never more than the section could hold
  // ("<det nItem=" and "</det>" take 17 characters).
  const std::size_t itens = std::min(l.ContaInicios("det"), (fim_secao - inicio) / 17);
  cfe_.Det.Reserve(cfe_.Det.Count() + static_cast<int>(itens));

  std::size_t cursor = inicio;
  while (true) {
    const std::size_t det = l.PosTag("<det nItem=", cursor);
    // 11 is the length of "<det nItem="; an item whose opening or closing tag runs past the end of
    // the section stops the walk.
    if (det == npos || det + 11 > fim_secao) break;
    const std::size_t fecha = l.PosTag("</det>", det);
    if (fecha == npos || fecha + 6 > fim_secao) break;
    const std::string_view atual = texto.substr(det, fecha + 6 - det);
    // 6 is the length of "</det>", so the cursor lands just after the item and the next search
    // starts there.
    cursor = fecha + 6;

    // The number lies between the quote that follows "nItem=" and the next
    // one; a different quote character leaves it empty.
    std::string numero;
    // In atual the quote sits at index 11 and the number starts at 12. For example, in <det
    // nItem="3"> the closing quote is at 13 and numero is "3". An empty number later makes
    // NumeroItem raise.
    if (det + 11 < fim_secao && texto[det + 11] == aspas) {
      const std::size_t q2 = atual.find(aspas, 12);
      if (q2 != npos) numero = std::string(atual.substr(12, q2 - 12));
    }
    // The reader sees only this item while LerItem runs; LiberaArquivo restores the whole text for
    // the next search.
    l.LimitaArquivo(atual);
    LerItem(numero);
    l.LiberaArquivo();
  }
}

void TCFeR::LerItem(const std::string& numero) {
  TLeitor& l = leitor_;
  // The number is parsed before anything is added, so an unreadable number raises without creating
  // an item.
  const int n_item = NumeroItem(numero);
  // Index 11 of the narrowed text is the quote after "nItem=", so the group is looked up with the
  // quote style it was written in.
  const std::string q(1, l.Arquivo()[11]);
  l.rExtrai(1, "det nItem=" + q + numero + q, "det");
  // The item is added to Det before its fields are read, so a read that raises further on leaves
  // it partly filled.
  TDetCollectionItem& det = cfe_.Det.New();
  det.nItem = n_item;
  det.infAdProd = l.rCampo(T::tcStr, "infAdProd").AsString();

  if (!l.rExtrai(2, "prod").empty()) {
    TProd& prod = det.Prod;
    prod.cProd = l.rCampo(T::tcStr, "cProd").AsString();
    prod.cEAN = l.rCampo(T::tcStr, "cEAN").AsString();
    prod.xProd = l.rCampo(T::tcStr, "xProd").AsString();
    prod.NCM = l.rCampo(T::tcStr, "NCM").AsString();
    if (cfe_.infCFe.versao >= kVersao008) prod.CEST = l.rCampo(T::tcStr, "CEST").AsString();
    prod.CFOP = l.rCampo(T::tcEsp, "CFOP").AsString();
    prod.uCom = l.rCampo(T::tcStr, "uCom").AsString();
    prod.qCom = l.rCampoMoeda(T::tcDe4, "qCom");
    prod.vUnCom = l.rCampo(T::tcDe10, "vUnCom").AsFloat();
    prod.vProd = l.rCampoMoeda(T::tcDe2, "vProd");
    prod.indRegra = Codigo(StrToindRegra, l.rCampo(T::tcStr, "indRegra").AsString());
    prod.vDesc = l.rCampoMoeda(T::tcDe2, "vDesc");
    prod.vOutro = l.rCampoMoeda(T::tcDe2, "vOutro");
    prod.vItem = l.rCampoMoeda(T::tcDe2, "vItem");
    prod.vRatDesc = l.rCampoMoeda(T::tcDe2, "vRatDesc");
    prod.vRatAcr = l.rCampoMoeda(T::tcDe2, "vRatAcr");
    // EhCombustivel is true exactly when indRegra is irTruncamento.
    prod.EhCombustivel = prod.indRegra == TfiscindRegra::irTruncamento;
    TLeitor::TPercurso observacoes;
    while (!l.rExtraiProximo(3, "obsFiscoDet", observacoes).empty()) {
      TobsFiscoDetCollectionItem& obs = prod.obsFiscoDet.New();
      obs.xCampoDet = l.rAtributo("xCampoDet");
      obs.xTextoDet = l.rCampo(T::tcStr, "xTextoDet").AsString();
    }
    // Back to the prod group, which the observations replaced.
    l.SetGrupoNivel(2);
    // cANP is read as a 64-bit integer and narrowed to int.
    prod.cANP = static_cast<int>(l.rCampo(T::tcInt64, "cANP").AsInt64());
  }

  if (!l.rExtrai(2, "imposto").empty()) LerImposto(det.Imposto);
}

void TCFeR::LerImposto(TImposto& imposto) {
  TLeitor& l = leitor_;
  // vItem12741 lies directly in imposto, so it is read before any tax subgroup takes the group's
  // place.
  imposto.vItem12741 = l.rCampoMoeda(T::tcDe2, "vItem12741");

  if (!l.rExtrai(3, "ICMS").empty()) {
    TICMS& icms = imposto.ICMS;
    icms.orig = Codigo(StrToOrigemMercadoria, l.rCampo(T::tcStr, "Orig").AsString());
    icms.CST = Codigo(StrToCSTIcms, l.rCampo(T::tcStr, "CST").AsString());
    // CSOSN is read as an integer and turned back into text for the table, so leading zeros are
    // dropped; e.g. "0102" is looked up as "102".
    icms.CSOSN = Codigo(StrToCSOSNIcms, std::to_string(l.rCampo(T::tcInt, "CSOSN").AsInt64()));
    icms.pICMS = l.rCampoMoeda(T::tcDe2, "pICMS");
    icms.vICMS = l.rCampoMoeda(T::tcDe2, "vICMS");
  }
  if (!l.rExtrai(3, "PIS").empty()) {
    TPIS& pis = imposto.PIS;
    pis.CST = Codigo(StrToCSTPis, l.rCampo(T::tcStr, "CST").AsString());
    pis.vBC = l.rCampoMoeda(T::tcDe2, "vBC");
    pis.pPIS = l.rCampoMoeda(T::tcDe4, "pPIS");
    pis.vPIS = l.rCampoMoeda(T::tcDe2, "vPIS");
    pis.qBCProd = l.rCampoMoeda(T::tcDe4, "qBCProd");
    pis.vAliqProd = l.rCampoMoeda(T::tcDe4, "vAliqProd");
  }
  if (!l.rExtrai(3, "PISST").empty()) {
    TPISST& pisst = imposto.PISST;
    // The vBc member is filled from the vBC tag.
    pisst.vBc = l.rCampoMoeda(T::tcDe2, "vBC");
    pisst.pPis = l.rCampoMoeda(T::tcDe4, "pPIS");
    pisst.qBCProd = l.rCampoMoeda(T::tcDe4, "qBCProd");
    pisst.vAliqProd = l.rCampoMoeda(T::tcDe4, "vAliqProd");
    pisst.vPIS = l.rCampoMoeda(T::tcDe2, "vPIS");
  }
  if (!l.rExtrai(3, "COFINS").empty()) {
    TCOFINS& cofins = imposto.COFINS;
    cofins.CST = Codigo(StrToCSTCofins, l.rCampo(T::tcStr, "CST").AsString());
    cofins.vBC = l.rCampoMoeda(T::tcDe2, "vBC");
    cofins.pCOFINS = l.rCampoMoeda(T::tcDe4, "pCOFINS");
    cofins.qBCProd = l.rCampoMoeda(T::tcDe4, "qBCProd");
    cofins.vAliqProd = l.rCampoMoeda(T::tcDe4, "vAliqProd");
    cofins.vCOFINS = l.rCampoMoeda(T::tcDe2, "vCOFINS");
  }
  if (!l.rExtrai(3, "COFINSST").empty()) {
    TCOFINSST& cofinsst = imposto.COFINSST;
    cofinsst.vBC = l.rCampoMoeda(T::tcDe2, "vBC");
    cofinsst.pCOFINS = l.rCampoMoeda(T::tcDe4, "pCOFINS");
    cofinsst.qBCProd = l.rCampoMoeda(T::tcDe4, "qBCProd");
    cofinsst.vAliqProd = l.rCampoMoeda(T::tcDe4, "vAliqProd");
    cofinsst.vCOFINS = l.rCampoMoeda(T::tcDe2, "vCOFINS");
  }
  if (!l.rExtrai(3, "ISSQN").empty()) {
    TISSQN& issqn = imposto.ISSQN;
    issqn.vDeducISSQN = l.rCampoMoeda(T::tcDe2, "vDeducISSQN");
    issqn.vBC = l.rCampoMoeda(T::tcDe2, "vBC");
    issqn.vAliq = l.rCampoMoeda(T::tcDe2, "vAliq");
    issqn.vISSQN = l.rCampoMoeda(T::tcDe2, "vISSQN");
    issqn.cMunFG = l.rCampo(T::tcInt, "cMunFG").AsInteger();
    issqn.cListServ = l.rCampo(T::tcStr, "cListServ").AsString();
    issqn.cServTribMun = l.rCampo(T::tcStr, "cServTribMun").AsString();
    issqn.cNatOp = l.rCampo(T::tcInt, "cNatOp").AsInteger();
    issqn.indIncFisc =
        Codigo(StrToindIncentivo, std::to_string(l.rCampo(T::tcInt, "indIncFisc").AsInt64()));
  }
}

void TCFeR::LerTotal() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "total").empty()) return;
  TTotal& total = cfe_.Total;
  // vCFe and vCFeLei12741 are read at the total level, before the subgroups narrow the search.
  total.vCFe = l.rCampoMoeda(T::tcDe2, "vCFe");
  total.vCFeLei12741 = l.rCampoMoeda(T::tcDe2, "vCFeLei12741");
  // Every total value is a currency field with two decimals.
  auto le = [&l](Currency& campo, const char* tag) {
    campo = l.rCampoMoeda(T::tcDe2, tag);
  };
  if (!l.rExtrai(2, "ICMSTot").empty()) {
    TICMSTot& t = total.ICMSTot;
    le(t.vICMS, "vICMS");
    le(t.vProd, "vProd");
    le(t.vDesc, "vDesc");
    le(t.vPIS, "vPIS");
    le(t.vCOFINS, "vCOFINS");
    le(t.vPISST, "vPISST");
    le(t.vCOFINSST, "vCOFINSST");
    le(t.vOutro, "vOutro");
  }
  if (!l.rExtrai(2, "ISSQNtot").empty()) {
    TISSQNtot& t = total.ISSQNtot;
    le(t.vBC, "vBC");
    le(t.vISS, "vISS");
    le(t.vPIS, "vPIS");
    le(t.vCOFINS, "vCOFINS");
    le(t.vPISST, "vPISST");
    le(t.vCOFINSST, "vCOFINSST");
  }
  if (!l.rExtrai(2, "DescAcrEntr").empty()) {
    le(total.DescAcrEntr.vDescSubtot, "vDescSubtot");
    le(total.DescAcrEntr.vAcresSubtot, "vAcresSubtot");
  }
}

void TCFeR::LerPgto() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "pgto").empty()) return;
  cfe_.Pagto.vTroco = l.rCampoMoeda(T::tcDe2, "vTroco");
  TLeitor::TPercurso pagamentos;
  // Each MP match appends one payment entry; with no MP the collection is unchanged.
  while (!l.rExtraiProximo(2, "MP", pagamentos).empty()) {
    TMPCollectionItem& mp = cfe_.Pagto.New();
    mp.cMP = Codigo(StrToCodigoMP, l.rCampo(T::tcStr, "cMP").AsString());
    mp.vMP = l.rCampoMoeda(T::tcDe2, "vMP");
    mp.cAdmC = l.rCampo(T::tcInt, "cAdmC").AsInteger();
    // cAut is read only once the version reaches kVersao009; otherwise the entry keeps its initial
    // value.
    if (cfe_.infCFe.versao >= kVersao009) mp.cAut = l.rCampo(T::tcStr, "cAut").AsString();
  }
}

void TCFeR::LerInfAdic() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "infAdic").empty()) return;
  cfe_.InfAdic.infCpl = l.rCampo(T::tcStr, "infCpl").AsString();
  // For versions above kVersao007 the observations are not read here; LerObsFiscoDocumento reads
  // them from the document level.
  if (cfe_.infCFe.versao > kVersao007) return;
  TLeitor::TPercurso observacoes;
  while (!l.rExtraiProximo(2, "obsFisco", observacoes).empty()) {
    TobsFiscoCollectionItem obs;
    obs.xCampo = l.rAtributo("xCampo");
    obs.xTexto = l.rCampo(T::tcStr, "xTexto").AsString();
    // Each observation is stored twice: once in InfAdic.obsFisco and once in the document-level
    // list that later versions fill directly.
    cfe_.InfAdic.obsFisco.New() = obs;
    cfe_.obsFisco.New() = obs;
  }
}

void TCFeR::LerObsFiscoDocumento() {
  if (cfe_.infCFe.versao < kVersao008) return;
  TLeitor& l = leitor_;
  TLeitor::TPercurso observacoes;
  // The walk runs at level 1, unlike the level-2 walk inside infAdic, and appends to the
  // document-level list.
  while (!l.rExtraiProximo(1, "obsFisco", observacoes).empty()) {
    TobsFiscoCollectionItem& obs = cfe_.obsFisco.New();
    obs.xCampo = l.rAtributo("xCampo");
    obs.xTexto = l.rCampo(T::tcStr, "xTexto").AsString();
  }
}

void TCFeR::LerSignature() {
  TLeitor& l = leitor_;
  // Level 0 lets the signature fields be found outside the groups extracted before.
  l.SetGrupoNivel(0);
  TSignature& s = cfe_.signature;
  s.URI = l.rAtributo("Reference URI=");
  s.DigestValue = l.rCampo(T::tcStr, "DigestValue").AsString();
  s.SignatureValue = l.rCampo(T::tcStr, "SignatureValue").AsString();
  s.X509Certificate = l.rCampo(T::tcStr, "X509Certificate").AsString();
}

// ---- TCFe: reading ----

void TCFe::SetXMLString(const std::string& AValue) {
  // The text is read in place and kept afterwards: a copy of it when it is
  // this document's own, which reading clears.
  if (&AValue == &xml_original_) {
    const std::string copia = AValue;
    SetXMLString(copia);
    return;
  }
  // A new reader for each call, holding this document by reference.
  TCFeR leitor(*this);
  LeTextoComAlertas(leitor, AValue, alertas_leitura_);
  // The text is stored only after reading returns; a read that raises leaves the previous text in
  // place.
  xml_original_ = AValue;
}

bool TCFe::LoadFromFile(const std::string& AFileName) {
  SetXMLString(LeArquivoXml(AFileName));
  // The file name is set after reading, so nothing done during the read can overwrite it.
  NomeArquivo = AFileName;
  return true;
}

}  // namespace tarvo::cfe
