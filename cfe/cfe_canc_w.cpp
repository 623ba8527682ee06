/*
 * Writes a TCFeCanc as XML through the generator the TCFeCancW holds. GerarXml stores the form
 * flag and opens the CFeCanc and infCFe groups. It then writes the ide, emit, dest, total and
 * infAdic sections in that order, and each helper reads the flag to choose its fields; in the
 * request form several sections come out as empty groups. A signature block, built by the
 * document's own signature generator, follows infCFe when the options ask for it.
 */
#include "cfe/cfe_canc_w.h"

#include <algorithm>

namespace tarvo::cfe {

namespace {

using T = TfiscTipoCampo;

}  // namespace

TCFeCancW::TCFeCancW(TCFeCanc& AOwner)
    : gerador_("|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|"), cfe_canc_(AOwner) {}

std::string TCFeCancW::ObterNomeArquivo() const {
  // E.g. an ID of "CFe123" gives "123-can-cfe.xml".
  return SoDigitos(cfe_canc_.infCFe.ID) + "-can-cfe.xml";
}

bool TCFeCancW::GerarXml(bool ApenasTagsAplicacao) {
  // Kept in a member because the Gerar helpers read it instead of taking it as an argument; it
  // must be set before they run.
  apenas_tags_aplicacao_ = ApenasTagsAplicacao;
  const canc::TInfCFe& inf = cfe_canc_.infCFe;

  gerador_.SetArquivoFormatoXML(std::string(kDeclaracaoXml));
  if (gerador_.Opcoes().IdentarXML) gerador_.Acrescenta("\r\n");
  gerador_.wGrupo("CFeCanc");
  if (apenas_tags_aplicacao_) {
    gerador_.wGrupo("infCFe chCanc=\"" + EscapaAtributo(inf.chCanc) + "\"");
  } else {
    gerador_.wGrupo("infCFe versao=\"" + FormataVersao(inf.versao) + "\"  Id=\"" +
                    EscapaAtributo(inf.ID) + "\"  chCanc=\"" + EscapaAtributo(inf.chCanc) + "\"");
    gerador_.wCampo(T::tcDatCFe, "A07", "dEmi", 8, 8, 0, inf.dEmi(), "Data de emissão");
    gerador_.wCampo(T::tcHorCFe, "A08", "hEmi", 6, 6, 0, inf.hEmi(), "Hora de emissão");
  }
  GerarIde();
  GerarEmit();
  GerarDest();
  GerarTotal();
  GerarInfAdic();
  gerador_.wGrupo("/infCFe");

  // Before the block is generated, the URI is replaced by the digits of the ID, whatever value the
  // document held.
  if (DeveGerarAssinatura(opcoes_.GerarTagAssinatura, cfe_canc_.signature)) {
    cfe_canc_.signature.URI = SoDigitos(inf.ID);
    cfe_canc_.signature.Gerador.Opcoes().IdentarXML = gerador_.Opcoes().IdentarXML;
    // The block continues the document's indentation.
    cfe_canc_.signature.Gerador.Opcoes().TamanhoIdentacao = gerador_.Opcoes().TamanhoIdentacao;
    cfe_canc_.signature.Gerador.Opcoes().NivelIdentacao = gerador_.Opcoes().NivelIdentacao;
    cfe_canc_.signature.GerarXML();
    gerador_.Acrescenta(cfe_canc_.signature.Gerador.ArquivoFormatoXML());
  }
  gerador_.wGrupo("/CFeCanc");
  return gerador_.ListaDeAlertas().empty();
}

void TCFeCancW::GerarIde() {
  const canc::Tide& ide = cfe_canc_.ide;
  const bool autorizado = !apenas_tags_aplicacao_;
  gerador_.wGrupo("ide", "B01");
  if (autorizado) {
    gerador_.wCampo(T::tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código da UF");
    // An unknown UF code records an alert, which makes GerarXml return false, but the field has
    // already been written.
    if (!CodigoUfValido(ide.cUF)) {
      gerador_.wAlerta("B02", "cUF", "Código da UF", kAlertaConteudoInvalido);
    }
    gerador_.wCampo(T::tcStr, "B03", "cNF", 6, 6, 1, NumeroSeisDigitos(ide.cNF), "Código numérico");
    gerador_.wCampo(T::tcInt, "B04", "mod", 2, 2, 1, ide.modelo, "Modelo");
    gerador_.wCampo(T::tcInt, "B05", "nserieSAT", 9, 9, 1, ide.nserieSAT, "Série do SAT");
    gerador_.wCampo(T::tcInt, "B06", "nCFe", 6, 6, 1, NumeroSeisDigitos(ide.nCFe), "Número do CF-e");
    gerador_.wCampo(T::tcDatCFe, "B07", "dEmi", 8, 8, 1, ide.dEmi(), "Data de emissão");
    gerador_.wCampo(T::tcHorCFe, "B08", "hEmi", 6, 6, 0, ide.hEmi(), "Hora de emissão");
    gerador_.wCampo(T::tcInt, "B09", "cDV", 1, 1, 1, ide.cDV, "Dígito verificador");
  }
  // CNPJ, signAC and numeroCaixa are the only ide fields the request form carries; the authorised
  // form adds the identification fields and the QR code signature.
  gerador_.wCampoCNPJCPF("B10", "B10", ide.CNPJ);
  gerador_.wCampo(T::tcStr, "B11", "signAC", 344, 344, 1, ide.signAC, "Assinatura do AC");
  if (autorizado) {
    gerador_.wCampo(T::tcStr, "B12", "assinaturaQRCODE", 441, 441, 1, ide.assinaturaQRCODE,
                    "Assinatura do QR Code");
  }
  gerador_.wCampo(T::tcInt, "B13", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
  gerador_.wGrupo("/ide");
}

void TCFeCancW::GerarEmit() {
  gerador_.wGrupo("emit", "C01");
  // In the request form emit is written as an empty group.
  if (!apenas_tags_aplicacao_) {
    const canc::TEmit& emit = cfe_canc_.Emit;
    const canc::TenderEmit& ender = emit.EnderEmit;
    gerador_.wCampoCNPJCPF("C02", "C02a", emit.CNPJ);
    gerador_.wCampo(T::tcStr, "C03", "xNome", 1, 60, 1, emit.xNome, "Razão social");
    gerador_.wCampo(T::tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia");
    gerador_.wGrupo("enderEmit", "C05");
    gerador_.wCampo(T::tcStr, "C06", "xLgr", 2, 60, 1, ender.xLgr, "Logradouro");
    // When AjustarTagNro is set, the number passes through AjustaNumeroEndereco before writing;
    // otherwise it is written as stored.
    gerador_.wCampo(T::tcStr, "C07", "nro", 1, 60, 1,
                    opcoes_.AjustarTagNro ? AjustaNumeroEndereco(ender.nro) : ender.nro,
                    "Número");
    gerador_.wCampo(T::tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento");
    gerador_.wCampo(T::tcStr, "C09", "xBairro", 2, 60, 1, ender.xBairro, "Bairro");
    gerador_.wCampo(T::tcStr, "C10", "xMun", 2, 60, 1, ender.xMun, "Município");
    gerador_.wCampo(T::tcInt, "C11", "CEP", 8, 8, 1, ender.CEP, "CEP");
    gerador_.wGrupo("/enderEmit");
    gerador_.wCampo(T::tcStrOrig, "C12", "IE", 2, 14, 1, TextoIE(emit.IE), "Inscrição estadual");
    gerador_.wCampo(T::tcStr, "C13", "IM", 1, 15, 0, emit.IM, "Inscrição municipal");
  }
  gerador_.wGrupo("/emit");
}

void TCFeCancW::GerarDest() {
  gerador_.wGrupo("dest", "E01");
  // The identifier is written in the authorised form and, for versions below 0.07, in the request
  // form too; e.g. a request at 0.08 gets an empty dest group, one at 0.06 gets the identifier.
  if (cfe_canc_.infCFe.versao < 0.07 || !apenas_tags_aplicacao_) {
    gerador_.wCampoCNPJCPF("E02", "E03", cfe_canc_.Dest.CNPJCPF, false);
  }
  gerador_.wGrupo("/dest");
}

void TCFeCancW::GerarTotal() {
  gerador_.wGrupo("total", "W01");
  if (!apenas_tags_aplicacao_) {
    gerador_.wCampo(T::tcDe2, "W11", "vCFe", 1, 15, 1, ValorMoeda(cfe_canc_.Total.vCFe),
                    "Valor total do CF-e");
  }
  gerador_.wGrupo("/total");
}

void TCFeCancW::GerarInfAdic() {
  const TobsFiscoCollection& obs = cfe_canc_.InfAdic.obsFisco;
  // Unlike the other sections, infAdic is left out entirely when there are no observations.
  if (obs.Count() == 0) return;
  gerador_.wGrupo("infAdic", "Z01");
  if (!apenas_tags_aplicacao_) {
    // Versions below 0.08 tag the observations with Z04 and Z05, later ones with ZA02 and ZA03.
    const bool antiga = cfe_canc_.infCFe.versao < 0.08;
    GerarListaObsFisco(gerador_, obs, antiga ? "Z04" : "ZA02", antiga ? "Z05" : "ZA03");
  }
  gerador_.wGrupo("/infAdic");
}

}  // namespace tarvo::cfe
