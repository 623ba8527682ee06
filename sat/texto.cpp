/*
 * Helpers for trimming short texts, reading integers from them and keeping only their digits.
 */
#include "sat/texto.h"

#include <charconv>

namespace tarvo::sat {

std::string_view Apara(std::string_view texto) {
  size_t inicio = 0;
  while (inicio < texto.size() && static_cast<unsigned char>(texto[inicio]) <= ' ') ++inicio;
  size_t fim = texto.size();
  while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= ' ') --fim;
  return texto.substr(inicio, fim - inicio);
}

int ComoInteiro(std::string_view texto, int padrao) {
  texto = Apara(texto);
  // from_chars rejects a leading '+', so it is removed first; overflow or trailing text such as
  // "12a" gives padrao.
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  if (texto.empty()) return padrao;
  int valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (erro != std::errc() || fim != texto.data() + texto.size()) return padrao;
  return valor;
}

std::string SoDigitos(std::string_view texto) {
  std::string saida;
  for (char c : texto)
    if (c >= '0' && c <= '9') saida += c;
  return saida;
}

bool SoNumeros(std::string_view texto) {
  if (texto.empty()) return false;
  for (char c : texto)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace tarvo::sat
