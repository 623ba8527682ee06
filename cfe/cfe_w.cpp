/*
 * Writes a TCFe as CF-e XML text through a TGerador and caches the result on the document.
 * TCFe::GerarXML builds a TCFeW, copies the document's formatting options into it, and calls
 * GerarXml. GerarXml opens the CFe and infCFe groups and fills them section by section: ide, emit,
 * dest, entrega, each det with its prod and imposto, total, pgto, infAdic and obsFisco. If the
 * signature option allows, it then appends a block that TSignature writes with its own generator.
 * Problems become alerts in the generator's list instead of stopping the output, and GerarXml is
 * true only when that list is empty. apenas_tags_aplicacao_ must be set before any Gerar* step
 * runs; when true, those steps leave out many fields (cUF, vProd, vICMS, the totals and others).
 */
#include "cfe/cfe_w.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::cfe {

namespace {

using T = TfiscTipoCampo;

// Exceeding any of these counts only adds an alert; every entry is still written. kMaximoXCampo is
// measured in characters as Caracteres counts them, not in bytes.
constexpr int kMaximoItens = 500;
constexpr int kMaximoPagamentos = 10;
constexpr int kMaximoObsFisco = 10;
constexpr size_t kMaximoXCampo = 20;

// With one overload per enum, the writers can pass any code through Codigo without naming its
// converter.
std::string Codigo(TfiscTipoAmbiente v) { return TipoAmbienteToStr(v); }
std::string Codigo(TfiscOrigemMercadoria v) { return OrigemMercadoriaToStr(v); }
std::string Codigo(TfiscCSOSNIcms v) { return CSOSNIcmsToStr(v); }
std::string Codigo(TfiscCSTIcms v) { return CSTIcmsToStr(v); }
std::string Codigo(TfiscCstPis v) { return CSTPisToStr(v); }
std::string Codigo(TfiscCstCofins v) { return CSTCofinsToStr(v); }
std::string Codigo(TfiscRegTrib v) { return RegTribToStr(v); }
std::string Codigo(TfiscRegTribISSQN v) { return RegTribISSQNToStr(v); }
std::string Codigo(TfiscindRatISSQN v) { return indRatISSQNToStr(v); }
std::string Codigo(TfiscindRegra v) { return indRegraToStr(v); }
std::string Codigo(TfiscindIncentivo v) { return indIncentivoToStr(v); }
std::string Codigo(TfiscCodigoMP v) { return CodigoMPToStr(v); }

// Compares raw units, so any amount above zero counts, however small. Zero and negative amounts
// both count as absent when deciding whether to write optional groups.
bool Positivo(const Currency& v) { return v.Unidades() > 0; }

// Strips every byte at or below the space character (space, tab, newline and other control bytes)
// from both ends. Bytes of 0x80 and above are kept because of the unsigned cast. For example, "
// \tab \n" becomes "ab", and an all-blank string becomes empty.
std::string Aparado(std::string_view s) {
  size_t ini = 0;
  while (ini < s.size() && static_cast<unsigned char>(s[ini]) <= ' ') ++ini;
  size_t fim = s.size();
  while (fim > ini && static_cast<unsigned char>(s[fim - 1]) <= ' ') --fim;
  return std::string(s.substr(ini, fim - ini));
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character in
// valid UTF-8. For example, "ação" is 6 bytes but counts as 4.
size_t Caracteres(std::string_view s) {
  return static_cast<size_t>(std::count_if(
      s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Layout row identifier: a letter and two digits ("W03").
std::string IdLinha(std::string_view letra, int numero) {
  // Zero-pads the number to two digits: ("W", 3) gives "W03", and ("W", 13) gives "W13".
  return fmt::format("{}{:02d}", letra, numero);
}

// An empty string counts as blank.
bool EmBranco(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// True when the first 50 characters declare the UTF-8 encoding.
bool DeclaraUtf8(std::string_view texto) {
  // Lowercasing lets "UTF-8" match. "utf-8" must appear after "encoding", and both must fall
  // within the first 50 bytes. A standard declaration such as <?xml version="1.0"
  // encoding="UTF-8"?> fits.
  const std::string inicio = MinusculasAscii(texto.substr(0, 50));
  const size_t pos = inicio.find("encoding");
  return pos != std::string::npos && inicio.find("utf-8", pos) != std::string::npos;
}

}  // namespace

// Writes the XML signature block. Its values are Base64 text, written as
// they are; only the characters that would end the element are escaped.
bool TSignature::GerarXML() {
  // Resets the output, so each call writes a fresh block rather than appending to an earlier one.
  Gerador.SetArquivoFormatoXML("");
  Gerador.Opcoes().TagVaziaNoFormatoResumido = false;
  // The alert count is taken before writing. The result therefore reflects only alerts added by
  // this call, and alerts already in the list do not make it false.
  const size_t alertas = Gerador.ListaDeAlertas().size();
  Gerador.wGrupo("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"");
  Gerador.wGrupo("SignedInfo");
  Gerador.wGrupo(
      "CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/");
  Gerador.wGrupo("SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/");
  // The URI is placed inside a quoted attribute, so it is escaped to keep the quotes intact.
  Gerador.wGrupo("Reference URI=\"" + EscapaAtributo(URI) + "\"");
  Gerador.wGrupo("Transforms");
  Gerador.wGrupo("Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/");
  Gerador.wGrupo("Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/");
  Gerador.wGrupo("/Transforms");
  Gerador.wGrupo("DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/");
  Gerador.wCampo(T::tcStr, "XS10", "DigestValue", 0, 999, 1, EscapaAtributo(DigestValue),
                 "Digest", false);
  Gerador.wGrupo("/Reference");
  Gerador.wGrupo("/SignedInfo");
  Gerador.wCampo(T::tcStr, "XS12", "SignatureValue", 0, 999, 1, EscapaAtributo(SignatureValue),
                 "Assinatura", false);
  Gerador.wGrupo("KeyInfo");
  Gerador.wGrupo("X509Data");
  Gerador.wCampo(T::tcStr, "XS15", "X509Certificate", 0, 999, 1, EscapaAtributo(X509Certificate),
                 "Certificado", false);
  Gerador.wGrupo("/X509Data");
  Gerador.wGrupo("/KeyInfo");
  Gerador.wGrupo("/Signature");
  // True when no alert was added while the block was written.
  return Gerador.ListaDeAlertas().size() == alertas;
}

std::string TCFe::GerarXML(bool ApenasTagsAplicacao) {
  // The writer lives only for this call. Its generator is configured from the document's own
  // options before anything is written.
  TCFeW escritor(*this);
  TGeradorOpcoes& opcoes = escritor.Gerador().Opcoes();
  opcoes.RetirarAcentos = RetirarAcentos;
  opcoes.RetirarEspacos = RetirarEspacos;
  opcoes.IdentarXML = IdentarXML;
  opcoes.TamanhoIdentacao = TamanhoIdentacao;
  // AjustarTagNro goes into the writer's options rather than the generator's, because the writer
  // applies AjustaNumeroEndereco to nro itself.
  escritor.Opcoes().AjustarTagNro = AjustarTagNro;
  // The boolean result is not checked. Alerts never stop the text from being produced and cached.
  escritor.GerarXml(ApenasTagsAplicacao);
  // Only what the Windows-1252 code page holds reaches the document.
  std::string texto = ApenasAnsi(escritor.Gerador().ArquivoFormatoXML());
  // If the text already declares UTF-8 near its start, it is kept as is. Otherwise kDeclaracaoXml
  // is put in front. GerarXml begins with the CFe group, so the prefix branch is the usual one.
  if (DeclaraUtf8(texto)) {
    xml_original_ = std::move(texto);
  } else {
    xml_original_.clear();
    // Reserving the combined size lets the two appends below build the text without regrowing the
    // buffer.
    xml_original_.reserve(kDeclaracaoXml.size() + texto.size());
    xml_original_ += kDeclaracaoXml;
    xml_original_ += texto;
  }
  // The same text is stored in xml_original_, so GetAsXMLString returns it later without
  // regenerating.
  return xml_original_;
}

std::string TCFe::GetAsXMLString() {
  // A non-empty cached text is returned unchanged. After fields change, call GerarXML to refresh
  // it, or this returns the old text.
  if (!xml_original_.empty()) return xml_original_;
  return GerarXML(false);
}

bool TCFe::SaveToFile(const std::string& AFileName) {
  const std::string texto = GetAsXMLString();
  // An empty text never overwrites a file that already exists; in every other case the file is
  // written. NomeArquivo is updated and true is returned even when the write is skipped.
  if (!texto.empty() || !ArquivoExiste(AFileName)) GravaArquivo(AFileName, texto);
  NomeArquivo = AFileName;
  return true;
}

// Passes the raw units as a fixed-point value with four decimals. For example, 125000 units read
// as 12.5000.
ValorCampo ValorMoeda(const Currency& valor) { return ValorCampo::Decimal(valor.Unidades(), 4); }

// A partly filled signature, such as one with only DigestValue, matches neither
// taSomenteSeAssinada (which needs all three values) nor taSomenteParaNaoAssinada (which needs all
// three empty). So those two options write no block for it.
bool DeveGerarAssinatura(TfiscTagAssinatura opcao, const TSignature& signature) {
  const bool digest = !signature.DigestValue.empty();
  const bool valor = !signature.SignatureValue.empty();
  const bool certificado = !signature.X509Certificate.empty();
  switch (opcao) {
    case TfiscTagAssinatura::taSempre: return true;
    case TfiscTagAssinatura::taNunca: return false;
    case TfiscTagAssinatura::taSomenteSeAssinada: return digest && valor && certificado;
    case TfiscTagAssinatura::taSomenteParaNaoAssinada: return !digest && !valor && !certificado;
  }
  // Reached only for a value outside the four listed options.
  return false;
}

// Shared by two callers. GerarXml uses it for the infCFe-level list (ZA02/ZA03, from version
// 0.08). GerarInfAdic uses it for the infAdic list (Z04/Z05, up to version 0.07).
void GerarListaObsFisco(TGerador& gerador, const TobsFiscoCollection& lista, std::string_view id_grupo,
                        std::string_view id_texto) {
  if (lista.Count() > kMaximoObsFisco) {
    gerador.wAlerta(id_grupo, "obsFisco", "Observações do fisco",
                    std::string(kAlertaOcorrenciasMaior) + std::to_string(kMaximoObsFisco));
  }
  for (int i = 0; i < lista.Count(); ++i) {
    const TobsFiscoCollectionItem& obs = lista[i];
    // The trimmed xCampo is what gets both checked and written, so surrounding blanks never reach
    // the attribute. An empty or over-long name raises an alert, but its group is still written.
    const std::string campo = Aparado(obs.xCampo);
    if (campo.empty()) {
      gerador.wAlerta(id_grupo, "xCampo", "Identificação do campo", kAlertaNenhumValor);
    } else if (Caracteres(campo) > kMaximoXCampo) {
      gerador.wAlerta(id_grupo, "xCampo", "Identificação do campo",
                      std::string(kAlertaTamanhoMaior) + " [" + campo + "]");
    }
    // Each observation goes into its own obsFisco group, with xCampo carried as an attribute and
    // the text as a child element.
    gerador.wGrupo("obsFisco xCampo=\"" + EscapaAtributo(campo) + "\"", id_grupo);
    gerador.wCampo(T::tcStr, id_texto, "xTexto", 1, 60, 1, obs.xTexto, "Texto da observação");
    gerador.wGrupo("/obsFisco");
  }
}

TCFeW::TCFeW(TCFe& AOwner)
    : gerador_("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|"), cfe_(AOwner) {}

// Keeps only the digits of the ID. For example, an ID of "CFe1234" gives "1234-cfe.xml".
std::string TCFeW::ObterNomeArquivo() const { return SoDigitos(cfe_.infCFe.ID) + "-cfe.xml"; }

// Compares as Currency, so Versao(0.08) holds for a stored 0.08 without double rounding. Because
// Versao(0.08) and VersaoAte(0.07) cannot both hold, obsFisco is never written in both places.
bool TCFeW::Versao(double minima) const {
  return cfe_.infCFe.versaoDadosEnt >= Currency::FromDouble(minima);
}

bool TCFeW::VersaoAte(double maxima) const {
  return cfe_.infCFe.versaoDadosEnt <= Currency::FromDouble(maxima);
}

bool TCFeW::GerarXml(bool ApenasTagsAplicacao) {
  // Stored before any Gerar* step runs, because each of those steps reads it to choose between the
  // full and the short field set.
  apenas_tags_aplicacao_ = ApenasTagsAplicacao;
  const TInfCFe& inf = cfe_.infCFe;

  // Clears earlier output, so calling GerarXml twice does not append a second document.
  gerador_.SetArquivoFormatoXML("");
  gerador_.wGrupo("CFe");
  const std::string dados_ent = FormataDecimal(ValorMoeda(inf.versaoDadosEnt), 2);
  // The short form carries only versaoDadosEnt. The full form adds versao, versaoSB (six digits)
  // and the escaped Id.
  if (apenas_tags_aplicacao_) {
    gerador_.wGrupo("infCFe versaoDadosEnt=\"" + dados_ent + "\"");
  } else {
    gerador_.wGrupo("infCFe versao=\"" + FormataDecimal(ValorMoeda(inf.versao), 2) +
                    "\" versaoDadosEnt=\"" + dados_ent + "\" versaoSB=\"" +
                    NumeroSeisDigitos(inf.versaoSB) + "\" Id=\"" + EscapaAtributo(inf.ID) + "\"");
  }
  // The calls run in the order the sections appear in the document, each writing into the open
  // infCFe group.
  GerarIde();
  GerarEmit();
  GerarDest();
  GerarEntrega();
  GerarDet();
  GerarTotal();
  GerarPgto();
  GerarInfAdic();
  // From version 0.08 on, the document-level obsFisco list sits inside infCFe after infAdic, and
  // it is left out of the short form.
  if (Versao(0.08) && !apenas_tags_aplicacao_) {
    GerarListaObsFisco(gerador_, cfe_.obsFisco, "ZA02", "ZA03");
  }
  gerador_.wGrupo("/infCFe");

  if (DeveGerarAssinatura(opcoes_.GerarTagAssinatura, cfe_.signature)) {
    // The URI is rebuilt from the ID's digits and stored back on the document's signature before
    // the block is written.
    cfe_.signature.URI = SoDigitos(inf.ID);
    // Copying the indentation settings and the current level makes the separately generated block
    // line up with the surrounding CFe content.
    cfe_.signature.Gerador.Opcoes().IdentarXML = gerador_.Opcoes().IdentarXML;
    // The block continues the document's indentation.
    cfe_.signature.Gerador.Opcoes().TamanhoIdentacao = gerador_.Opcoes().TamanhoIdentacao;
    cfe_.signature.Gerador.Opcoes().NivelIdentacao = gerador_.Opcoes().NivelIdentacao;
    cfe_.signature.GerarXML();
    // The signature text is appended as raw text. Alerts from the signature's own generator do not
    // enter this list, and GerarXML's result is not checked.
    gerador_.Acrescenta(cfe_.signature.Gerador.ArquivoFormatoXML());
  }
  gerador_.wGrupo("/CFe");
  // True only when this generator holds no alert of any kind.
  return gerador_.ListaDeAlertas().empty();
}

void TCFeW::GerarIde() {
  const Tide& ide = cfe_.ide;
  const bool completo = !apenas_tags_aplicacao_;
  gerador_.wGrupo("ide", "B01");
  if (completo) {
    gerador_.wCampo(T::tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, "Código da UF");
    // A cUF of 0 is treated as unset and gets no alert; any other code not accepted by
    // CodigoUfValido does.
    if (ide.cUF != 0 && !CodigoUfValido(ide.cUF)) {
      gerador_.wAlerta("B02", "cUF", "Código da UF", std::string(kAlertaConteudoInvalido) + " [" +
                                                           std::to_string(ide.cUF) + "]");
    }
    gerador_.wCampo(T::tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Código numérico");
    gerador_.wCampo(T::tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
    gerador_.wCampo(T::tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Série do SAT");
    gerador_.wCampo(T::tcInt, "B06", "nCFe", 6, 6, 0, ide.nCFe, "Número do CF-e");
    gerador_.wCampo(T::tcDatCFe, "B07", "dEmi", 8, 8, 0, ide.dEmi(), "Data de emissão");
    gerador_.wCampo(T::tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
    gerador_.wCampo(T::tcInt, "B09", "cDV", 1, 1, 0, ide.cDV, "Dígito verificador");
    gerador_.wCampo(T::tcStr, "B10", "tpAmb", 1, 1, 0, Codigo(ide.tpAmb), "Ambiente");
  }
  // CNPJ, signAC and numeroCaixa are written in both forms; the other ide fields are written only
  // in the full form.
  gerador_.wCampoCNPJCPF("B11", "B11", ide.CNPJ);
  gerador_.wCampo(T::tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do AC");
  if (completo) {
    gerador_.wCampo(T::tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE,
                    "Assinatura do QR Code");
  }
  gerador_.wCampo(T::tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
  gerador_.wGrupo("/ide");
}

void TCFeW::GerarEmit() {
  const TEmit& emit = cfe_.Emit;
  const bool completo = !apenas_tags_aplicacao_;
  gerador_.wGrupo("emit", "C01");
  gerador_.wCampoCNPJCPF("C02", "C02", emit.CNPJ);
  if (completo) {
    const TenderEmit& ender = emit.EnderEmit;
    gerador_.wCampo(T::tcStr, "C03", "xNome", 1, 60, 0, emit.xNome, "Razão social");
    gerador_.wCampo(T::tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia");
    gerador_.wGrupo("enderEmit", "C05");
    gerador_.wCampo(T::tcStr, "C06", "xLgr", 2, 60, 0, ender.xLgr, "Logradouro");
    gerador_.wCampo(T::tcStr, "C07", "nro", 1, 60, 0,
                    opcoes_.AjustarTagNro ? AjustaNumeroEndereco(ender.nro) : ender.nro, "Número");
    gerador_.wCampo(T::tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento");
    gerador_.wCampo(T::tcStr, "C09", "xBairro", 2, 60, 0, ender.xBairro, "Bairro");
    gerador_.wCampo(T::tcStr, "C10", "xMun", 2, 60, 0, ender.xMun, "Município");
    gerador_.wCampo(T::tcInt, "C11", "CEP", 8, 8, 0, ender.CEP, "CEP");
    gerador_.wGrupo("/enderEmit");
  }
  gerador_.wCampo(T::tcStrOrig, "C12", "IE", 2, 14, 1, TextoIE(emit.IE), "Inscrição estadual");
  // A blank IM leaves out both IM and cRegTribISSQN. cRegTribISSQN also needs a regime other than
  // RTISSNenhum.
  const bool tem_im = !EmBranco(emit.IM);
  if (tem_im) gerador_.wCampo(T::tcStr, "C13", "IM", 1, 15, 1, emit.IM, "Inscrição municipal");
  if (completo) {
    gerador_.wCampo(T::tcInt, "C14", "cRegTrib", 1, 1, 1, Codigo(emit.cRegTrib), "Regime tributário");
  }
  if (tem_im && emit.cRegTribISSQN != TfiscRegTribISSQN::RTISSNenhum) {
    gerador_.wCampo(T::tcInt, "C15", "cRegTribISSQN", 1, 1, 1, Codigo(emit.cRegTribISSQN),
                    "Regime especial do ISSQN");
  }
  // indRatISSQN is written in every case, whatever IM and the ISSQN regime hold.
  gerador_.wCampo(T::tcStr, "C16", "indRatISSQN", 1, 1, 1, Codigo(emit.indRatISSQN),
                  "Rateio do desconto sobre subtotal");
  gerador_.wGrupo("/emit");
}

void TCFeW::GerarDest() {
  // The dest group is always written, even when the buyer's document and name are empty.
  gerador_.wGrupo("dest", "E01");
  gerador_.wCampoCNPJCPF("E02", "E03", cfe_.Dest.CNPJCPF, false);
  gerador_.wCampo(T::tcStr, "E04", "xNome", 1, 60, 0, cfe_.Dest.xNome, "Nome do destinatário");
  gerador_.wGrupo("/dest");
}

void TCFeW::GerarEntrega() {
  const TEntrega& e = cfe_.Entrega;
  // The whole entrega group is skipped only when all six address fields are empty. A single filled
  // field brings in all six.
  if (e.xLgr.empty() && e.nro.empty() && e.xCpl.empty() && e.xBairro.empty() && e.xMun.empty() &&
      e.UF.empty()) {
    return;
  }
  gerador_.wGrupo("entrega", "G01");
  gerador_.wCampo(T::tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
  gerador_.wCampo(T::tcStr, "G03", "nro", 1, 60, 1,
                  opcoes_.AjustarTagNro ? AjustaNumeroEndereco(e.nro) : e.nro, "Número");
  gerador_.wCampo(T::tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento");
  gerador_.wCampo(T::tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
  gerador_.wCampo(T::tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Município");
  gerador_.wCampo(T::tcStr, "G07", "UF", 2, 2, 1, e.UF, "Sigla da UF");
  // Unlike cUF's zero check, UF is validated whenever the group is written, including when it is
  // empty.
  if (!SiglaUfValida(e.UF)) {
    gerador_.wAlerta("G07", "UF", "Sigla da UF",
                     std::string(kAlertaConteudoInvalido) + " [" + e.UF + "]");
  }
  gerador_.wGrupo("/entrega");
}

void TCFeW::GerarDet() {
  // More than 500 items adds one alert, but every item is still written.
  if (cfe_.Det.Count() > kMaximoItens) {
    gerador_.wAlerta("H01", "det", "Item",
                     std::string(kAlertaOcorrenciasMaior) + std::to_string(kMaximoItens));
  }
  for (int i = 0; i < cfe_.Det.Count(); ++i) {
    TDetCollectionItem& det = cfe_.Det[i];
    // nItem comes from the item itself, not from the loop index, so the numbers are written
    // exactly as stored, gaps or duplicates included.
    gerador_.wGrupo("det nItem=\"" + std::to_string(det.nItem) + "\"", "H01");
    GerarProd(det);
    GerarImposto(det);
    gerador_.wCampo(T::tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                    "Informações adicionais do produto");
    gerador_.wGrupo("/det");
  }
}

void TCFeW::GerarProd(TDetCollectionItem& det) {
  TProd& p = det.Prod;
  const bool completo = !apenas_tags_aplicacao_;
  const bool v010 = Versao(0.10);
  // Overwrites indRegra on the document's item from EhCombustivel (truncation for fuel, rounding
  // otherwise), so any value set earlier is replaced.
  p.indRegra = p.EhCombustivel ? TfiscindRegra::irTruncamento : TfiscindRegra::irArredondamento;

  gerador_.wGrupo("prod", "I01");
  gerador_.wCampo(T::tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto");
  // From version 0.10, cEAN and NCM are written in every case, and a blank cEAN is sent as "SEM
  // GTIN". Earlier versions pass cEAN through as stored.
  gerador_.wCampo(T::tcStr, "I03", "cEAN", 8, 14, v010 ? 1 : 0,
                  v010 && EmBranco(p.cEAN) ? std::string("SEM GTIN") : p.cEAN, "GTIN");
  gerador_.wCampo(T::tcStr, "I04", "xProd", 1, 120, 1, p.xProd, "Descrição do produto");
  gerador_.wCampo(T::tcStr, "I05", "NCM", 2, 8, v010 ? 1 : 0, p.NCM, "Código NCM");
  if (Versao(0.08)) gerador_.wCampo(T::tcStr, "I05w", "CEST", 7, 7, 0, p.CEST, "Código CEST");
  // Only the digits of CFOP are sent. For example, "5.102" is written as "5102".
  gerador_.wCampo(T::tcEsp, "I06", "CFOP", 4, 4, 1, SoDigitos(p.CFOP), "CFOP");
  gerador_.wCampo(T::tcStr, "I07", "uCom", 1, 6, 1, p.uCom, "Unidade comercial");
  gerador_.wCampo(T::tcDe4, "I08", "qCom", 5, 15, 1, ValorMoeda(p.qCom), "Quantidade comercial");
  // A fuel item's unit price uses three decimals; any other item uses two.
  gerador_.wCampo(p.EhCombustivel ? T::tcDe3 : T::tcDe2, "I09", "vUnCom", 3, 15, 1, p.vUnCom,
                  "Valor unitário");
  if (completo) gerador_.wCampo(T::tcDe2, "I10", "vProd", 3, 15, 1, ValorMoeda(p.vProd), "Valor bruto");
  gerador_.wCampo(T::tcStr, "I11", "indRegra", 1, 1, 1, Codigo(p.indRegra), "Regra de cálculo");
  gerador_.wCampo(T::tcDe2, "I12", "vDesc", 3, 15, 0, ValorMoeda(p.vDesc), "Desconto");
  gerador_.wCampo(T::tcDe2, "I13", "vOutro", 3, 15, 0, ValorMoeda(p.vOutro), "Outras despesas");
  if (completo) {
    gerador_.wCampo(T::tcDe2, "I14", "vItem", 3, 15, 1, ValorMoeda(p.vItem), "Valor líquido");
    gerador_.wCampo(T::tcDe2, "I15", "vRatDesc", 3, 15, 0, ValorMoeda(p.vRatDesc),
                    "Rateio do desconto sobre subtotal");
    gerador_.wCampo(T::tcDe2, "I16", "vRatAcr", 3, 15, 0, ValorMoeda(p.vRatAcr),
                    "Rateio do acréscimo sobre subtotal");
  }
  // Each item-level observation is written in order with its xCampoDet attribute. Unlike the
  // document-level list, there is no count check.
  for (int i = 0; i < p.obsFiscoDet.Count(); ++i) {
    const TobsFiscoDetCollectionItem& obs = p.obsFiscoDet[i];
    gerador_.wGrupo("obsFiscoDet xCampoDet=\"" + EscapaAtributo(obs.xCampoDet) + "\"", "I18");
    gerador_.wCampo(T::tcStr, "I19", "xTextoDet", 1, 60, 1, obs.xTextoDet, "Texto da observação");
    gerador_.wGrupo("/obsFiscoDet");
  }
  // cANP exists only from version 0.10 on.
  if (v010) gerador_.wCampo(T::tcInt64, "I20", "cANP", 9, 9, 0, p.cANP, "Código ANP");
  gerador_.wGrupo("/prod");
}

void TCFeW::GerarImposto(const TDetCollectionItem& det) {
  const TImposto& imp = det.Imposto;
  gerador_.wGrupo("imposto", "M01");
  gerador_.wCampo(T::tcDe2, "M02", "vItem12741", 3, 15, 0, ValorMoeda(imp.vItem12741),
                  "Valor aproximado dos tributos");
  // ICMS and ISSQN are exclusive: a cNatOp at or below zero selects ICMS. With a positive cNatOp
  // but no positive ISSQN amount, GerarISSQN writes nothing, so the item gets neither group.
  if (imp.ISSQN.cNatOp <= 0) {
    GerarICMS(imp.ICMS);
  } else {
    GerarISSQN(imp.ISSQN);
  }
  // PIS and COFINS groups are always written. The ST groups appear only when one of their amounts
  // is positive.
  GerarPIS(imp.PIS);
  GerarPISST(imp.PISST);
  GerarCOFINS(imp.COFINS);
  GerarCOFINSST(imp.COFINSST);
  gerador_.wGrupo("/imposto");
}

void TCFeW::GerarICMS(const TICMS& icms) {
  const bool completo = !apenas_tags_aplicacao_;
  // The lambdas hold the field writers shared by the four ICMS subgroups. They keep each field's
  // ID, size limits and label the same whichever subgroup uses them.
  auto orig = [&] {
    gerador_.wCampo(T::tcStr, "N06", "Orig", 1, 1, 1, Codigo(icms.orig), "Origem da mercadoria");
  };
  auto cst = [&] {
    gerador_.wCampo(T::tcStr, "N07", "CST", 2, 2, 1, Codigo(icms.CST), "CST do ICMS");
  };
  auto csosn = [&] {
    gerador_.wCampo(T::tcStr, "N10", "CSOSN", 3, 3, 1, Codigo(icms.CSOSN), "CSOSN");
  };
  auto aliquota = [&] {
    gerador_.wCampo(T::tcDe2, "N08", "pICMS", 3, 5, 1, ValorMoeda(icms.pICMS), "Alíquota do ICMS");
    if (completo) {
      gerador_.wCampo(T::tcDe2, "N09", "vICMS", 3, 15, 1, ValorMoeda(icms.vICMS), "Valor do ICMS");
    }
  };

  gerador_.wGrupo("ICMS", "N01");
  // GrupoICMS picks the subgroup from the issuer's tax regime and the item's codes. kNenhum leaves
  // an empty ICMS group.
  switch (GrupoICMS(cfe_.Emit.cRegTrib, icms)) {
    case TGrupoICMS::kICMS00:
      gerador_.wGrupo("ICMS00", "N02");
      orig();
      cst();
      aliquota();
      gerador_.wGrupo("/ICMS00");
      break;
    case TGrupoICMS::kICMS40:
      gerador_.wGrupo("ICMS40", "N03");
      orig();
      cst();
      gerador_.wGrupo("/ICMS40");
      break;
    case TGrupoICMS::kICMSSN102:
      gerador_.wGrupo("ICMSSN102", "N04");
      orig();
      csosn();
      gerador_.wGrupo("/ICMSSN102");
      break;
    case TGrupoICMS::kICMSSN900:
      gerador_.wGrupo("ICMSSN900", "N05");
      orig();
      csosn();
      aliquota();
      gerador_.wGrupo("/ICMSSN900");
      break;
    case TGrupoICMS::kNenhum:
      break;
  }
  gerador_.wGrupo("/ICMS");
}

namespace {

// Which group a PIS or COFINS tax situation is written in.
enum class GrupoContribuicao { kAliq, kQtde, kNT, kSN, kOutr };

// Checks run in order: 01, 02 and 05 map to kAliq, 03 to kQtde, 49 to kSN. Any other code at or
// after c50 maps to kOutr, and the rest to kNT. The last test compares enum values, so it follows
// declaration order, not the code text.
template <typename Cst>
GrupoContribuicao GrupoDoCst(Cst cst, Cst c01, Cst c02, Cst c03, Cst c05, Cst c49, Cst c50) {
  if (cst == c01 || cst == c02 || cst == c05) return GrupoContribuicao::kAliq;
  if (cst == c03) return GrupoContribuicao::kQtde;
  if (cst == c49) return GrupoContribuicao::kSN;
  if (static_cast<int>(cst) >= static_cast<int>(c50)) return GrupoContribuicao::kOutr;
  return GrupoContribuicao::kNT;
}

// The fields of a PIS or COFINS group, with the IDs of its layout rows.
struct Contribuicao {
  std::string_view nome;      // "PIS" or "COFINS"
  std::string_view id_grupo;  // "Q" or "S"
  std::string cst;
  ValorCampo vBC, aliquota, valor, qBCProd, vAliqProd;
  bool tem_aliquota, tem_quantidade;  // p + vBC > 0, qBCProd + vAliqProd > 0
};

// PIS and COFINS differ only in names and minimum sizes. vPIS needs at least 1 digit and vCOFINS
// 3; qBCProd in the Qtde group needs 1 for PIS and 5 for COFINS.
void GerarContribuicao(TGerador& g, const Contribuicao& c, GrupoContribuicao grupo, bool completo) {
  const std::string n(c.nome);
  const std::string q(c.id_grupo);
  const bool pis = c.nome == "PIS";
  const std::string p_nome = pis ? "pPIS" : "pCOFINS";
  const std::string v_nome = pis ? "vPIS" : "vCOFINS";
  const int v_min = pis ? 1 : 3;
  auto campo_cst = [&] { g.wCampo(T::tcStr, q + "07", "CST", 2, 2, 1, c.cst, "CST do " + n); };
  auto campo_vbc = [&] { g.wCampo(T::tcDe2, q + "08", "vBC", 3, 15, 1, c.vBC, "Base de cálculo"); };
  auto campo_p = [&] { g.wCampo(T::tcDe4, q + "09", p_nome, 5, 5, 1, c.aliquota, "Alíquota"); };
  auto campo_valor = [&](int min) {
    if (completo) g.wCampo(T::tcDe2, q + "10", v_nome, min, 15, 1, c.valor, "Valor do " + n);
  };
  auto campo_qbc = [&](int min) {
    g.wCampo(T::tcDe4, q + "11", "qBCProd", min, 16, 1, c.qBCProd, "Quantidade vendida");
  };
  auto campo_valiq = [&] {
    g.wCampo(T::tcDe4, q + "12", "vAliqProd", 5, 15, 1, c.vAliqProd, "Alíquota em reais");
  };

  switch (grupo) {
    case GrupoContribuicao::kAliq:
      g.wGrupo(n + "Aliq", q + "02");
      campo_cst();
      campo_vbc();
      campo_p();
      campo_valor(v_min);
      g.wGrupo("/" + n + "Aliq");
      break;
    case GrupoContribuicao::kQtde:
      g.wGrupo(n + "Qtde", q + "03");
      campo_cst();
      campo_qbc(pis ? 1 : 5);
      campo_valiq();
      campo_valor(v_min);
      g.wGrupo("/" + n + "Qtde");
      break;
    case GrupoContribuicao::kNT:
      g.wGrupo(n + "NT", q + "04");
      campo_cst();
      g.wGrupo("/" + n + "NT");
      break;
    case GrupoContribuicao::kSN:
      g.wGrupo(n + "SN", q + "05");
      campo_cst();
      g.wGrupo("/" + n + "SN");
      break;
    case GrupoContribuicao::kOutr:
      g.wGrupo(n + "Outr", q + "06");
      campo_cst();
      // In the Outr group, the rate form (vBC plus rate) is written unless a quantity value is
      // positive. Example: vBC 100, pPIS 1.65 and qBCProd 2 give qBCProd and vAliqProd in the
      // output, plus the alert below, because both flags are true.
      if (!c.tem_quantidade) {
        campo_vbc();
        campo_p();
      } else {
        campo_qbc(5);
        campo_valiq();
      }
      campo_valor(v_min);
      if (c.tem_aliquota && c.tem_quantidade) {
        g.wAlerta(q + "06", n + "Outr", n,
                  "As TAG <vBC> e <" + p_nome +
                      "> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>");
      }
      g.wGrupo("/" + n + "Outr");
      break;
  }
}

// Sums the raw units. With non-negative amounts, a result above zero means at least one of the two
// is set.
int64_t Soma(const Currency& a, const Currency& b) { return a.Unidades() + b.Unidades(); }

}  // namespace

void TCFeW::GerarPIS(const TPIS& pis) {
  // The field order must match Contribuicao's members, ending with the two flags that choose
  // between the rate and quantity forms.
  const Contribuicao c{"PIS",
                       "Q",
                       Codigo(pis.CST),
                       ValorMoeda(pis.vBC),
                       ValorMoeda(pis.pPIS),
                       ValorMoeda(pis.vPIS),
                       ValorMoeda(pis.qBCProd),
                       ValorMoeda(pis.vAliqProd),
                       Soma(pis.pPIS, pis.vBC) > 0,
                       Soma(pis.qBCProd, pis.vAliqProd) > 0};
  gerador_.wGrupo("PIS", "Q01");
  GerarContribuicao(gerador_, c,
                    GrupoDoCst(pis.CST, TfiscCstPis::pis01, TfiscCstPis::pis02, TfiscCstPis::pis03,
                               TfiscCstPis::pis05, TfiscCstPis::pis49, TfiscCstPis::pis50),
                    !apenas_tags_aplicacao_);
  gerador_.wGrupo("/PIS");
}

void TCFeW::GerarCOFINS(const TCOFINS& cofins) {
  const Contribuicao c{"COFINS",
                       "S",
                       Codigo(cofins.CST),
                       ValorMoeda(cofins.vBC),
                       ValorMoeda(cofins.pCOFINS),
                       ValorMoeda(cofins.vCOFINS),
                       ValorMoeda(cofins.qBCProd),
                       ValorMoeda(cofins.vAliqProd),
                       Soma(cofins.pCOFINS, cofins.vBC) > 0,
                       Soma(cofins.qBCProd, cofins.vAliqProd) > 0};
  gerador_.wGrupo("COFINS", "S01");
  GerarContribuicao(gerador_, c,
                    GrupoDoCst(cofins.CST, TfiscCstCofins::cof01, TfiscCstCofins::cof02,
                               TfiscCstCofins::cof03, TfiscCstCofins::cof05, TfiscCstCofins::cof49,
                               TfiscCstCofins::cof50),
                    !apenas_tags_aplicacao_);
  gerador_.wGrupo("/COFINS");
}

void TCFeW::GerarPISST(const TPISST& st) {
  // The group is skipped when none of the five amounts is positive.
  if (!Positivo(st.vBc) && !Positivo(st.pPis) && !Positivo(st.qBCProd) &&
      !Positivo(st.vAliqProd) && !Positivo(st.vPIS)) {
    return;
  }
  gerador_.wGrupo("PISST", "R01");
  // The rate-or-quantity choice works as in the Outr group, with quantity taking priority, but no
  // alert is raised when both are set.
  if (Soma(st.qBCProd, st.vAliqProd) <= 0) {
    gerador_.wCampo(T::tcDe2, "R02", "vBC", 3, 15, 0, ValorMoeda(st.vBc), "Base de cálculo");
    gerador_.wCampo(T::tcDe4, "R03", "pPIS", 5, 5, 0, ValorMoeda(st.pPis), "Alíquota");
  } else {
    gerador_.wCampo(T::tcDe4, "R04", "qBCProd", 5, 16, 0, ValorMoeda(st.qBCProd),
                    "Quantidade vendida");
    gerador_.wCampo(T::tcDe4, "R05", "vAliqProd", 5, 15, 0, ValorMoeda(st.vAliqProd),
                    "Alíquota em reais");
  }
  if (!apenas_tags_aplicacao_) {
    gerador_.wCampo(T::tcDe2, "R06", "vPIS", 3, 15, 1, ValorMoeda(st.vPIS), "Valor do PIS ST");
  }
  gerador_.wGrupo("/PISST");
}

void TCFeW::GerarCOFINSST(const TCOFINSST& st) {
  if (!Positivo(st.vBC) && !Positivo(st.pCOFINS) && !Positivo(st.qBCProd) &&
      !Positivo(st.vAliqProd) && !Positivo(st.vCOFINS)) {
    return;
  }
  gerador_.wGrupo("COFINSST", "T01");
  if (Soma(st.qBCProd, st.vAliqProd) <= 0) {
    gerador_.wCampo(T::tcDe2, "T02", "vBC", 3, 15, 0, ValorMoeda(st.vBC), "Base de cálculo");
    gerador_.wCampo(T::tcDe4, "T03", "pCOFINS", 5, 5, 0, ValorMoeda(st.pCOFINS), "Alíquota");
  } else {
    // COFINS ST uses minimum sizes of 4 for qBCProd and vAliqProd and 1 for vCOFINS, against 5, 5
    // and 3 in the PIS ST group.
    gerador_.wCampo(T::tcDe4, "T04", "qBCProd", 4, 16, 0, ValorMoeda(st.qBCProd),
                    "Quantidade vendida");
    gerador_.wCampo(T::tcDe4, "T05", "vAliqProd", 4, 15, 0, ValorMoeda(st.vAliqProd),
                    "Alíquota em reais");
  }
  if (!apenas_tags_aplicacao_) {
    gerador_.wCampo(T::tcDe2, "T06", "vCOFINS", 1, 15, 0, ValorMoeda(st.vCOFINS),
                    "Valor da COFINS ST");
  }
  gerador_.wGrupo("/COFINSST");
}

// Only the four amounts decide. cNatOp, cMunFG and the service codes alone never make the group
// appear.
bool TemGrupoISSQN(const TISSQN& iss) {
  return Positivo(iss.vDeducISSQN) || Positivo(iss.vBC) || Positivo(iss.vAliq) ||
         Positivo(iss.vISSQN);
}

// The normal regime maps the CST to a group. Any other regime maps the CSOSN. A code missing from
// the lists gives kNenhum.
TGrupoICMS GrupoICMS(TfiscRegTrib regime, const TICMS& icms) {
  if (regime == TfiscRegTrib::RTRegimeNormal) {
    switch (icms.CST) {
      case TfiscCSTIcms::cst00: case TfiscCSTIcms::cst20: case TfiscCSTIcms::cst90:
      case TfiscCSTIcms::cst01: case TfiscCSTIcms::cst12: case TfiscCSTIcms::cst13:
      case TfiscCSTIcms::cst14: case TfiscCSTIcms::cst21: case TfiscCSTIcms::cst72:
      case TfiscCSTIcms::cst73: case TfiscCSTIcms::cst74:
        return TGrupoICMS::kICMS00;
      case TfiscCSTIcms::cst30: case TfiscCSTIcms::cst40: case TfiscCSTIcms::cst41:
      case TfiscCSTIcms::cst50: case TfiscCSTIcms::cst60: case TfiscCSTIcms::cst61:
        return TGrupoICMS::kICMS40;
      default:
        return TGrupoICMS::kNenhum;
    }
  }
  switch (icms.CSOSN) {
    case TfiscCSOSNIcms::csosn102: case TfiscCSOSNIcms::csosn300:
    case TfiscCSOSNIcms::csosn400: case TfiscCSOSNIcms::csosn500:
      return TGrupoICMS::kICMSSN102;
    case TfiscCSOSNIcms::csosn900:
      return TGrupoICMS::kICMSSN900;
    default:
      return TGrupoICMS::kNenhum;
  }
}

void TCFeW::GerarISSQN(const TISSQN& iss) {
  // Even after GerarImposto chose ISSQN, nothing is written here when all four amounts are zero or
  // negative.
  if (!TemGrupoISSQN(iss)) return;
  const bool completo = !apenas_tags_aplicacao_;
  gerador_.wGrupo("ISSQN", "U01");
  gerador_.wCampo(T::tcDe2, "U02", "vDeducISSQN", 3, 15, 1, ValorMoeda(iss.vDeducISSQN),
                  "Valor das deduções");
  if (completo) {
    gerador_.wCampo(T::tcDe2, "U03", "vBC", 3, 15, 1, ValorMoeda(iss.vBC), "Base de cálculo");
  }
  gerador_.wCampo(T::tcDe2, "U04", "vAliq", 5, 5, 1, ValorMoeda(iss.vAliq), "Alíquota do ISSQN");
  if (completo) {
    gerador_.wCampo(T::tcDe2, "U05", "vISSQN", 3, 15, 1, ValorMoeda(iss.vISSQN), "Valor do ISSQN");
  }
  gerador_.wCampo(T::tcInt, "U06", "cMunFG", 7, 7, 0, iss.cMunFG, "Município do fato gerador");
  // A cMunFG of 0 is treated as unset and raises no alert.
  if (iss.cMunFG != 0 && !CodigoMunicipioValido(iss.cMunFG)) {
    gerador_.wAlerta("U06", "cMunFG", "Município do fato gerador",
                     std::string(kAlertaConteudoInvalido) + " [" + std::to_string(iss.cMunFG) + "]");
  }
  gerador_.wCampo(T::tcStr, "U07", "cListServ", 5, 5, 0, iss.cListServ, "Item da lista de serviços");
  // The service list code is checked only when ValidarListaServicos is on; otherwise any value is
  // written.
  if (opcoes_.ValidarListaServicos && !CodigoServicoValido(iss.cListServ)) {
    gerador_.wAlerta("U07", "cListServ", "Item da lista de serviços",
                     std::string(kAlertaConteudoInvalido) + " [" + iss.cListServ + "]");
  }
  gerador_.wCampo(T::tcStr, "U08", "cServTribMun", 20, 20, 0, iss.cServTribMun,
                  "Código de tributação municipal");
  gerador_.wCampo(T::tcInt, "U09", "cNatOp", 2, 2, 1, iss.cNatOp, "Natureza da operação");
  gerador_.wCampo(T::tcStr, "U10", "indIncFisc", 1, 1, 1, Codigo(iss.indIncFisc),
                  "Incentivo fiscal");
  gerador_.wGrupo("/ISSQN");
}

void TCFeW::GerarTotal() {
  const TTotal& t = cfe_.Total;
  const bool completo = !apenas_tags_aplicacao_;
  gerador_.wGrupo("total", "W01");
  if (completo) {
    const TICMSTot& icms = t.ICMSTot;
    // The table drives both the test and the output. IDs run in entry order from W03 to W10. Once
    // any amount is positive, all eight are written, zeros included.
    const std::pair<const char*, const Currency*> icms_tot[] = {
        {"vICMS", &icms.vICMS}, {"vProd", &icms.vProd},     {"vDesc", &icms.vDesc},
        {"vPIS", &icms.vPIS},   {"vCOFINS", &icms.vCOFINS}, {"vPISST", &icms.vPISST},
        {"vCOFINSST", &icms.vCOFINSST}, {"vOutro", &icms.vOutro}};
    if (std::any_of(std::begin(icms_tot), std::end(icms_tot),
                    [](const auto& c) { return Positivo(*c.second); })) {
      gerador_.wGrupo("ICMSTot", "W02");
      int n = 3;
      for (const auto& [nome, valor] : icms_tot) {
        gerador_.wCampo(T::tcDe2, IdLinha("W", n++), nome, 3, 15, 1, ValorMoeda(*valor), nome);
      }
      gerador_.wGrupo("/ICMSTot");
    }
    // vCFe is written in the full form whether or not ICMSTot appeared.
    gerador_.wCampo(T::tcDe2, "W11", "vCFe", 3, 15, 1, ValorMoeda(t.vCFe), "Valor total do CF-e");

    const TISSQNtot& iss = t.ISSQNtot;
    // Works like the ICMS table, with IDs running W13 to W18 for the six ISSQN totals.
    const std::pair<const char*, const Currency*> iss_tot[] = {
        {"vBC", &iss.vBC},         {"vISS", &iss.vISS},       {"vPIS", &iss.vPIS},
        {"vCOFINS", &iss.vCOFINS}, {"vPISST", &iss.vPISST}, {"vCOFINSST", &iss.vCOFINSST}};
    if (std::any_of(std::begin(iss_tot), std::end(iss_tot),
                    [](const auto& c) { return Positivo(*c.second); })) {
      gerador_.wGrupo("ISSQNtot", "W12");
      int n = 13;
      for (const auto& [nome, valor] : iss_tot) {
        gerador_.wCampo(T::tcDe2, IdLinha("W", n++), nome, 3, 15, 1, ValorMoeda(*valor), nome);
      }
      gerador_.wGrupo("/ISSQNtot");
    }
  }
  const TDescAcrEntr& da = t.DescAcrEntr;
  // DescAcrEntr is written in both forms, but only when a subtotal discount or surcharge is
  // positive.
  if (Positivo(da.vDescSubtot) || Positivo(da.vAcresSubtot)) {
    gerador_.wGrupo("DescAcrEntr", "W19");
    gerador_.wCampo(T::tcDe2, "W20", "vDescSubtot", 3, 15, 0, ValorMoeda(da.vDescSubtot),
                    "Desconto sobre subtotal");
    gerador_.wCampo(T::tcDe2, "W21", "vAcresSubtot", 3, 15, 0, ValorMoeda(da.vAcresSubtot),
                    "Acréscimo sobre subtotal");
    gerador_.wGrupo("/DescAcrEntr");
  }
  // vCFeLei12741 closes total in both forms.
  gerador_.wCampo(T::tcDe2, "W22", "vCFeLei12741", 3, 15, 1, ValorMoeda(t.vCFeLei12741),
                  "Valor aproximado dos tributos do CF-e");
  gerador_.wGrupo("/total");
}

void TCFeW::GerarPgto() {
  const TMPCollection& pgto = cfe_.Pagto;
  // The pgto group is always written, even with no means of payment.
  gerador_.wGrupo("pgto", "WA01");
  if (pgto.Count() > kMaximoPagamentos) {
    gerador_.wAlerta("WA02", "MP", "Meio de pagamento",
                     std::string(kAlertaOcorrenciasMaior) + std::to_string(kMaximoPagamentos));
  }
  for (int i = 0; i < pgto.Count(); ++i) {
    const TMPCollectionItem& mp = pgto[i];
    gerador_.wGrupo("MP", "WA02");
    gerador_.wCampo(T::tcStr, "WA03", "cMP", 2, 2, 0, Codigo(mp.cMP), "Código do meio de pagamento");
    gerador_.wCampo(T::tcDe2, "WA04", "vMP", 3, 15, 1, ValorMoeda(mp.vMP), "Valor do meio de pagamento");
    gerador_.wCampo(T::tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC, "Credenciadora do cartão");
    // From version 0.09 on, cAut (WA07) is written inside each MP. That puts it ahead of vTroco
    // (WA06), which follows all MP groups.
    if (Versao(0.09)) gerador_.wCampo(T::tcStr, "WA07", "cAut", 1, 20, 0, mp.cAut, "Autorização");
    gerador_.wGrupo("/MP");
  }
  if (!apenas_tags_aplicacao_) {
    gerador_.wCampo(T::tcDe2, "WA06", "vTroco", 3, 15, 1, ValorMoeda(pgto.vTroco), "Troco");
  }
  gerador_.wGrupo("/pgto");
}

void TCFeW::GerarInfAdic() {
  const TInfAdic& inf = cfe_.InfAdic;
  // A non-blank infCpl or a non-empty infAdic obsFisco list opens the group. From version 0.08 on
  // that list is not written here, so it can open a group that holds at most infCpl.
  if (EmBranco(inf.infCpl) && inf.obsFisco.Count() == 0) return;
  gerador_.wGrupo("infAdic", "Z01");
  // The free text keeps the blanks the store typed.
  const bool retirar_espacos = gerador_.Opcoes().RetirarEspacos;
  gerador_.Opcoes().RetirarEspacos = false;
  gerador_.wCampo(T::tcStr, "Z02", "infCpl", 1, 5000, 0, inf.infCpl, "Informações complementares");
  // The caller's RetirarEspacos setting is restored, so later fields get the usual treatment.
  gerador_.Opcoes().RetirarEspacos = retirar_espacos;
  // Up to version 0.07, the observations go inside infAdic, and only in the full form.
  if (VersaoAte(0.07) && !apenas_tags_aplicacao_) {
    GerarListaObsFisco(gerador_, inf.obsFisco, "Z04", "Z05");
  }
  gerador_.wGrupo("/infAdic");
}

}  // namespace tarvo::cfe
