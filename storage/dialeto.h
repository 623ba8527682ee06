// The few statements whose text depends on the database engine. On SQL
// Server they are the service's T-SQL as it stands; SQLite cannot run "select
// top 1", the system catalogue views, CREATE DATABASE or three-part names, so
// it gets an equivalent of each here. Every other statement of the service is
// the same text on both engines.
//
// On SQLite an archive database is a separate file ATTACHed to the store
// connection under the archive's name, so "BancoXML_2026_07.nfe_documento"
// reaches its tables (BancoOdbc attaches it again after a reconnection).
#ifndef TARVO_STORAGE_DIALETO_H_
#define TARVO_STORAGE_DIALETO_H_

#include <string>
#include <string_view>
#include <vector>

#include "storage/banco.h"

namespace tarvo::storage {

// The statements that prepare every new connection, run right after it
// opens. SQL Server reads a date literal by the login's language unless told
// otherwise, and the service writes its dates day first ('dd/mm/yyyy'), so
// the session is set to day-month-year; SQLite keeps dates as the text
// written and needs nothing.
std::vector<std::string> ComandosDeSessao(Motor motor);

// The work-queue query: at most one row still waiting ('F').
std::string SqlFilaPendente(Motor motor);

// The latest queue rows for the staff tools, newest first: rows not yet
// answered (no data_resposta) first, then by answer date, then by note
// number, all descending. `estado` (a flg_enviada letter) filters when not
// empty; at most `limite` rows. Selects cod_vnd_nota, FLG_TIPO, flg_enviada,
// cod_resposta, resposta, sat_cfe, nf_chave and data_resposta. SQLite keeps
// the answer date as day-first text, so it is reordered to sort there.
std::string SqlUltimasFila(Motor motor, std::string_view estado, int limite);

// Begins a transaction that holds the right to write from its start (on
// SQLite "BEGIN IMMEDIATE": a database another program holds refuses the
// begin, not a statement halfway).
std::string SqlIniciaTransacao(Motor motor);
inline constexpr char kSqlConfirmaTransacao[] = "COMMIT TRANSACTION";
inline constexpr char kSqlDesfazTransacao[] = "ROLLBACK TRANSACTION";

// The column lookup of TamanhoCampo: a row for the column of the table when
// it exists, no row otherwise; read its length with TamanhoDaLinha.
std::string SqlTamanhoCampo(Motor motor, std::string_view tabela, std::string_view coluna);
// The stored length of the column described by the current row of the query
// above: the catalogue's LENGTH on SQL Server, the length its declared type
// has on SQL Server for SQLite (TamanhoDeclarado). Unlimited lengths (the
// catalogue's -1) give 1. Throws ErroBanco when the row lacks the column.
int TamanhoDaLinha(Motor motor, const Consulta& linha);
// The length SQL Server stores for a declared column type: varchar(32) 32,
// nvarchar(10) 20, int 4, datetime 8, xml and varchar(max) 1, decimal(15,2)
// 9. A type it does not know (or none) gives 1, so a present column never
// reads as missing.
int TamanhoDeclarado(std::string_view tipo);

// Creates the archive database `nome` with its files in `pasta` (which ends
// with its separator) when it does not exist yet. On SQL Server the files
// are on the server's machine; on SQLite the file is ArquivoBancoSqlite,
// named to the driver with "/" for every "\" (SQLite takes "/" on every
// system).
std::string SqlCriaBancoDados(Motor motor, std::string_view nome, std::string_view pasta);
// The file of the SQLite archive database `nome` in `pasta` (which ends with
// its separator): pasta + nome + ".db".
std::string ArquivoBancoSqlite(std::string_view nome, std::string_view pasta);

// The script that creates the three archive tables when they are missing,
// with the database written as kMarcaBancoDados.
inline constexpr char kMarcaBancoDados[] = "#BANCODEDADOS#";
std::string ScriptTabelasBancoXml(Motor motor);

// The statements of a script, in order, without their comments ("--" to
// the end of the line, "/* */") and without the ";" that ends them; blank
// statements are dropped. Quoted texts and names ('...', "...", [...],
// `...`) are kept whole, comment marks and ";" inside them included. Used to
// run SQLite scripts one statement at a time, since its ODBC driver splits
// scripts itself and misreads apostrophes inside comments.
std::vector<std::string> ComandosDoScript(std::string_view script);

// The name of `tabela` in the database `banco` as seen from the store
// connection: banco.dbo.tabela on SQL Server, banco.tabela on SQLite.
std::string NomeTabelaBanco(Motor motor, std::string_view banco, std::string_view tabela);

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_DIALETO_H_
