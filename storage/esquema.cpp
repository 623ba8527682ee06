/*
 * Creates, on a SQLite connection, the tables of a schema script that the database still lacks.
 * ComandosDoScript splits the script, and TabelaDoComando reads from each CREATE TABLE or CREATE
 * INDEX the table it touches. TabelasSqlite lists what sqlite_master already holds, all in lower
 * case, so the comparison ignores case. CriaTabelasFaltantes then runs the statements of the
 * missing tables, plus the statements that name no table when none of the script's tables exists
 * yet.
 */
#include "storage/esquema.h"

#include <algorithm>

#include "platform/codepage.h"
#include "storage/dialeto.h"

namespace tarvo::storage {

namespace {

constexpr char kEsquemaSqlite[] =
#include "storage/esquema_sqlite.inc"
    ;

// The words of a statement, lower case, split at blanks and "(".
std::vector<std::string> Palavras(std::string_view sql) {
  std::vector<std::string> palavras;
  std::string atual;
  for (char c : MinusculasAscii(sql)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(') {
      if (!atual.empty()) palavras.push_back(std::move(atual));
      atual.clear();
      // Words after the first "(" are never read, so "create table t(x int)" gives create, table,
      // t.
      if (c == '(') break;
    } else {
      atual += c;
    }
  }
  if (!atual.empty()) palavras.push_back(std::move(atual));
  return palavras;
}

std::string SemAspas(std::string nome) {
  std::erase_if(nome, [](char c) { return c == '"' || c == '[' || c == ']' || c == '`'; });
  return nome;
}

}  // namespace

std::string_view EsquemaSqlite() { return kEsquemaSqlite; }

std::string TabelaDoComando(std::string_view sql) {
  const std::vector<std::string> p = Palavras(sql);
  if (p.size() < 3 || p[0] != "create") return {};
  size_t i = 1;
  if (p[i] == "table") {
    ++i;
    // With "create table if not exists t", the three guard words are skipped and t is returned.
    if (i + 2 < p.size() && p[i] == "if" && p[i + 1] == "not" && p[i + 2] == "exists") i += 3;
    return i < p.size() ? SemAspas(p[i]) : std::string();
  }
  if (p[i] == "unique") ++i;
  if (i >= p.size() || p[i] != "index") return {};
  // For an index, the table is the word after the first "on", so "create unique index ix on t(c)"
  // gives t.
  const auto on = std::find(p.begin() + static_cast<std::ptrdiff_t>(i), p.end(), "on");
  return on != p.end() && on + 1 != p.end() ? SemAspas(*(on + 1)) : std::string();
}

std::vector<std::string> TabelasSqlite(Banco& banco) {
  std::vector<std::string> tabelas;
  for (auto c = banco.Consultar("select name from sqlite_master where type = 'table'"); !c->Eof();
       c->Proximo()) {
    tabelas.push_back(MinusculasAscii(c->ComoTexto("name")));
  }
  return tabelas;
}

std::vector<std::string> CriaTabelasFaltantes(Banco& banco, std::string_view esquema) {
  const std::vector<std::string> existentes = TabelasSqlite(banco);
  const std::vector<std::string> comandos = ComandosDoScript(esquema);
  std::vector<std::string> faltantes;
  bool todas_faltam = true;
  for (const std::string& sql : comandos) {
    const std::string tabela = TabelaDoComando(sql);
    if (tabela.empty()) continue;
    if (std::ranges::find(existentes, tabela) != existentes.end()) {
      todas_faltam = false;
    } else if (std::ranges::find(faltantes, tabela) == faltantes.end()) {
      faltantes.push_back(tabela);
    }
  }
  for (const std::string& sql : comandos) {
    const std::string tabela = TabelaDoComando(sql);
    // A table's statements, its indexes included, run only when it is missing. A statement that
    // names no table runs only when every table of the script is missing.
    const bool cria = tabela.empty() ? todas_faltam
                                     : std::ranges::find(faltantes, tabela) != faltantes.end();
    if (cria) banco.Executar(sql);
  }
  return faltantes;
}

}  // namespace tarvo::storage
