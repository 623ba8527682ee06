// Small text helpers of the service's flows.
#ifndef TARVO_SERVICE_TEXTO_H_
#define TARVO_SERVICE_TEXTO_H_

#include <string>
#include <string_view>

namespace tarvo::service {

// `texto` with every occurrence of `de` replaced by `para`, left to right
// (case-sensitive).
inline std::string Substitui(std::string texto, std::string_view de, std::string_view para) {
  if (de.empty()) return texto;
  size_t p = 0;
  while ((p = texto.find(de, p)) != std::string::npos) {
    texto.replace(p, de.size(), para);
    p += para.size();
  }
  return texto;
}

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_TEXTO_H_
