/*
 * Turns INI bytes into a map from upper-cased section names to maps of upper-cased keys and their
 * values, which lookups then only read. DoTexto makes the text UTF-8, then walks it line by line,
 * remembering the section that later keys go into. Valor and LeTexto upper-case the names they are
 * given the same way before searching.
 */
#include "service/ini.h"

#include "platform/arquivos.h"
#include "platform/codepage.h"

namespace tarvo::service {

namespace {

// Trims spaces, tabs, CR and LF from both ends, so a CRLF line also loses its CR here.
std::string_view Apara(std::string_view s) {
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && branco(s.front())) s.remove_prefix(1);
  while (!s.empty() && branco(s.back())) s.remove_suffix(1);
  return s;
}

// Both storing and lookup go through this, so "[Loja]" and "loja" match.
std::string Chave(std::string_view nome) { return Maiusculas(Apara(nome)); }

}  // namespace

ArquivoIni ArquivoIni::DoTexto(std::string_view bytes) {
  std::string texto;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  texto = Utf8Valido(bytes) ? std::string(bytes) : AnsiParaUtf8(bytes);

  ArquivoIni ini;
  std::map<std::string, std::string>* secao = nullptr;
  size_t inicio = 0;
  // The "<=" lets the text after the last newline, or an empty text, still form one line; inicio
  // then passes the size and the loop ends.
  while (inicio <= texto.size()) {
    size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    const std::string_view linha = Apara(std::string_view(texto).substr(inicio, fim - inicio));
    inicio = fim + 1;
    if (linha.empty() || linha.front() == ';') continue;
    if (linha.front() == '[') {
      const size_t fecha = linha.find(']');
      const std::string nome = Chave(linha.substr(1, fecha == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : fecha - 1));
      // A repeated section adds nothing: lookups stop at the first one.
      const bool nova = !ini.secoes_.contains(nome);
      auto& mapa = ini.secoes_[nome];
      // A null secao marks a repeated section; its keys, and any keys before the first section,
      // are skipped at the check below.
      secao = nova ? &mapa : nullptr;
      continue;
    }
    const size_t igual = linha.find('=');
    if (secao == nullptr || igual == std::string_view::npos) continue;
    std::string_view valor = Apara(linha.substr(igual + 1));
    // Example: '"abc"' becomes abc, while a lone '"' stays because the size must be at least 2.
    if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') &&
        valor.back() == valor.front()) {
      valor = valor.substr(1, valor.size() - 2);
    }
    // try_emplace keeps the first value of a repeated key.
    secao->try_emplace(Chave(linha.substr(0, igual)), valor);
  }
  return ini;
}

ArquivoIni ArquivoIni::DoArquivo(std::string_view arquivo) {
  return DoTexto(LeArquivo(arquivo));
}

std::optional<std::string> ArquivoIni::Valor(std::string_view secao,
                                              std::string_view chave) const {
  const auto s = secoes_.find(Chave(secao));
  if (s == secoes_.end()) return std::nullopt;
  const auto k = s->second.find(Chave(chave));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

std::string ArquivoIni::LeTexto(std::string_view secao, std::string_view chave,
                                std::string_view padrao) const {
  return Valor(secao, chave).value_or(std::string(padrao));
}

}  // namespace tarvo::service
