// A stand-in for the device library, for the binding's tests. Every export
// records its call as "Name|arg|arg..." and answers the text set by
// FakeDefineResposta, with "%s" replaced by the call's session number. All
// answers share one buffer, as device libraries do. The two control exports
// use the default calling convention.
//
// Built three times: complete, without the optional
// ConsultarUltimaSessaoFiscal (SEM_OPCIONAL), and without ExtrairLogs
// (SEM_EXTRAIR_LOGS).
#include <string>

#if defined(_WIN32)
// extern "C" keeps each export's plain name, so the binding can look it up by that name; dllexport
// puts it in the DLL's export table.
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol exported even when the build hides symbols by default.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
#if defined(_WIN32) && !defined(_WIN64)
// Only 32-bit Windows builds give the device exports __stdcall; everywhere else the macro expands
// to nothing.
#define FAKE_STDCALL __stdcall
#else
#define FAKE_STDCALL
#endif

namespace {

// The one answer template shared by every export. Responde replaces only the first "%s", so with
// this default a call with session 0 answers "0|00000|fake|0|".
std::string resposta_modelo = "%s|00000|fake|0|";
// Set by a null FakeDefineResposta and cleared again by any non-null one.
bool resposta_nula = false;
// FakeUltimaChamada hands out a pointer into this string, which the next export call rewrites.
std::string ultima_chamada;
// Every answer is rebuilt in this one string, so a caller must copy an answer before making the
// next call.
std::string buffer;

// Records a null argument as "(null)" instead of building a std::string from a null pointer.
std::string Texto(const char* s) { return s == nullptr ? "(null)" : s; }

// The call is recorded before the null check, so the last call can be read back even while every
// export answers null. A template without "%s" is returned unchanged.
const char* Responde(int sessao, std::string chamada) {
  ultima_chamada = std::move(chamada);
  if (resposta_nula) return nullptr;
  buffer = resposta_modelo;
  const auto pos = buffer.find("%s");
  if (pos != std::string::npos) buffer.replace(pos, 2, std::to_string(sessao));
  return buffer.c_str();
}

}  // namespace

// A null `resposta` makes every export return a null pointer.
FAKE_EXPORT void FakeDefineResposta(const char* resposta) {
  // While resposta_nula is set, the stored "(null)" template is never read, because Responde
  // returns before using it.
  resposta_nula = resposta == nullptr;
  resposta_modelo = Texto(resposta);
}
// Gives an empty string until some export has been called.
FAKE_EXPORT const char* FakeUltimaChamada() { return ultima_chamada.c_str(); }

FAKE_EXPORT const char* FAKE_STDCALL AssociarAssinatura(int s, const char* cod, const char* cnpj,
                                                        const char* assinatura) {
  return Responde(s, "AssociarAssinatura|" + std::to_string(s) + "|" + Texto(cod) + "|" +
                         Texto(cnpj) + "|" + Texto(assinatura));
}
// Fields follow argument order: AtivarSAT(1003, 1, "12345678", "11222333000181", 35) records
// "AtivarSAT|1003|1|12345678|11222333000181|35".
FAKE_EXPORT const char* FAKE_STDCALL AtivarSAT(int s, int sub, const char* cod, const char* cnpj,
                                               int uf) {
  return Responde(s, "AtivarSAT|" + std::to_string(s) + "|" + std::to_string(sub) + "|" +
                         Texto(cod) + "|" + Texto(cnpj) + "|" + std::to_string(uf));
}
// #nome turns the macro argument into the record's leading name, so each generated export records
// itself under its own name.
#define FAKE_SESSAO_CODIGO(nome)                                                  \
  FAKE_EXPORT const char* FAKE_STDCALL nome(int s, const char* cod) {              \
    return Responde(s, #nome "|" + std::to_string(s) + "|" + Texto(cod));          \
  }
#define FAKE_SESSAO_CODIGO_DADO(nome)                                                      \
  FAKE_EXPORT const char* FAKE_STDCALL nome(int s, const char* cod, const char* dado) {    \
    return Responde(s, #nome "|" + std::to_string(s) + "|" + Texto(cod) + "|" + Texto(dado)); \
  }
// Each line defines one export. The two under #ifndef are left out of the matching builds, so
// those libraries lack the symbol entirely.
FAKE_SESSAO_CODIGO(AtualizarSoftwareSAT)
FAKE_SESSAO_CODIGO(BloquearSAT)
FAKE_SESSAO_CODIGO(ConsultarStatusOperacional)
FAKE_SESSAO_CODIGO(DesbloquearSAT)
#ifndef SEM_EXTRAIR_LOGS
FAKE_SESSAO_CODIGO(ExtrairLogs)
#endif
#ifndef SEM_OPCIONAL
FAKE_SESSAO_CODIGO(ConsultarUltimaSessaoFiscal)
#endif
FAKE_SESSAO_CODIGO_DADO(ComunicarCertificadoICPBRASIL)
FAKE_SESSAO_CODIGO_DADO(ConfigurarInterfaceDeRede)
FAKE_SESSAO_CODIGO_DADO(EnviarDadosVenda)
FAKE_SESSAO_CODIGO_DADO(TesteFimAFim)

FAKE_EXPORT const char* FAKE_STDCALL CancelarUltimaVenda(int s, const char* cod, const char* chave,
                                                         const char* dados) {
  return Responde(s, "CancelarUltimaVenda|" + std::to_string(s) + "|" + Texto(cod) + "|" +
                         Texto(chave) + "|" + Texto(dados));
}
FAKE_EXPORT const char* FAKE_STDCALL ConsultarNumeroSessao(int s, const char* cod, int numero) {
  return Responde(s, "ConsultarNumeroSessao|" + std::to_string(s) + "|" + Texto(cod) + "|" +
                         std::to_string(numero));
}
// Takes only the session, so its record is as short as "ConsultarSAT|0".
FAKE_EXPORT const char* FAKE_STDCALL ConsultarSAT(int s) {
  return Responde(s, "ConsultarSAT|" + std::to_string(s));
}
FAKE_EXPORT const char* FAKE_STDCALL TrocarCodigoDeAtivacao(int s, const char* cod, int opcao,
                                                            const char* novo,
                                                            const char* confirmacao) {
  return Responde(s, "TrocarCodigoDeAtivacao|" + std::to_string(s) + "|" + Texto(cod) + "|" +
                         std::to_string(opcao) + "|" + Texto(novo) + "|" + Texto(confirmacao));
}
