// TCFeCancW: writes a TCFeCanc as XML, in the request form (only what the
// application supplies) or the authorised form (the whole cancellation
// CF-e). One writer serves one GerarXml call.
#ifndef TARVO_CFE_CFE_CANC_W_H_
#define TARVO_CFE_CFE_CANC_W_H_

#include <string>

#include "cfe/cfe_canc.h"
#include "cfe/cfe_w.h"
#include "cfe/gerador.h"

namespace tarvo::cfe {

class TCFeCancW {
 public:
  // The writer's options: the same set as the CF-e writer's.
  using TGeradorOpcoes = TCFeW::TGeradorOpcoes;

  // `AOwner` must outlive the writer; the writer sets its signature.URI.
  explicit TCFeCancW(TCFeCanc& AOwner);
  TCFeCancW(const TCFeCancW&) = delete;
  TCFeCancW& operator=(const TCFeCancW&) = delete;

  // Writes the document into the generator's text (true: request form);
  // true when no alert was recorded.
  bool GerarXml(bool ApenasTagsAplicacao);

  // The digits of infCFe.ID followed by "-can-cfe.xml".
  std::string ObterNomeArquivo() const;

  TGerador& Gerador() { return gerador_; }
  TCFeCanc& CFeCanc() { return cfe_canc_; }
  TGeradorOpcoes& Opcoes() { return opcoes_; }

 private:
  void GerarIde();
  void GerarEmit();
  void GerarDest();
  void GerarTotal();
  void GerarInfAdic();

  TGerador gerador_;
  TCFeCanc& cfe_canc_;
  TGeradorOpcoes opcoes_;
  bool apenas_tags_aplicacao_ = false;
};

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CFE_CANC_W_H_
