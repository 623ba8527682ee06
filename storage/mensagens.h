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

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_MENSAGENS_H_
