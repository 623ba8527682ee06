// TCFeW: writes a TCFe as the CFe element, in the full form (the complete
// coupon, as the device returns it) or the sale-data form (only what the
// application supplies, as sent to the device). The XML declaration is
// added by TCFe::GerarXML. One writer serves one GerarXml call; it never
// refuses a value, problems only become the generator's alerts.
#ifndef TARVO_CFE_CFE_W_H_
#define TARVO_CFE_CFE_W_H_

#include <string>
#include <string_view>

#include "cfe/cfe.h"
#include "cfe/gerador.h"

namespace tarvo::cfe {

class TCFeW {
 public:
  // Options of a document writer (not the generator's options). Only
  // AjustarTagNro, GerarTagAssinatura and ValidarListaServicos change what
  // is written.
  struct TGeradorOpcoes {
    bool AjustarTagNro = true;
    bool GerarTagIPIparaNaoTributado = true;
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    TfiscTagAssinatura GerarTagAssinatura = TfiscTagAssinatura::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool ValidarInscricoes = false;
    bool ValidarListaServicos = false;
  };

  // `AOwner` must outlive the writer; the writer sets every item's
  // Prod.indRegra and signature.URI.
  explicit TCFeW(TCFe& AOwner);
  TCFeW(const TCFeW&) = delete;
  TCFeW& operator=(const TCFeW&) = delete;

  // Writes the document into the generator's text (true: sale-data form);
  // true when no alert was recorded.
  bool GerarXml(bool ApenasTagsAplicacao);

  // The digits of infCFe.ID followed by "-cfe.xml".
  std::string ObterNomeArquivo() const;

  TGerador& Gerador() { return gerador_; }
  TCFe& CFe() { return cfe_; }
  TGeradorOpcoes& Opcoes() { return opcoes_; }

 private:
  void GerarIde();
  void GerarEmit();
  void GerarDest();
  void GerarEntrega();
  void GerarDet();
  void GerarProd(TDetCollectionItem& det);
  void GerarImposto(const TDetCollectionItem& det);
  void GerarICMS(const TICMS& icms);
  void GerarPIS(const TPIS& pis);
  void GerarPISST(const TPISST& pisst);
  void GerarCOFINS(const TCOFINS& cofins);
  void GerarCOFINSST(const TCOFINSST& cofinsst);
  void GerarISSQN(const TISSQN& issqn);
  void GerarTotal();
  void GerarPgto();
  void GerarInfAdic();
  // versaoDadosEnt is at least `minima` / at most `maxima`.
  bool Versao(double minima) const;
  bool VersaoAte(double maxima) const;

  TGerador gerador_;
  TCFe& cfe_;
  TGeradorOpcoes opcoes_;
  bool apenas_tags_aplicacao_ = false;
};

// The ICMS group the writer puts an item's ICMS in, by the issuer's tax
// regime and the item's CST (normal regime) or CSOSN (Simples Nacional);
// kNenhum leaves the ICMS element empty.
enum class TGrupoICMS { kNenhum, kICMS00, kICMS40, kICMSSN102, kICMSSN900 };
TGrupoICMS GrupoICMS(TfiscRegTrib regime, const TICMS& icms);

// Whether the writer writes an ISSQN group: some of its values above 0.
bool TemGrupoISSQN(const TISSQN& issqn);

// A currency value as a field value (exact, four decimals).
ValorCampo ValorMoeda(const Currency& valor);

// Whether the signature block is written, by the writer's option and the
// three values of the signature.
bool DeveGerarAssinatura(TfiscTagAssinatura opcao, const TSignature& signature);

// One "obsFisco xCampo=..." group per entry, with its xTexto, and the
// alerts on the count and on xCampo.
void GerarListaObsFisco(TGerador& gerador, const TobsFiscoCollection& lista, std::string_view id_grupo,
                        std::string_view id_texto);

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CFE_W_H_
