// The store tables as the SQLite store database has them (schema/sqlite.sql,
// built into the program), and the creation of the ones a database lacks.
// Every statement of the schema creates a table or an index of a table only
// when it is missing, so the tables that exist are never changed.
#ifndef TARVO_STORAGE_ESQUEMA_H_
#define TARVO_STORAGE_ESQUEMA_H_

#include <string>
#include <string_view>
#include <vector>

#include "storage/banco.h"

namespace tarvo::storage {

// The SQLite schema script of the store tables.
std::string_view EsquemaSqlite();

// The table that a schema statement creates ("create table [if not exists]
// t") or indexes ("create [unique] index ... on t"), in lower case; empty
// for any other statement.
std::string TabelaDoComando(std::string_view sql);

// The tables of the SQLite database `banco`, in lower case. Throws ErroBanco
// (for a file that is no database, "file is not a database").
std::vector<std::string> TabelasSqlite(Banco& banco);

// Runs the statements of `esquema` whose table `banco` lacks (the table and
// its indexes) and returns those tables in the script's order; statements
// of no table run only when every table is missing. Throws ErroBanco at the
// first refusal.
std::vector<std::string> CriaTabelasFaltantes(Banco& banco, std::string_view esquema);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_ESQUEMA_H_
