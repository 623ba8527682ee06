// The fixed texts the device driver raises and logs. Patterns with {} are
// fmt format strings.
#ifndef TARVO_SAT_MENSAGENS_H_
#define TARVO_SAT_MENSAGENS_H_

namespace tarvo::sat {

// Answers and status.
inline constexpr char kIndiceForaDosLimites[] = "List index out of bounds ({})";

// Library binding.
inline constexpr char kDonoInvalido[] = "Essa Classe deve ser instanciada por TFiscSAT";
// This text ends in a colon and a space and has no {} slot, so the file name is appended to it
// rather than formatted in.
inline constexpr char kArquivoNaoEncontrado[] = "Arquivo não encontrado: ";
// There are two slots, filled in order: the function name first, then the library.
inline constexpr char kErroCarregarFuncao[] = "Erro ao carregar a função: {} na Biblioteca: {}";
// The CR LF pair splits this text over two lines when shown. The first slot takes the procedure
// and the second the SAT name.
inline constexpr char kNaoImplementada[] = "Procedure: {}\r\nnão implementada para o SAT: {}";
inline constexpr char kModeloNaoDefinidoNome[] = "Não Definido";
inline constexpr char kModeloDinamicoNome[] = "Emulador_SAT_Dinamico";

// Device component.
inline constexpr char kModeloNaoDefinido[] = "Modelo de SAT não definido";
inline constexpr char kMudarModeloInicializado[] =
    "Não é possível mudar o Modelo com o SAT Inicializado";
inline constexpr char kNaoInicializado[] = "FiscSAT não foi inicializado corretamente";
// The slot takes the session still waiting for its answer. CR LF puts it on a second line.
inline constexpr char kOcupado[] = "SAT ocupado!\r\nAguardando resposta da sessão {}";
// The escaped quotes stay in the text around the slot, which takes the parameter's name.
inline constexpr char kParametroNaoInformado[] = "Parâmetro: \"{}\" não informado";
inline constexpr char kErroVersaoStatus[] =
    "VerificarVersaoSAT: Erro ao ConsultarStatusOperacional";
inline constexpr char kErroVersaoLeitura[] = "VerificarVersaoSAT: Falha ao ler versão do SAT";
// The first slot takes the session the answer carries and the second the one that was sent, so the
// arguments must keep that order.
inline constexpr char kSessaoDiferente[] =
    "ERRO: Sessao retornada pelo SAT [{}], diferente da enviada [{}].";
// The three leading spaces indent this line under the mismatch error in the log. The slots take
// the session and the attempt count.
inline constexpr char kConsultandoSessao[] = "   Consultando Sessao [{}], tentativa: {}";
inline constexpr char kSessaoRecuperada[] = "   Sessao [{}] recuperada com sucesso";
inline constexpr char kSessaoNaoRespondida[] = "ERRO: SAT nao respondeu a sessao [{}]";
// The slot names the answer field that is missing.
inline constexpr char kRespostaSemDocumento[] =
    "Resposta do SAT sem o documento: campo {} ausente";
inline constexpr char kDocumentoBase64Invalido[] =
    "Resposta do SAT com documento inválido: campo {} não está em Base64";
inline constexpr char kDocumentoIlegivel[] = "Resposta do SAT com documento ilegível: {}";
inline constexpr char kErroGravarArquivo[] = "Erro ao gravar o arquivo: {}";

// Log lines of the device component.
inline constexpr char kLogInicializado[] = "FiscSAT.Inicializado";
inline constexpr char kLogDesInicializado[] = "FiscSAT.DesInicializado";

}  // namespace tarvo::sat

#endif  // TARVO_SAT_MENSAGENS_H_
