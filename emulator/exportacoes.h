// The sixteen exports of the SAT device library, as the emulator provides
// them: C linkage, __stdcall on 32-bit Windows (undecorated names), the
// default convention elsewhere. Texts are NUL-terminated UTF-8 byte strings;
// a null pointer counts as an empty text. The returned answer stays valid
// until the next call (from any thread): copy it at once.
#ifndef TARVO_EMULATOR_EXPORTACOES_H_
#define TARVO_EMULATOR_EXPORTACOES_H_

#if defined(_WIN32) && !defined(_WIN64)
#define SATEMU_CONVENCAO __stdcall
#else
#define SATEMU_CONVENCAO
#endif

#if defined(_WIN32)
#define SATEMU_EXPORTA __declspec(dllexport)
#else
#define SATEMU_EXPORTA __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

SATEMU_EXPORTA const char* SATEMU_CONVENCAO AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue, const char* assinaturaCNPJs);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ, int cUF);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO BloquearSAT(int numeroSessao, const char* codigoDeAtivacao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave, const char* dadosCancelamento);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO ComunicarCertificadoICPBRASIL(int numeroSessao, const char* codigoDeAtivacao, const char* certificado);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao, const char* dadosConfiguracao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO ConsultarSAT(int numeroSessao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO TrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacaoOuEmergencia, int opcao, const char* novoCodigo, const char* confNovoCodigo);
SATEMU_EXPORTA const char* SATEMU_CONVENCAO ConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigoDeAtivacao);

#ifdef __cplusplus
}
#endif

#endif  // TARVO_EMULATOR_EXPORTACOES_H_
