#include "cfe/cfe_r.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/codepage.h"
#include "platform/erro.h"

namespace tarvo::cfe {

namespace {

using T = TfiscTipoCampo;

constexpr std::size_t npos = std::string::npos;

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
  std::string s(Apara(texto));
  std::replace(s.begin(), s.end(), ',', '.');
  return Currency::FromTexto(s);
}

bool Preenchido(const std::string& s) { return !Apara(s).empty(); }

// The item number text as an integer; raises the conversion error otherwise.
int NumeroItem(const std::string& texto) {
  int valor = 0;
  const char* inicio = texto.data();
  const char* fim = texto.data() + texto.size();
  if (inicio != fim && *inicio == '+') ++inicio;
  const auto r = std::from_chars(inicio, fim, valor);
  if (texto.empty() || r.ec != std::errc() || r.ptr != fim) {
    throw Erro(fmt::format(fmt::runtime(kErroInteiroInvalido), texto));
  }
  return valor;
}

// Whether the first 50 characters of `texto`, lower-cased, hold "encoding"
// and, after it, "utf-8".
bool DeclaraUtf8(std::string_view texto) {
  const std::string inicio = MinusculasAscii(texto.substr(0, 50));
  const std::size_t p = inicio.find("encoding");
  return p != npos && inicio.find("utf-8", p + 8) != npos;
}

}  // namespace

TCFeR::TCFeR(TCFe& AOwner) : cfe_(AOwner) {}

bool TCFeR::LerXml() {
  const std::string& texto = leitor_.Arquivo();
  const char aspas = texto.find("versao='") != npos ? '\'' : '"';
  if (texto.find("<nserieSAT>") != npos) cfe_.Clear();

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
  std::string id = MaiusculasAscii(l.rAtributo("Id"));
  for (std::size_t p; (p = id.find("CFE")) != npos;) id.erase(p, 3);
  cfe_.infCFe.ID = id;
  // An absent or unreadable version keeps the value held.
  if (const auto v = Versao(l.rAtributo("versao"))) cfe_.infCFe.versao = *v;
  const std::string sb = std::string(Apara(l.rAtributo("versaoSB")));
  int versao_sb = 0;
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
  if (const std::string c = l.rCampo(T::tcStr, "cRegTrib").AsString(); !c.empty()) {
    emit.cRegTrib = Codigo(StrToRegTrib, c);
  }
  if (const std::string c = l.rCampo(T::tcStr, "cRegTribISSQN").AsString(); !c.empty()) {
    emit.cRegTribISSQN = Codigo(StrToRegTribISSQN, c);
  }
  if (const std::string c = l.rCampo(T::tcStr, "indRatISSQN").AsString(); !c.empty()) {
    emit.indRatISSQN = Codigo(StrToindRatISSQN, c);
  }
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
  // Each is handed to the reader alone, and the walk moves forward through
  // the section, so no item is searched or copied more than once.
  std::string documento = leitor_.Arquivo();
  const std::string_view texto = documento;
  const std::size_t inicio = texto.find("<det nItem=");
  if (inicio == npos) return;
  std::size_t fim_secao = texto.find("<total", inicio);
  if (fim_secao == npos) fim_secao = texto.size();
  const std::string_view secao = texto.substr(inicio, fim_secao - inicio);

  std::size_t cursor = 0;
  while (true) {
    const std::size_t det = secao.find("<det nItem=", cursor);
    if (det == npos) break;
    const std::size_t fecha = secao.find("</det>", det);
    if (fecha == npos) break;
    const std::string_view atual = secao.substr(det, fecha + 6 - det);
    cursor = fecha + 6;

    leitor_.SetArquivo(std::string(atual));
    // The number lies between the quote that follows "nItem=" and the next
    // one; a different quote character leaves it empty.
    std::string numero;
    const std::size_t q = det + 11;
    if (q < secao.size() && secao[q] == aspas) {
      const std::size_t q2 = atual.find(aspas, 12);
      if (q2 != npos) numero = std::string(atual.substr(12, q2 - 12));
    }
    LerItem(numero);
  }
  leitor_.SetArquivo(std::move(documento));
}

void TCFeR::LerItem(const std::string& numero) {
  TLeitor& l = leitor_;
  const int n_item = NumeroItem(numero);
  const std::string q(1, leitor_.Arquivo()[11]);
  l.rExtrai(1, "det nItem=" + q + numero + q, "det");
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
    prod.qCom = l.rCampo(T::tcDe4, "qCom").AsCurrency();
    prod.vUnCom = l.rCampo(T::tcDe10, "vUnCom").AsFloat();
    prod.vProd = l.rCampo(T::tcDe2, "vProd").AsCurrency();
    prod.indRegra = Codigo(StrToindRegra, l.rCampo(T::tcStr, "indRegra").AsString());
    prod.vDesc = l.rCampo(T::tcDe2, "vDesc").AsCurrency();
    prod.vOutro = l.rCampo(T::tcDe2, "vOutro").AsCurrency();
    prod.vItem = l.rCampo(T::tcDe2, "vItem").AsCurrency();
    prod.vRatDesc = l.rCampo(T::tcDe2, "vRatDesc").AsCurrency();
    prod.vRatAcr = l.rCampo(T::tcDe2, "vRatAcr").AsCurrency();
    prod.EhCombustivel = prod.indRegra == TfiscindRegra::irTruncamento;
    for (int n = 1; !l.rExtrai(3, "obsFiscoDet", "", n).empty(); ++n) {
      TobsFiscoDetCollectionItem& obs = prod.obsFiscoDet.New();
      obs.xCampoDet = l.rAtributo("xCampoDet");
      obs.xTextoDet = l.rCampo(T::tcStr, "xTextoDet").AsString();
    }
    // Back to the prod group, which the observations replaced.
    l.SetGrupo(l.Nivel(2));
    prod.cANP = static_cast<int>(l.rCampo(T::tcInt64, "cANP").AsInt64());
  }

  if (!l.rExtrai(2, "imposto").empty()) LerImposto(det.Imposto);
}

void TCFeR::LerImposto(TImposto& imposto) {
  TLeitor& l = leitor_;
  imposto.vItem12741 = l.rCampo(T::tcDe2, "vItem12741").AsCurrency();

  if (!l.rExtrai(3, "ICMS").empty()) {
    TICMS& icms = imposto.ICMS;
    icms.orig = Codigo(StrToOrigemMercadoria, l.rCampo(T::tcStr, "Orig").AsString());
    icms.CST = Codigo(StrToCSTIcms, l.rCampo(T::tcStr, "CST").AsString());
    icms.CSOSN = Codigo(StrToCSOSNIcms, std::to_string(l.rCampo(T::tcInt, "CSOSN").AsInt64()));
    icms.pICMS = l.rCampo(T::tcDe2, "pICMS").AsCurrency();
    icms.vICMS = l.rCampo(T::tcDe2, "vICMS").AsCurrency();
  }
  if (!l.rExtrai(3, "PIS").empty()) {
    TPIS& pis = imposto.PIS;
    pis.CST = Codigo(StrToCSTPis, l.rCampo(T::tcStr, "CST").AsString());
    pis.vBC = l.rCampo(T::tcDe2, "vBC").AsCurrency();
    pis.pPIS = l.rCampo(T::tcDe4, "pPIS").AsCurrency();
    pis.vPIS = l.rCampo(T::tcDe2, "vPIS").AsCurrency();
    pis.qBCProd = l.rCampo(T::tcDe4, "qBCProd").AsCurrency();
    pis.vAliqProd = l.rCampo(T::tcDe4, "vAliqProd").AsCurrency();
  }
  if (!l.rExtrai(3, "PISST").empty()) {
    TPISST& pisst = imposto.PISST;
    pisst.vBc = l.rCampo(T::tcDe2, "vBC").AsCurrency();
    pisst.pPis = l.rCampo(T::tcDe4, "pPIS").AsCurrency();
    pisst.qBCProd = l.rCampo(T::tcDe4, "qBCProd").AsCurrency();
    pisst.vAliqProd = l.rCampo(T::tcDe4, "vAliqProd").AsCurrency();
    pisst.vPIS = l.rCampo(T::tcDe2, "vPIS").AsCurrency();
  }
  if (!l.rExtrai(3, "COFINS").empty()) {
    TCOFINS& cofins = imposto.COFINS;
    cofins.CST = Codigo(StrToCSTCofins, l.rCampo(T::tcStr, "CST").AsString());
    cofins.vBC = l.rCampo(T::tcDe2, "vBC").AsCurrency();
    cofins.pCOFINS = l.rCampo(T::tcDe4, "pCOFINS").AsCurrency();
    cofins.qBCProd = l.rCampo(T::tcDe4, "qBCProd").AsCurrency();
    cofins.vAliqProd = l.rCampo(T::tcDe4, "vAliqProd").AsCurrency();
    cofins.vCOFINS = l.rCampo(T::tcDe2, "vCOFINS").AsCurrency();
  }
  if (!l.rExtrai(3, "COFINSST").empty()) {
    TCOFINSST& cofinsst = imposto.COFINSST;
    cofinsst.vBC = l.rCampo(T::tcDe2, "vBC").AsCurrency();
    cofinsst.pCOFINS = l.rCampo(T::tcDe4, "pCOFINS").AsCurrency();
    cofinsst.qBCProd = l.rCampo(T::tcDe4, "qBCProd").AsCurrency();
    cofinsst.vAliqProd = l.rCampo(T::tcDe4, "vAliqProd").AsCurrency();
    cofinsst.vCOFINS = l.rCampo(T::tcDe2, "vCOFINS").AsCurrency();
  }
  if (!l.rExtrai(3, "ISSQN").empty()) {
    TISSQN& issqn = imposto.ISSQN;
    issqn.vDeducISSQN = l.rCampo(T::tcDe2, "vDeducISSQN").AsCurrency();
    issqn.vBC = l.rCampo(T::tcDe2, "vBC").AsCurrency();
    issqn.vAliq = l.rCampo(T::tcDe2, "vAliq").AsCurrency();
    issqn.vISSQN = l.rCampo(T::tcDe2, "vISSQN").AsCurrency();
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
  total.vCFe = l.rCampo(T::tcDe2, "vCFe").AsCurrency();
  total.vCFeLei12741 = l.rCampo(T::tcDe2, "vCFeLei12741").AsCurrency();
  auto le = [&l](Currency& campo, const char* tag) {
    campo = l.rCampo(T::tcDe2, tag).AsCurrency();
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
  cfe_.Pagto.vTroco = l.rCampo(T::tcDe2, "vTroco").AsCurrency();
  for (int n = 1; !l.rExtrai(2, "MP", "", n).empty(); ++n) {
    TMPCollectionItem& mp = cfe_.Pagto.New();
    mp.cMP = Codigo(StrToCodigoMP, l.rCampo(T::tcStr, "cMP").AsString());
    mp.vMP = l.rCampo(T::tcDe2, "vMP").AsCurrency();
    mp.cAdmC = l.rCampo(T::tcInt, "cAdmC").AsInteger();
    if (cfe_.infCFe.versao >= kVersao009) mp.cAut = l.rCampo(T::tcStr, "cAut").AsString();
  }
}

void TCFeR::LerInfAdic() {
  TLeitor& l = leitor_;
  if (l.rExtrai(1, "infAdic").empty()) return;
  cfe_.InfAdic.infCpl = l.rCampo(T::tcStr, "infCpl").AsString();
  if (cfe_.infCFe.versao > kVersao007) return;
  for (int n = 1; !l.rExtrai(2, "obsFisco", "", n).empty(); ++n) {
    TobsFiscoCollectionItem obs;
    obs.xCampo = l.rAtributo("xCampo");
    obs.xTexto = l.rCampo(T::tcStr, "xTexto").AsString();
    cfe_.InfAdic.obsFisco.New() = obs;
    cfe_.obsFisco.New() = obs;
  }
}

void TCFeR::LerObsFiscoDocumento() {
  if (cfe_.infCFe.versao < kVersao008) return;
  TLeitor& l = leitor_;
  for (int n = 1; !l.rExtrai(1, "obsFisco", "", n).empty(); ++n) {
    TobsFiscoCollectionItem& obs = cfe_.obsFisco.New();
    obs.xCampo = l.rAtributo("xCampo");
    obs.xTexto = l.rCampo(T::tcStr, "xTexto").AsString();
  }
}

void TCFeR::LerSignature() {
  TLeitor& l = leitor_;
  l.SetGrupo(l.Arquivo());
  TSignature& s = cfe_.signature;
  s.URI = l.rAtributo("Reference URI=");
  s.DigestValue = l.rCampo(T::tcStr, "DigestValue").AsString();
  s.SignatureValue = l.rCampo(T::tcStr, "SignatureValue").AsString();
  s.X509Certificate = l.rCampo(T::tcStr, "X509Certificate").AsString();
}

// ---- TCFe: reading ----

void TCFe::SetXMLString(const std::string& AValue) {
  std::string texto;
  if (DeclaraUtf8(AValue)) {
    // Bytes that are not UTF-8 in spite of the declaration are read through
    // the code page.
    texto = Utf8Valido(AValue) ? AValue : AnsiParaUtf8(AValue);
    if (texto.starts_with("\xEF\xBB\xBF")) texto.erase(0, 3);
    if (const std::size_t p = texto.find("<?"); p != npos) {
      const std::size_t q = texto.find("?>", p + 2);
      if (q != npos) texto.erase(p, q + 2 - p);
    }
  } else {
    texto = AnsiParaUtf8(AValue);
  }
  TCFeR leitor(*this);
  leitor.Leitor().SetArquivo(std::move(texto));
  leitor.LerXml();
  xml_original_ = AValue;
}

bool TCFe::LoadFromFile(const std::string& AFileName) {
  const std::string bytes = LeArquivo(AFileName);
  std::string texto;
  bool unicode = true;
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    texto = bytes.substr(3);
  } else if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    const bool little = bytes[0] == '\xFF';
    std::u16string u16;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      u16 += static_cast<char16_t>(little ? (a | (b << 8)) : ((a << 8) | b));
    }
    texto = Utf16ParaUtf8(u16);
  } else {
    texto = bytes;
    unicode = false;
  }
  // Text read through a byte-order mark becomes bytes the declaration
  // describes: kept as UTF-8 when it says UTF-8, the code page otherwise.
  if (unicode && !DeclaraUtf8(texto)) texto = Utf8ParaAnsi(texto);

  // Lines joined with CR LF after each one.
  std::string linhas;
  linhas.reserve(texto.size() + texto.size() / 16 + 2);
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t quebra = texto.find_first_of("\r\n", i);
    if (quebra == npos) {
      linhas.append(texto, i, npos).append("\r\n");
      break;
    }
    linhas.append(texto, i, quebra - i).append("\r\n");
    i = quebra + ((texto[quebra] == '\r' && quebra + 1 < texto.size() && texto[quebra + 1] == '\n')
                      ? 2
                      : 1);
  }
  SetXMLString(linhas);
  NomeArquivo = AFileName;
  return true;
}

}  // namespace tarvo::cfe
