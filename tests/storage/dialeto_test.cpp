/*
 * Checks, as exact strings, the SQL that the storage layer builds for SQL Server and for SQLite.
 * It covers the pending queue query, the catalog query for one column and how its answer row
 * becomes a size, and sizes read from declared types. It also covers creating or attaching a
 * per-period XML database, naming tables inside that database, the XML database script, and
 * splitting a script into statements. Where a function takes a Motor, both engines are checked
 * side by side.
 */
#include "storage/dialeto.h"

#include <gtest/gtest.h>

#include "fakes/banco_fake.h"

namespace tarvo::storage {
namespace {

// Both queries pick one row still marked flg_enviada = 'F'; only the row-limit syntax differs.
TEST(DialetoTest, FilaPendente) {
  EXPECT_EQ(SqlFilaPendente(Motor::SqlServer),
            "select top 1 * from nfe_sat_documento where flg_enviada = 'F'");
  EXPECT_EQ(SqlFilaPendente(Motor::Sqlite),
            "select * from nfe_sat_documento where flg_enviada = 'F' limit 1");
}

// SQL Server answers with the column's byte length, read from SYSCOLUMNS joined to SYSOBJECTS.
TEST(DialetoTest, ConsultaDoCatalogoNoSqlServer) {
  EXPECT_EQ(SqlTamanhoCampo(Motor::SqlServer, "nfe_sat_documento", "COD_SESSAO"),
            "SELECT COLUNAS.NAME AS COLUNA, COLUNAS.LENGTH AS TAMANHO FROM SYSOBJECTS AS "
            "TABELAS, SYSCOLUMNS AS COLUNAS WHERE TABELAS.ID = COLUNAS.ID AND COLUNAS.name = "
            "'COD_SESSAO' AND TABELAS.NAME = 'nfe_sat_documento'");
  // Names are quoted with doubled apostrophes, never cut short.
  EXPECT_EQ(SqlTamanhoCampo(Motor::SqlServer, "t'x", "c'"),
            "SELECT COLUNAS.NAME AS COLUNA, COLUNAS.LENGTH AS TAMANHO FROM SYSOBJECTS AS "
            "TABELAS, SYSCOLUMNS AS COLUNAS WHERE TABELAS.ID = COLUNAS.ID AND COLUNAS.name = "
            "'c''' AND TABELAS.NAME = 't''x'");
  // SQLite answers with the declared type text instead of a length, and it matches the column name
  // without regard to case.
  EXPECT_EQ(SqlTamanhoCampo(Motor::Sqlite, "nfe_sat_documento", "ID_ORIGEM"),
            "SELECT name AS COLUNA, type AS TIPO FROM pragma_table_info('nfe_sat_documento') "
            "WHERE name = 'ID_ORIGEM' COLLATE NOCASE");
}

// TamanhoDaLinha reads the second column. SQL Server's length is taken as given, except that -1
// becomes 1. SQLite's type text goes through TamanhoDeclarado, so "varchar(32)" gives 32 and "INT"
// gives 4.
TEST(DialetoTest, TamanhoDaLinhaDoCatalogo) {
  struct Caso {
    Motor motor;
    Valor valor;
    int tamanho;
  };
  const Caso casos[] = {
      {Motor::SqlServer, int64_t{32}, 32}, {Motor::SqlServer, int64_t{4}, 4},
      {Motor::SqlServer, int64_t{-1}, 1},  {Motor::Sqlite, std::string("varchar(32)"), 32},
      {Motor::Sqlite, std::string("INT"), 4}, {Motor::Sqlite, std::string("xml"), 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tamanho);
    // The second column is named after the engine, TIPO or TAMANHO, as in the catalog queries
    // above.
    const ConsultaMemoria linha({"COLUNA", c.motor == Motor::Sqlite ? "TIPO" : "TAMANHO"},
                                {{std::string("x"), c.valor}});
    EXPECT_EQ(TamanhoDaLinha(c.motor, linha), c.tamanho);
  }
}

// The length is read inside the parentheses, and blanks and brackets are allowed, so
// "[varchar](15)" gives 15. nvarchar doubles its length, so 10 gives 20; decimal(15,2) takes 9 and
// decimal(5,2) takes 5. A missing length, max, an empty type and unknown types all give 1.
TEST(DialetoTest, TamanhoDeclarado) {
  struct Caso {
    std::string tipo;
    int tamanho;
  };
  const Caso casos[] = {
      {"varchar(32)", 32}, {"VARCHAR ( 44 )", 44}, {"[varchar](15)", 15}, {"char(1)", 1},
      {"varchar", 1},      {"nvarchar(10)", 20},   {"int", 4},            {"integer", 4},
      {"bigint", 8},       {"smallint", 2},        {"bit", 1},            {"datetime", 8},
      {"date", 3},         {"float", 8},           {"real", 4},           {"decimal(15,2)", 9},
      {"decimal(5,2)", 5}, {"numeric", 9},         {"xml", 1},            {"varchar(max)", 1},
      {"nvarchar(MAX)", 1}, {"text", 16},          {"", 1},               {"blob", 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    EXPECT_EQ(TamanhoDeclarado(c.tipo), c.tamanho);
  }
}

// The folder is joined to the name as given, so callers pass it with its trailing separator. SQL
// Server creates the .mdf and _log.ldf files only when the database is absent; SQLite attaches a
// .db file under the database's own name.
TEST(DialetoTest, CriaBancoDados) {
  EXPECT_EQ(SqlCriaBancoDados(Motor::SqlServer, "BancoXML_2026_07", "C:\\TarvoNFC\\BancoDados\\"),
            "IF NOT EXISTS(SELECT name FROM sys.databases WHERE name = 'BancoXML_2026_07')BEGIN "
            "CREATE DATABASE [BancoXML_2026_07] ON  PRIMARY ( NAME = N'BancoXML_2026_07' , "
            "FILENAME = N'C:\\TarvoNFC\\BancoDados\\BancoXML_2026_07.mdf') LOG ON ( NAME = "
            "N'BancoXML_2026_07_log' , FILENAME = "
            "N'C:\\TarvoNFC\\BancoDados\\BancoXML_2026_07_log.ldf') END");
  EXPECT_EQ(SqlCriaBancoDados(Motor::Sqlite, "BancoXML_2026_01", "/srv/tarvo/BancoDados/"),
            "ATTACH DATABASE '/srv/tarvo/BancoDados/BancoXML_2026_01.db' AS BancoXML_2026_01");
  // A folder with an apostrophe stays one literal.
  EXPECT_EQ(SqlCriaBancoDados(Motor::Sqlite, "B", "/d'x/"), "ATTACH DATABASE '/d''x/B.db' AS B");
  // SQLite takes "/" on every system, also from a Windows root folder.
  EXPECT_EQ(SqlCriaBancoDados(Motor::Sqlite, "B", "C:\\TarvoNFC\\BancoDados\\"),
            "ATTACH DATABASE 'C:/TarvoNFC/BancoDados/B.db' AS B");
}

// SQL Server needs the three-part name with dbo, while SQLite reaches the attached database by its
// alias.
TEST(DialetoTest, NomesDeTabelaEmOutroBanco) {
  EXPECT_EQ(NomeTabelaBanco(Motor::SqlServer, "BancoXML_2026_07", "nfe_documento"),
            "BancoXML_2026_07.dbo.nfe_documento");
  EXPECT_EQ(NomeTabelaBanco(Motor::Sqlite, "BancoXML_2026_07", "nfe_documento"),
            "BancoXML_2026_07.nfe_documento");
}

// The script is checked by fragments: each of the three tables has its banner comment before its
// guarded create, and the primary keys and the chk_exportado default are present.
TEST(DialetoTest, ScriptDoBancoXmlNoSqlServer) {
  const std::string script = ScriptTabelasBancoXml(Motor::SqlServer);
  for (const char* tabela : {"nfe_documento", "nfe_cancelada", "nfe_inutiliza"}) {
    SCOPED_TRACE(tabela);
    const std::string t = tabela;
    const size_t comentario = script.find("/****** " + t + " ******/\r\n");
    // The guard and the create name the database only through the #BANCODEDADOS# placeholder,
    // which the script leaves to its caller to fill in.
    const size_t guarda = script.find("if not exists(select * from #BANCODEDADOS#.sys.objects "
                                      "where name = '" + t + "')\r\n\tcreate table "
                                      "[#BANCODEDADOS#].[dbo].[" + t + "](");
    ASSERT_NE(comentario, std::string::npos);
    ASSERT_NE(guarda, std::string::npos);
    EXPECT_LT(comentario, guarda);
  }
  EXPECT_NE(script.find("constraint [pk_nfc_documento] primary key clustered"), std::string::npos);
  EXPECT_NE(script.find("constraint [pk_nfe_cancel] primary key clustered"), std::string::npos);
  EXPECT_NE(script.find("constraint [pk_nfe_inutiliza] primary key clustered"), std::string::npos);
  EXPECT_NE(script.find("[chk_exportado] [varchar](1) null constraint "
                        "[df_nfe_documento_chk_exportado] default ('F')"),
            std::string::npos);
  EXPECT_NE(script.find("[autonum] [int] identity(1,1) not null"), std::string::npos);
  // Counting every filegroup clause pins exactly one per table, three in all.
  size_t vezes = 0;
  for (size_t p = script.find(" on [primary] textimage_on [primary]"); p != std::string::npos;
       p = script.find(" on [primary] textimage_on [primary]", p + 1)) {
    ++vezes;
  }
  EXPECT_EQ(vezes, 3u);
  EXPECT_EQ(script.find("BancoXML"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::storage

namespace tarvo::storage {
namespace {

TEST(DialetoTest, ComandosDoScript) {
  struct Caso {
    std::string script;
    std::vector<std::string> comandos;
  };
  const Caso casos[] = {
      {"create table a (x int);\ninsert into a values (1);", {"create table a (x int)", "insert into a values (1)"}},
      {"-- the service's own columns; 'quoted'\nselect 1;\n\n;  ;\n", {"select 1"}},
      {"/* it's; here */ select 2 /* x */;", {"select 2"}},
      {"insert into a values ('a;b', 'd''Água -- não', \"c;d\", [e;f]);",
       {"insert into a values ('a;b', 'd''Água -- não', \"c;d\", [e;f])"}},
      {"select '/* not a comment */'", {"select '/* not a comment */'"}},
      {"", {}},
      {"select 'sem fim;", {"select 'sem fim;"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(ComandosDoScript(c.script), c.comandos);
  }
}

}  // namespace
}  // namespace tarvo::storage
