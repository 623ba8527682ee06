// TCFeCancR: reads a cancellation text, in the request form or the
// authorised form, into a TCFeCanc. TCFeCanc::SetXMLString creates one per
// call and hands it the text already decoded to UTF-8.
//
// The document is cleared first; missing groups and fields leave the
// cleared values and never raise.
#ifndef TARVO_CFE_CFE_CANC_R_H_
#define TARVO_CFE_CFE_CANC_R_H_

#include "cfe/cfe_canc.h"
#include "cfe/leitor.h"

namespace tarvo::cfe {

class TCFeCancR {
 public:
  // `AOwner` must outlive the reader.
  explicit TCFeCancR(TCFeCanc& AOwner);
  TCFeCancR(const TCFeCancR&) = delete;
  TCFeCancR& operator=(const TCFeCancR&) = delete;

  // Reads Leitor().Arquivo() into the document; always true. Throws
  // tarvo::Erro for a date or time that cannot be read; the fields read
  // before the failure keep their new values.
  bool LerXml();

  TLeitor& Leitor() { return leitor_; }
  TCFeCanc& CFeCanc() { return cfe_canc_; }

 private:
  TLeitor leitor_;
  TCFeCanc& cfe_canc_;
};

}  // namespace tarvo::cfe

#endif  // TARVO_CFE_CFE_CANC_R_H_
