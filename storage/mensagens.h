// Fixed messages of the store database layer. "{}" is filled with the column
// name or the value in question.
#ifndef TARVO_STORAGE_MENSAGENS_H_
#define TARVO_STORAGE_MENSAGENS_H_

namespace tarvo::storage {

// Field reads of a query.
inline constexpr char kErroCampoNaoEncontrado[] = "Campo '{}' não encontrado";
inline constexpr char kErroInteiroInvalido[] = "'{}' não é um valor inteiro válido";
inline constexpr char kErroNumeroInvalido[] = "'{}' não é um valor numérico válido";
inline constexpr char kErroDataInvalida[] = "'{}' não é uma data e hora válida";
inline constexpr char kErroSemRegistroAtual[] = "Não há registro atual";

// The ODBC backend; the server's own refusals carry the server's text.
inline constexpr char kErroSemConexao[] = "Conexão com o banco de dados fechada";
inline constexpr char kErroOdbc[] = "Erro de acesso ao banco de dados";
inline constexpr char kErroLinhaNaoEncontrada[] = "Registro não encontrado para atualização";
// Opening a connection: the server gave no answer within the login timeout
// ("{}" is the timeout in seconds), the service is stopping, or earlier
// attempts that gave no answer still hold their driver calls.
inline constexpr char kErroTempoConexao[] =
    "Tempo esgotado ao conectar com o banco de dados ({} s)";
inline constexpr char kErroConexaoInterrompida[] =
    "Conexão com o banco de dados interrompida: o serviço está parando";
inline constexpr char kErroConexoesPendentes[] =
    "Tentativas anteriores de conexão com o banco de dados ainda sem resposta";
// The SQLite store file could not be opened, or holds no table ("{}" is its
// path); the service's connection never creates it.
inline constexpr char kErroArquivoBanco[] = "Banco de dados inexistente ou inacessível: {}";
inline constexpr char kErroBancoVazio[] = "Banco de dados sem tabelas: {}";

// The archive database of the half-year: "{}" is the server's message,
// after one carriage return.
inline constexpr char kErroCriarBancoDados[] = "Erro ao criar banco de dados\r{}";

// Reading the mobile point of sale's sale record. The first "{}" is the
// member's name as the JSON writes it, the second the member's value as JSON.
inline constexpr char kErroObjetoInvalido[] = "The input value is not a valid Object";
inline constexpr char kErroObjetoEsperado[] = "JSON object expected for field {} in JSON {}";
inline constexpr char kErroArrayEsperado[] = "JSON array expected for field {} in JSON {}";
inline constexpr char kErroValorCampo[] = "Invalid value for field {} in JSON {}";

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_MENSAGENS_H_
