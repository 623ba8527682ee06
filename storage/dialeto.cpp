/*
 * Builds the SQL text that differs between SQL Server and SQLite, choosing by the Motor argument,
 * and splits scripts into single statements. Most functions only assemble strings, quoting values
 * through AspasSQL. TamanhoDeclarado and TamanhoDaLinha turn a column's catalogue row into a byte
 * length, and ComandosDoScript scans a script character by character so quoted text survives the
 * split. The table scripts carry the kMarcaBancoDados mark where the database name goes. Nothing
 * here opens a connection or keeps state, so the functions can be called in any order.
 */
#include "storage/dialeto.h"

#include <charconv>

#include "platform/codepage.h"
#include "storage/sql.h"

namespace tarvo::storage {

namespace {

// Lines of the SQL Server table script: CR LF, each column indented by tabs.
constexpr char kScriptSqlServer[] =
    "/****** nfe_documento ******/\r\n"
    "if not exists(select * from #BANCODEDADOS#.sys.objects where name = 'nfe_documento')\r\n"
    "\tcreate table [#BANCODEDADOS#].[dbo].[nfe_documento](\r\n"
    "\t\t[cod_vnd_nota] [int] not null,\r\n"
    "\t\t[data_emissao] [datetime] null,\r\n"
    "\t\t[documento_xml] [xml] null,\r\n"
    "\t\t[flg_enviada] [varchar](1) null,\r\n"
    "\t\t[protocolo_canc] [varchar](15) null,\r\n"
    "\t\t[chk_exportado] [varchar](1) null constraint [df_nfe_documento_chk_exportado] default ('F'),\r\n"
    "\t\t[cod_exporta] [int] null,\r\n"
    "\t\t[protocolo_aut] [varchar](15) null,\r\n"
    "\t\t[nf_chave] [varchar](44) null,\r\n"
    "\t\t[digest_value] [varchar](32) null,\r\n"
    "\t\t[cod_status] [int] null,\r\n"
    "\t\t[nf_modelo] [varchar](2) null,\r\n"
    "\t\t[cod_rejeicao] [int] null,\r\n"
    "\t\t[qtde_rejeicao] [int] null,\r\n"
    "\t\t[modo_emissao] [int] not null default ((0)),\r\n"
    "\t\t[tempo_transmissao] [int] null,\r\n"
    "\t\t[cod_tipo_emissao] [int] null,\r\n"
    "\t\t[idh] [varchar](32) null,\r\n"
    "\t constraint [pk_nfc_documento] primary key clustered\r\n"
    "\t(\r\n"
    "\t\t[cod_vnd_nota] asc,\r\n"
    "\t\t[modo_emissao] asc\r\n"
    "\t)with (pad_index = off, statistics_norecompute = off, ignore_dup_key = off, "
    "allow_row_locks = on, allow_page_locks = on) on [primary]\r\n"
    "\t) on [primary] textimage_on [primary]\r\n"
    "\r\n"
    "/****** nfe_cancelada ******/\r\n"
    "if not exists(select * from #BANCODEDADOS#.sys.objects where name = 'nfe_cancelada')\r\n"
    "\tcreate table [#BANCODEDADOS#].[dbo].[nfe_cancelada](\r\n"
    "\t\t[cod_vnd_nota] [int] not null,\r\n"
    "\t\t[data_cancel] [datetime] null,\r\n"
    "\t\t[documento_xml] [xml] null,\r\n"
    "\t\t[protocolo_canc] [varchar](15) null,\r\n"
    "\t\t[nf_chave] [varchar](44) null,\r\n"
    "\t\t[chk_exportado] [varchar](1) null,\r\n"
    "\t\t[cod_exporta] [int] null,\r\n"
    "\t\t[nf_modelo] [int] null,\r\n"
    "\t\t[nf_numero] [int] null,\r\n"
    "\t constraint [pk_nfe_cancel] primary key clustered\r\n"
    "\t(\r\n"
    "\t\t[cod_vnd_nota] asc\r\n"
    "\t)with (pad_index = off, statistics_norecompute = off, ignore_dup_key = off, "
    "allow_row_locks = on, allow_page_locks = on) on [primary]\r\n"
    "\t) on [primary] textimage_on [primary]\r\n"
    "\r\n"
    "/****** nfe_inutiliza ******/\r\n"
    "if not exists(select * from #BANCODEDADOS#.sys.objects where name = 'nfe_inutiliza')\r\n"
    "\tcreate table [#BANCODEDADOS#].[dbo].[nfe_inutiliza](\r\n"
    "\t\t[autonum] [int] identity(1,1) not null,\r\n"
    "\t\t[data_emissao] [datetime] null,\r\n"
    "\t\t[documento_xml] [xml] null,\r\n"
    "\t\t[nf_serie] [int] null,\r\n"
    "\t\t[nf_ini] [int] null,\r\n"
    "\t\t[nf_fin] [int] null,\r\n"
    "\t\t[nf_modelo] [varchar](2) null,\r\n"
    "\t\t[protocolo] [varchar](15) null,\r\n"
    "\t\t[chk_exportado] [varchar](1) null,\r\n"
    "\t\t[cod_exporta] [int] null,\r\n"
    "\t constraint [pk_nfe_inutiliza] primary key clustered\r\n"
    "\t(\r\n"
    "\t\t[autonum] asc\r\n"
    "\t)with (pad_index = off, statistics_norecompute = off, ignore_dup_key = off, "
    "allow_row_locks = on, allow_page_locks = on) on [primary]\r\n"
    "\t) on [primary] textimage_on [primary]\r\n";

// The same tables for SQLite: "if not exists" moves into CREATE TABLE, the
// database becomes the schema name of the attached file.
constexpr char kScriptSqlite[] =
    "/****** nfe_documento ******/\n"
    "create table if not exists #BANCODEDADOS#.nfe_documento(\n"
    "\tcod_vnd_nota int not null,\n"
    "\tdata_emissao datetime null,\n"
    "\tdocumento_xml xml null,\n"
    "\tflg_enviada varchar(1) null,\n"
    "\tprotocolo_canc varchar(15) null,\n"
    "\tchk_exportado varchar(1) null constraint df_nfe_documento_chk_exportado default 'F',\n"
    "\tcod_exporta int null,\n"
    "\tprotocolo_aut varchar(15) null,\n"
    "\tnf_chave varchar(44) null,\n"
    "\tdigest_value varchar(32) null,\n"
    "\tcod_status int null,\n"
    "\tnf_modelo varchar(2) null,\n"
    "\tcod_rejeicao int null,\n"
    "\tqtde_rejeicao int null,\n"
    "\tmodo_emissao int not null default 0,\n"
    "\ttempo_transmissao int null,\n"
    "\tcod_tipo_emissao int null,\n"
    "\tidh varchar(32) null,\n"
    "\tconstraint pk_nfc_documento primary key (cod_vnd_nota, modo_emissao)\n"
    ");\n"
    "\n"
    "/****** nfe_cancelada ******/\n"
    "create table if not exists #BANCODEDADOS#.nfe_cancelada(\n"
    "\tcod_vnd_nota int not null,\n"
    "\tdata_cancel datetime null,\n"
    "\tdocumento_xml xml null,\n"
    "\tprotocolo_canc varchar(15) null,\n"
    "\tnf_chave varchar(44) null,\n"
    "\tchk_exportado varchar(1) null,\n"
    "\tcod_exporta int null,\n"
    "\tnf_modelo int null,\n"
    "\tnf_numero int null,\n"
    "\tconstraint pk_nfe_cancel primary key (cod_vnd_nota)\n"
    ");\n"
    "\n"
    "/****** nfe_inutiliza ******/\n"
    "create table if not exists #BANCODEDADOS#.nfe_inutiliza(\n"
    "\tautonum integer not null constraint pk_nfe_inutiliza primary key autoincrement,\n"
    "\tdata_emissao datetime null,\n"
    "\tdocumento_xml xml null,\n"
    "\tnf_serie int null,\n"
    "\tnf_ini int null,\n"
    "\tnf_fin int null,\n"
    "\tnf_modelo varchar(2) null,\n"
    "\tprotocolo varchar(15) null,\n"
    "\tchk_exportado varchar(1) null,\n"
    "\tcod_exporta int null\n"
    ");\n";

// Trims spaces and tabs only; carriage returns and line feeds stay.
std::string_view Apara(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t')) texto.remove_suffix(1);
  return texto;
}

// The name inside optional brackets: "[varchar]" -> "varchar".
std::string SemColchetes(std::string_view texto) {
  // Every bracket is dropped wherever it stands and then the ends are trimmed, so "[varchar] "
  // gives "varchar".
  std::string saida;
  for (char c : texto) {
    if (c != '[' && c != ']') saida += c;
  }
  return std::string(Apara(saida));
}

}  // namespace

std::vector<std::string> ComandosDeSessao(Motor motor) {
  if (motor == Motor::Sqlite) return {};
  return {"SET DATEFORMAT dmy"};
}

std::string SqlIniciaTransacao(Motor motor) {
  return motor == Motor::Sqlite ? "BEGIN IMMEDIATE TRANSACTION" : "BEGIN TRANSACTION";
}

std::string SqlFilaPendente(Motor motor) {
  // SQLite has no TOP, so the single row is taken with LIMIT. Neither form orders the rows, so
  // either may return any waiting row.
  if (motor == Motor::Sqlite) {
    return "select * from nfe_sat_documento where flg_enviada = 'F' limit 1";
  }
  return "select top 1 * from nfe_sat_documento where flg_enviada = 'F'";
}

std::string SqlUltimasFila(Motor motor, std::string_view estado, int limite) {
  const std::string colunas =
      "cod_vnd_nota, FLG_TIPO, flg_enviada, cod_resposta, resposta, sat_cfe, nf_chave, "
      "data_resposta from nfe_sat_documento";
  const std::string filtro =
      estado.empty() ? std::string() : " where flg_enviada = " + AspasSQL(estado);
  const std::string n = std::to_string(limite);
  // The CASE key sorts ascending, so rows with a null answer date (0) come before answered rows
  // (1). On SQLite the text 'dd/mm/yyyy hh:mm:ss' is rebuilt from its slices at 7, 4, 1 and 12
  // into 'yyyymmddhh:mm:ss', which sorts as text in date order.
  if (motor == Motor::Sqlite) {
    return "select " + colunas + filtro +
           " order by case when data_resposta is null then 0 else 1 end, "
           "substr(data_resposta, 7, 4) || substr(data_resposta, 4, 2) || "
           "substr(data_resposta, 1, 2) || substr(data_resposta, 12) desc, cod_vnd_nota desc "
           "limit " + n;
  }
  return "select top " + n + " " + colunas + filtro +
         " order by case when data_resposta is null then 0 else 1 end, data_resposta desc, "
         "cod_vnd_nota desc";
}

std::string SqlTamanhoCampo(Motor motor, std::string_view tabela, std::string_view coluna) {
  if (motor == Motor::Sqlite) {
    return "SELECT name AS COLUNA, type AS TIPO FROM pragma_table_info(" + AspasSQL(tabela) +
           ") WHERE name = " + AspasSQL(coluna) + " COLLATE NOCASE";
  }
  // The catalogue views give the stored length directly in COLUNAS.LENGTH, and the join on ID ties
  // each column to its table.
  return "SELECT COLUNAS.NAME AS COLUNA, COLUNAS.LENGTH AS TAMANHO FROM SYSOBJECTS AS TABELAS, "
         "SYSCOLUMNS AS COLUNAS WHERE TABELAS.ID = COLUNAS.ID AND COLUNAS.name = " +
         AspasSQL(coluna) + " AND TABELAS.NAME = " + AspasSQL(tabela);
}

int TamanhoDaLinha(Motor motor, const Consulta& linha) {
  if (motor == Motor::Sqlite) return TamanhoDeclarado(linha.ComoTexto("TIPO"));
  const int64_t tamanho = linha.ComoInteiro("TAMANHO");
  return tamanho == -1 ? 1 : static_cast<int>(tamanho);
}

int TamanhoDeclarado(std::string_view tipo) {
  // The type is lowered and trimmed. The name is what precedes the first "(" without brackets, and
  // the argument is what lies between that "(" and the next ")", or the end when none closes.
  const std::string texto = MinusculasAscii(Apara(tipo));
  const size_t abre = texto.find('(');
  const std::string nome = SemColchetes(std::string_view(texto).substr(0, abre));
  std::string argumento;
  if (abre != std::string::npos) {
    const size_t fecha = texto.find(')', abre);
    argumento = std::string(Apara(std::string_view(texto).substr(
        abre + 1, fecha == std::string::npos ? std::string::npos : fecha - abre - 1)));
  }
  int n = 0;
  // std::from_chars reads the leading digits and stops, so the argument "15,2" gives 15. A "max",
  // a negative value or a zero leaves no size.
  const bool tem_n = !argumento.empty() &&
                     std::from_chars(argumento.data(), argumento.data() + argumento.size(), n).ec ==
                         std::errc() &&
                     n > 0;

  if (nome == "char" || nome == "varchar" || nome == "binary" || nome == "varbinary" ||
      nome == "character" || nome == "varying character") {
    if (argumento == "max") return 1;
    return tem_n ? n : 1;
  }
  if (nome == "nchar" || nome == "nvarchar" || nome == "native character") {
    if (argumento == "max") return 1;
    // National types store two bytes per character, so nvarchar(10) gives 20 and nchar with no
    // size gives 2.
    return tem_n ? 2 * n : 2;
  }
  if (nome == "decimal" || nome == "numeric") {
    // With no precision, 18 applies. Storage grows in steps, so decimal(15,2) gives 9 and
    // decimal(30) gives 17.
    const int precisao = tem_n ? n : 18;
    if (precisao <= 9) return 5;
    if (precisao <= 19) return 9;
    if (precisao <= 28) return 13;
    return 17;
  }
  // float(n) with n up to 24 takes 4 bytes; float alone or with a larger n takes 8.
  if (nome == "float") return tem_n && n <= 24 ? 4 : 8;
  struct Fixo {
    std::string_view nome;
    int tamanho;
  };
  // The name is compared whole after the "(" part was cut off, so "datetime2(7)" gives 8.
  constexpr Fixo kFixos[] = {
      {"int", 4},      {"integer", 4},      {"smallint", 2}, {"tinyint", 1},
      {"bigint", 8},   {"bit", 1},          {"real", 4},     {"double", 8},
      {"money", 8},    {"smallmoney", 4},   {"datetime", 8}, {"smalldatetime", 4},
      {"date", 3},     {"time", 5},         {"datetime2", 8}, {"uniqueidentifier", 16},
      {"text", 16},    {"ntext", 16},       {"image", 16},   {"xml", 1},
  };
  for (const Fixo& f : kFixos) {
    if (nome == f.nome) return f.tamanho;
  }
  // An unknown or empty type gives 1, never 0.
  return 1;
}

std::string SqlCriaBancoDados(Motor motor, std::string_view nome, std::string_view pasta) {
  const std::string nome_texto(nome);
  const std::string pasta_texto(pasta);
  if (motor == Motor::Sqlite) {
    // SQLite attaches the file under nome as its schema name, and backslashes become slashes
    // before the path is quoted.
    std::string arquivo = ArquivoBancoSqlite(nome, pasta);
    for (char& c : arquivo) {
      if (c == '\\') c = '/';
    }
    return "ATTACH DATABASE " + AspasSQL(arquivo) + " AS " + nome_texto;
  }
  // The IF NOT EXISTS guard skips creation when the database is already there. The data file is
  // pasta + nome + ".mdf" and the log file is pasta + nome + "_log.ldf".
  return "IF NOT EXISTS(SELECT name FROM sys.databases WHERE name = " + AspasSQL(nome) + ")" +
         "BEGIN " + "CREATE DATABASE [" + nome_texto + "] " + "ON  PRIMARY " + "( NAME = N" +
         AspasSQL(nome) + " , FILENAME = N" + AspasSQL(pasta_texto + nome_texto + ".mdf") + ") " +
         "LOG ON " + "( NAME = N" + AspasSQL(nome_texto + "_log") + " , FILENAME = N" +
         AspasSQL(pasta_texto + nome_texto + "_log.ldf") + ") " + "END";
}

std::string ArquivoBancoSqlite(std::string_view nome, std::string_view pasta) {
  // Nothing is inserted between pasta and nome, so pasta must end with its separator.
  return std::string(pasta) + std::string(nome) + ".db";
}

std::string ScriptTabelasBancoXml(Motor motor) {
  // The script still carries kMarcaBancoDados where the database name goes.
  return motor == Motor::Sqlite ? kScriptSqlite : kScriptSqlServer;
}

std::vector<std::string> ComandosDoScript(std::string_view script) {
  std::vector<std::string> comandos;
  std::string atual;
  // Closes the statement being gathered. Text that is blank once spaces, tabs, CR and LF are
  // trimmed is dropped; any other text is pushed trimmed.
  auto fecha_comando = [&] {
    if (!Apara(atual).empty() && atual.find_first_not_of(" \t\r\n") != std::string::npos) {
      const size_t ini = atual.find_first_not_of(" \t\r\n");
      const size_t fim = atual.find_last_not_of(" \t\r\n");
      comandos.push_back(atual.substr(ini, fim - ini + 1));
    }
    atual.clear();
  };
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    // "--" skips to the line feed without consuming it, so the line break still separates the
    // words on either side.
    if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      const size_t fim = script.find('\n', i);
      i = fim == std::string_view::npos ? script.size() : fim;
      continue;
    }
    // A block comment becomes one space so the words around it stay apart. An unclosed one
    // swallows the rest of the script.
    if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
      const size_t fim = script.find("*/", i + 2);
      i = fim == std::string_view::npos ? script.size() : fim + 2;
      atual += ' ';
      continue;
    }
    if (c == '\'' || c == '"' || c == '[' || c == '`') {
      const char fecha = c == '[' ? ']' : c;
      size_t j = i + 1;
      for (;;) {
        const size_t fim = script.find(fecha, j);
        if (fim == std::string_view::npos) {
          j = script.size();
          break;
        }
        // A doubled closing quote stands for the quote itself.
        if (fim + 1 < script.size() && script[fim + 1] == fecha && fecha != ']') {
          j = fim + 2;
          continue;
        }
        j = fim + 1;
        break;
      }
      atual.append(script.substr(i, j - i));
      i = j;
      continue;
    }
    // Each ";" ends a statement, and the ";" itself is not kept.
    if (c == ';') {
      fecha_comando();
      ++i;
      continue;
    }
    atual += c;
    ++i;
  }
  // The text after the last ";" forms a final statement when it is not blank.
  fecha_comando();
  return comandos;
}

// On SQL Server the dbo schema sits between database and table; SQLite uses the attached schema
// name alone.
std::string NomeTabelaBanco(Motor motor, std::string_view banco, std::string_view tabela) {
  std::string nome(banco);
  nome += motor == Motor::Sqlite ? "." : ".dbo.";
  nome += tabela;
  return nome;
}

}  // namespace tarvo::storage
