/*
 * Turns the sale record's JSON text into a TCupom. LeCupom parses the text and matches each
 * top-level member by its lower-case name. It hands nota to LeNota, and itens and pagto to
 * LeLista, which calls LeItem or LePagamento for each object element. Those three go through
 * LeObjeto, which walks a table of Campo entries, each tying a lower-case name to a member
 * pointer, and picks LeInteiro, LeDouble or LeTexto by the member's type. Each conversion failure
 * raises an ErroConversao built from the member's name as written and its JSON text.
 */
#include "storage/cupom.h"

#include <fmt/core.h>

#include <charconv>
#include <limits>
#include <type_traits>
#include <variant>
#include <nlohmann/json.hpp>

#include "platform/codepage.h"
#include "storage/mensagens.h"
#include "storage/strings.h"

namespace tarvo::storage {

namespace {

// Members are taken in the order the text gives them, so of two names that
// differ only in case the later one wins.
using Json = nlohmann::ordered_json;

// Throws with the member's name as the JSON wrote it and the value's compact JSON text, so the
// message shows exactly what arrived.
[[noreturn]] void ErroValor(const std::string& nome, const Json& valor) {
  throw ErroConversao(fmt::format(kErroValorCampo, nome, valor.dump()));
}

// The JSON text of a scalar, as a text field takes it.
std::string TextoDoEscalar(const std::string& nome, const Json& valor) {
  // Null gives an empty text and a string its characters without quotes; numbers and booleans give
  // their JSON spelling, so 12.5 fills "12.5" and true fills "true". Arrays and objects throw.
  switch (valor.type()) {
    case Json::value_t::null:
      return {};
    case Json::value_t::string:
      return valor.get<std::string>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
    case Json::value_t::boolean:
      return valor.dump();
    default:
      ErroValor(nome, valor);
  }
}

void LeTexto(const std::string& nome, const Json& valor, std::string& campo) {
  campo = TextoDoEscalar(nome, valor);
}

// Null reads as 0. A JSON integer must fit in int, so 3000000000 throws. A string goes through
// InteiroDoTexto, and any other value, 1.0 included, throws.
void LeInteiro(const std::string& nome, const Json& valor, int& campo) {
  if (valor.is_null()) {
    campo = 0;
    return;
  }
  if (valor.is_number_integer()) {
    // Signed and unsigned JSON integers both fit in 64 bits.
    if (valor.is_number_unsigned()) {
      // Integers the parser stored as unsigned cannot be negative, so only the upper bound needs
      // checking.
      const auto n = valor.get<uint64_t>();
      if (n > static_cast<uint64_t>(std::numeric_limits<int>::max())) ErroValor(nome, valor);
      campo = static_cast<int>(n);
      return;
    }
    const auto n = valor.get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
      ErroValor(nome, valor);
    }
    campo = static_cast<int>(n);
    return;
  }
  if (valor.is_string()) {
    if (const std::optional<int> n = InteiroDoTexto(valor.get_ref<const std::string&>())) {
      campo = *n;
      return;
    }
  }
  ErroValor(nome, valor);
}

void LeDouble(const std::string& nome, const Json& valor, double& campo) {
  if (valor.is_null()) {
    campo = 0;
    return;
  }
  if (valor.is_number()) {
    campo = valor.get<double>();
    return;
  }
  if (valor.is_string()) {
    // Only spaces are trimmed, and a leading "+" is dropped because std::from_chars does not
    // accept one. The whole remaining text must parse, so " +1.5 " gives 1.5, while "1,5" and ""
    // throw.
    std::string_view texto = valor.get_ref<const std::string&>();
    while (!texto.empty() && texto.front() == ' ') texto.remove_prefix(1);
    while (!texto.empty() && texto.back() == ' ') texto.remove_suffix(1);
    if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
    double d = 0;
    const char* fim = texto.data() + texto.size();
    const auto [ptr, ec] = std::from_chars(texto.data(), fim, d);
    if (!texto.empty() && ec == std::errc() && ptr == fim) {
      campo = d;
      return;
    }
  }
  ErroValor(nome, valor);
}

// A field of a record class and the member that holds it.
template <typename T>
struct Campo {
  std::string_view nome;
  std::variant<int T::*, double T::*, std::string T::*> membro;
};

// Field names are lower case because LeObjeto compares them with the member name lowered.
const Campo<TItem> kCamposItem[] = {
    {"cod_vend", &TItem::cod_vend}, {"item", &TItem::item}, {"autonum", &TItem::autonum}};

const Campo<TNota> kCamposNota[] = {{"cod_cli", &TNota::cod_cli},
                                    {"modo_emissao", &TNota::modo_emissao}};

const Campo<TPagamento> kCamposPagamento[] = {
    {"band", &TPagamento::band},       {"troco", &TPagamento::troco},
    {"valor", &TPagamento::valor},     {"tipocartao", &TPagamento::tipocartao},
    {"dc", &TPagamento::dc},           {"tef", &TPagamento::tef},
    {"forma", &TPagamento::forma},     {"parcelas", &TPagamento::parcelas},
    {"codrede", &TPagamento::codrede}, {"nsu", &TPagamento::nsu},
    {"numcartao", &TPagamento::numcartao}, {"autoriza", &TPagamento::autoriza},
    {"cnpj", &TPagamento::cnpj},
};

// Fills a record from the scalar members of a JSON object, member by member.
template <typename T, size_t N>
T LeObjeto(const Json& objeto, const Campo<T> (&campos)[N]) {
  // The record starts at its zero values and each JSON member is looked up by its lowered name. A
  // member that matches no field is skipped, and when two members match one field the later value
  // is kept.
  T registro;
  for (const auto& membro_json : objeto.items()) {
    const std::string& nome = membro_json.key();
    const Json& valor = membro_json.value();
    const std::string chave = MinusculasAscii(nome);
    for (const Campo<T>& campo : campos) {
      if (campo.nome != chave) continue;
      // The variant's alternative fixes the member type at compile time, and that type picks the
      // reader.
      std::visit(
          [&](auto membro) {
            auto& destino = registro.*membro;
            using Tipo = std::remove_reference_t<decltype(destino)>;
            if constexpr (std::is_same_v<Tipo, int>) {
              LeInteiro(nome, valor, destino);
            } else if constexpr (std::is_same_v<Tipo, double>) {
              LeDouble(nome, valor, destino);
            } else {
              LeTexto(nome, valor, destino);
            }
          },
          campo.membro);
      break;
    }
  }
  return registro;
}

TItem LeItem(const Json& objeto) { return LeObjeto(objeto, kCamposItem); }
TNota LeNota(const Json& objeto) { return LeObjeto(objeto, kCamposNota); }
TPagamento LePagamento(const Json& objeto) { return LeObjeto(objeto, kCamposPagamento); }

// An array of objects; null gives an empty list, and a null element an
// element at its zero values.
template <typename T, typename Leitor>
std::vector<T> LeLista(const std::string& nome, const Json& valor, Leitor le) {
  // Elements keep their order. Any element other than null or an object makes the whole list
  // throw.
  std::vector<T> lista;
  if (valor.is_null()) return lista;
  if (!valor.is_array()) throw ErroConversao(fmt::format(kErroArrayEsperado, nome, valor.dump()));
  lista.reserve(valor.size());
  for (const Json& elemento : valor) {
    if (elemento.is_null()) {
      lista.emplace_back();
    } else if (elemento.is_object()) {
      lista.push_back(le(elemento));
    } else {
      throw ErroConversao(fmt::format(kErroObjetoEsperado, nome, elemento.dump()));
    }
  }
  return lista;
}

}  // namespace

int TCupom::AchaItem(int NumItem) const {
  // Scans from the end so that, among items sharing a number, the last one is found.
  for (int i = static_cast<int>(itens.size()) - 1; i >= 0; --i) {
    if (itens[static_cast<size_t>(i)].item == NumItem) return i;
  }
  return -1;
}

TCupom LeCupom(std::string_view json) {
  // Parsing without exceptions turns malformed text into a discarded value, which gives
  // kErroObjetoInvalido, as a top-level array or scalar does.
  const Json raiz = Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
  if (raiz.is_discarded() || !raiz.is_object()) throw ErroConversao(kErroObjetoInvalido);

  TCupom cupom;
  // A repeated top-level member replaces what an earlier one set, and a null nota clears one read
  // before it.
  for (const auto& [nome, valor] : raiz.items()) {
    const std::string chave = MinusculasAscii(nome);
    if (chave == "nota") {
      if (valor.is_null()) {
        cupom.nota.reset();
      } else if (valor.is_object()) {
        cupom.nota = LeNota(valor);
      } else {
        throw ErroConversao(fmt::format(kErroObjetoEsperado, nome, valor.dump()));
      }
    } else if (chave == "itens") {
      cupom.itens = LeLista<TItem>(nome, valor, LeItem);
    } else if (chave == "pagto") {
      cupom.pagto = LeLista<TPagamento>(nome, valor, LePagamento);
    }
  }
  return cupom;
}

}  // namespace tarvo::storage
