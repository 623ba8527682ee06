/*
 * Calls the device library's exports for each command of the dynamic binding. LoadDLLFunctions
 * resolves every export through the base's BindDLLFunction into one void pointer per command. Each
 * command then turns its pointer into a typed function through Funcao and asks the owner for the
 * session number and, for all but ConsultarSAT, the activation code. It copies the answer with
 * CopiaResposta. UnloadDLL frees the library and clears the pointers together, so a command after
 * it fails with the load error instead of calling into a freed library.
 */
#include "sat/sat_dinamico.h"

#include <fmt/format.h>

#include "platform/codepage.h"
#include "platform/erro.h"
#include "sat/fisc_sat.h"
#include "sat/mensagens.h"

namespace tarvo::sat {

namespace {

// Shared by the bind and by the command, so both report the same export name.
constexpr char kConsultarUltimaSessaoFiscal[] = "ConsultarUltimaSessaoFiscal";

// Copies the library's answer before anything else can reuse its buffer.
std::string CopiaResposta(const char* resposta) {
  // A null answer becomes an empty string. Anything else is converted from the library's code page
  // to UTF-8 into a new string, so the result no longer depends on the library's buffer.
  return resposta == nullptr ? std::string() : AnsiParaUtf8(resposta);
}

}  // namespace

// In a destructor the virtual call resolves to this class's UnloadDLL, so the pointers are cleared
// along with the library.
TFiscSATDinamico_stdcall::~TFiscSATDinamico_stdcall() { UnloadDLL(); }

std::string TFiscSATDinamico_stdcall::GetModeloStr() const { return kModeloDinamicoNome; }

void TFiscSATDinamico_stdcall::LoadDLLFunctions() {
  BindDLLFunction("AssociarAssinatura", xsat_AssociarAssinatura_);
  BindDLLFunction("AtivarSAT", xsat_AtivarSAT_);
  BindDLLFunction("AtualizarSoftwareSAT", xsat_AtualizarSoftwareSAT_);
  BindDLLFunction("BloquearSAT", xsat_BloquearSAT_);
  BindDLLFunction("CancelarUltimaVenda", xsat_CancelarUltimaVenda_);
  BindDLLFunction("ComunicarCertificadoICPBRASIL", xsat_ComunicarCertificadoICPBRASIL_);
  BindDLLFunction("ConfigurarInterfaceDeRede", xsat_ConfigurarInterfaceDeRede_);
  BindDLLFunction("ConsultarNumeroSessao", xsat_ConsultarNumeroSessao_);
  BindDLLFunction("ConsultarSAT", xsat_ConsultarSAT_);
  BindDLLFunction("ConsultarStatusOperacional", xsat_ConsultarStatusOperacional_);
  BindDLLFunction("DesbloquearSAT", xsat_DesbloquearSAT_);
  BindDLLFunction("EnviarDadosVenda", xsat_EnviarDadosVenda_);
  BindDLLFunction("ExtrairLogs", xsat_ExtrairLogs_);
  BindDLLFunction("TesteFimAFim", xsat_TesteFimAFim_);
  BindDLLFunction("TrocarCodigoDeAtivacao", xsat_TrocarCodigoDeAtivacao_);
  // The optional export is bound last, so a library lacking it still has all fifteen required
  // pointers set, and TemConsultarUltimaSessaoFiscal then reports false.
  try {
    BindDLLFunction(kConsultarUltimaSessaoFiscal, xsat_ConsultarUltimaSessaoFiscal_);
  } catch (const Erro&) {
    // Optional export: older libraries lack it, and only its own command
    // needs it.
  }
}

void TFiscSATDinamico_stdcall::UnloadDLL() {
  // The library goes first; the pointers into it are cleared right after, so none survives the
  // unload.
  TFiscSATClass::UnloadDLL();
  for (void** p : {&xsat_AssociarAssinatura_, &xsat_AtivarSAT_, &xsat_AtualizarSoftwareSAT_,
                   &xsat_BloquearSAT_, &xsat_CancelarUltimaVenda_,
                   &xsat_ComunicarCertificadoICPBRASIL_, &xsat_ConfigurarInterfaceDeRede_,
                   &xsat_ConsultarNumeroSessao_, &xsat_ConsultarSAT_,
                   &xsat_ConsultarStatusOperacional_, &xsat_DesbloquearSAT_,
                   &xsat_EnviarDadosVenda_, &xsat_ExtrairLogs_, &xsat_TesteFimAFim_,
                   &xsat_TrocarCodigoDeAtivacao_, &xsat_ConsultarUltimaSessaoFiscal_})
    *p = nullptr;
}

template <typename Func>
Func TFiscSATDinamico_stdcall::Funcao(void* ponteiro, const char* nome) const {
  // A null pointer means LoadDLLFunctions never bound this export, because it was not called,
  // stopped at an earlier missing one, or the library was unloaded since. The command then fails
  // with the same message a failed bind gives instead of calling through null.
  if (ponteiro == nullptr) throw Erro(fmt::format(kErroCarregarFuncao, nome, dono().NomeDLL()));
  // The cast assumes the export really has the signature named by Func; nothing here can check it.
  return reinterpret_cast<Func>(ponteiro);
}

std::string TFiscSATDinamico_stdcall::AssociarAssinatura(const std::string& CNPJvalue,
                                                         const std::string& assinaturaCNPJs) {
  auto f = Funcao<FuncAssociarAssinatura>(xsat_AssociarAssinatura_, "AssociarAssinatura");
  // Held in a local so the pointer passed to the library stays valid for the whole call.
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(
      f(dono().numeroSessao(), codigo.c_str(), CNPJvalue.c_str(), assinaturaCNPJs.c_str()));
}

std::string TFiscSATDinamico_stdcall::AtivarSAT(int subComando, const std::string& CNPJ,
                                                int cUF) {
  auto f = Funcao<FuncAtivarSAT>(xsat_AtivarSAT_, "AtivarSAT");
  const std::string codigo = dono().codigoDeAtivacao();
  // AtivarSAT differs in order: the sub-command comes before the activation code, and cUF goes
  // last.
  return CopiaResposta(f(dono().numeroSessao(), subComando, codigo.c_str(), CNPJ.c_str(), cUF));
}

std::string TFiscSATDinamico_stdcall::AtualizarSoftwareSAT() {
  auto f = Funcao<FuncSessaoCodigo>(xsat_AtualizarSoftwareSAT_, "AtualizarSoftwareSAT");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str()));
}

std::string TFiscSATDinamico_stdcall::BloquearSAT() {
  auto f = Funcao<FuncSessaoCodigo>(xsat_BloquearSAT_, "BloquearSAT");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str()));
}

std::string TFiscSATDinamico_stdcall::CancelarUltimaVenda(const std::string& chave,
                                                          const std::string& dadosCancelamento) {
  auto f = Funcao<FuncCancelarUltimaVenda>(xsat_CancelarUltimaVenda_, "CancelarUltimaVenda");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(
      f(dono().numeroSessao(), codigo.c_str(), chave.c_str(), dadosCancelamento.c_str()));
}

std::string TFiscSATDinamico_stdcall::ComunicarCertificadoICPBRASIL(
    const std::string& certificado) {
  auto f = Funcao<FuncSessaoCodigoDado>(xsat_ComunicarCertificadoICPBRASIL_,
                                        "ComunicarCertificadoICPBRASIL");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str(), certificado.c_str()));
}

std::string TFiscSATDinamico_stdcall::ConfigurarInterfaceDeRede(
    const std::string& dadosConfiguracao) {
  auto f = Funcao<FuncSessaoCodigoDado>(xsat_ConfigurarInterfaceDeRede_,
                                        "ConfigurarInterfaceDeRede");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str(), dadosConfiguracao.c_str()));
}

std::string TFiscSATDinamico_stdcall::ConsultarNumeroSessao(int cNumeroDeSessao) {
  auto f = Funcao<FuncConsultarNumeroSessao>(xsat_ConsultarNumeroSessao_, "ConsultarNumeroSessao");
  const std::string codigo = dono().codigoDeAtivacao();
  // The session number being asked about travels after the code, separate from the session number
  // this call itself uses.
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str(), cNumeroDeSessao));
}

std::string TFiscSATDinamico_stdcall::ConsultarSAT() {
  auto f = Funcao<FuncConsultarSAT>(xsat_ConsultarSAT_, "ConsultarSAT");
  // The only command sent without the activation code: the export takes the session number alone.
  return CopiaResposta(f(dono().numeroSessao()));
}

std::string TFiscSATDinamico_stdcall::ConsultarStatusOperacional() {
  auto f = Funcao<FuncSessaoCodigo>(xsat_ConsultarStatusOperacional_,
                                    "ConsultarStatusOperacional");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str()));
}

std::string TFiscSATDinamico_stdcall::DesbloquearSAT() {
  auto f = Funcao<FuncSessaoCodigo>(xsat_DesbloquearSAT_, "DesbloquearSAT");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str()));
}

std::string TFiscSATDinamico_stdcall::EnviarDadosVenda(const std::string& dadosVenda) {
  auto f = Funcao<FuncSessaoCodigoDado>(xsat_EnviarDadosVenda_, "EnviarDadosVenda");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

std::string TFiscSATDinamico_stdcall::ExtrairLogs() {
  auto f = Funcao<FuncSessaoCodigo>(xsat_ExtrairLogs_, "ExtrairLogs");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str()));
}

std::string TFiscSATDinamico_stdcall::TesteFimAFim(const std::string& dadosVenda) {
  auto f = Funcao<FuncSessaoCodigoDado>(xsat_TesteFimAFim_, "TesteFimAFim");
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

std::string TFiscSATDinamico_stdcall::TrocarCodigoDeAtivacao(
    const std::string& codigoDeAtivacaoOuEmergencia, int opcao, const std::string& novoCodigo) {
  auto f = Funcao<FuncTrocarCodigoDeAtivacao>(xsat_TrocarCodigoDeAtivacao_,
                                              "TrocarCodigoDeAtivacao");
  // Example: an empty first argument sends the owner's configured code, and a non-empty one is
  // sent in its place.
  const std::string codigo = codigoDeAtivacaoOuEmergencia.empty() ? dono().codigoDeAtivacao()
                                                                  : codigoDeAtivacaoOuEmergencia;
  return CopiaResposta(
      f(dono().numeroSessao(), codigo.c_str(), opcao, novoCodigo.c_str(), novoCodigo.c_str()));
}

std::string TFiscSATDinamico_stdcall::ConsultarUltimaSessaoFiscal() {
  // Unlike the other commands, this pointer may be null after a successful load, since its bind is
  // optional. Callers can check TemConsultarUltimaSessaoFiscal first to avoid the load error.
  auto f = Funcao<FuncSessaoCodigo>(xsat_ConsultarUltimaSessaoFiscal_,
                                    kConsultarUltimaSessaoFiscal);
  const std::string codigo = dono().codigoDeAtivacao();
  return CopiaResposta(f(dono().numeroSessao(), codigo.c_str()));
}

}  // namespace tarvo::sat
