// TCFeR: reads a CF-e text, in the sale-data form or the authorised form,
// into a TCFe. TCFe::SetXMLString creates one per call and hands it the text
// already decoded to UTF-8.
//
// An authorised CF-e (one with <nserieSAT>) clears the document first; sale
// data is read over what the document holds (issuer names kept when the text
// has none, items and payments appended). Missing groups and fields never
// raise. Items are walked once, front to back, so reading is linear in the
// document's size.
#ifndef TARVO_CFE_CFE_R_H_
#define TARVO_CFE_CFE_R_H_

#include <string>

#include "cfe/cfe.h"
#include "cfe/leitor.h"

namespace tarvo::cfe {

class TCFeR {
 public:
  // `AOwner` must outlive the reader.
  explicit TCFeR(TCFe& AOwner);
  TCFeR(const TCFeR&) = delete;
  TCFeR& operator=(const TCFeR&) = delete;

  // Reads Leitor().Arquivo() into the document; always true. Throws
  // tarvo::Erro for an item number that is not an integer, a date or time
  // that cannot be read, or a field of a kind that cannot be read; the
  // fields read before the failure keep their new values.
  bool LerXml();

  TLeitor& Leitor() { return leitor_; }
  TCFe& CFe() { return cfe_; }

 private:
  void LerInfCFe();
  void LerIde();
  void LerEmit();
  void LerDest();
  void LerEntrega();
  void LerDet(char aspas);
  void LerItem(const std::string& numero);
  void LerImposto(TImposto& imposto);
  void LerTotal();
  void LerPgto();
  void LerInfAdic();
  void LerObsFiscoDocumento();
  void LerSignature();

  TLeitor leitor_;
  TCFe& cfe_;
};

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CFE_R_H_
