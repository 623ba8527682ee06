/*
 * Implements the base device binding. The constructor insists on an owner. BindDLLFunction loads
 * the owner's library on first use and resolves one export at a time. Each device command throws
 * the not-implemented error naming the binding's model. Inicializar and DesInicializar only
 * forward to the virtual load and unload, so a derived binding changes them by overriding
 * LoadDLLFunctions and UnloadDLL.
 */
#include "sat/sat_class.h"

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/erro.h"
#include "sat/fisc_sat.h"
#include "sat/mensagens.h"

namespace tarvo::sat {

TFiscSATClass::TFiscSATClass(TFiscSAT* dono) : dono_(dono) {
  if (dono_ == nullptr) throw Erro(kDonoInvalido);
}

TFiscSATClass::~TFiscSATClass() { biblioteca_.Libera(); }

std::string TFiscSATClass::GetModeloStr() const { return kModeloNaoDefinidoNome; }

void TFiscSATClass::LoadDLLFunctions() { NaoImplementada("LoadDLLFunctions"); }

void TFiscSATClass::UnloadDLL() { biblioteca_.Libera(); }

void TFiscSATClass::BindDLLFunction(const std::string& nome, void*& ponteiro) {
  // A pointer already bound is left as it is, and the library is not touched for it.
  if (ponteiro != nullptr) return;
  const std::string& caminho = dono_->NomeDLL();
  std::string detalhe;
  // The library is loaded once, by the first bind that finds it unloaded; later binds reuse it.
  if (!biblioteca_.Carregada()) {
    // A bare file name is left to the system's library search.
    const bool tem_pasta = caminho.find_first_of("/\\") != std::string::npos;
    if (tem_pasta && !ArquivoExiste(caminho)) throw Erro(kArquivoNaoEncontrado + caminho);
    try {
      biblioteca_ = Biblioteca::Carrega(caminho);
    } catch (const Erro& e) {
      detalhe = e.detalhe();
    }
  }
  ponteiro = biblioteca_.Simbolo(nome);
  if (ponteiro == nullptr) throw Erro(fmt::format(kErroCarregarFuncao, nome, caminho), detalhe);
}

void TFiscSATClass::Inicializar() { LoadDLLFunctions(); }

void TFiscSATClass::DesInicializar() { UnloadDLL(); }

void TFiscSATClass::NaoImplementada(const std::string& procedimento) const {
  // GetModeloStr is virtual, so a derived binding's error names its own model.
  throw Erro(fmt::format(kNaoImplementada, procedimento, GetModeloStr()));
}

std::string TFiscSATClass::AssociarAssinatura(const std::string&, const std::string&) {
  NaoImplementada("AssociarAssinatura");
}
std::string TFiscSATClass::AtivarSAT(int, const std::string&, int) {
  NaoImplementada("AtivarSAT");
}
std::string TFiscSATClass::AtualizarSoftwareSAT() { NaoImplementada("AtualizarSoftwareSAT"); }
std::string TFiscSATClass::BloquearSAT() { NaoImplementada("BloquearSAT"); }
std::string TFiscSATClass::CancelarUltimaVenda(const std::string&, const std::string&) {
  NaoImplementada("CancelarUltimaVenda");
}
std::string TFiscSATClass::ComunicarCertificadoICPBRASIL(const std::string&) {
  NaoImplementada("ComunicarCertificadoICPBRASIL");
}
std::string TFiscSATClass::ConfigurarInterfaceDeRede(const std::string&) {
  NaoImplementada("ConfigurarInterfaceDeRede");
}
std::string TFiscSATClass::ConsultarNumeroSessao(int) {
  NaoImplementada("ConsultarNumeroSessao");
}
std::string TFiscSATClass::ConsultarSAT() { NaoImplementada("ConsultarSAT"); }
std::string TFiscSATClass::ConsultarStatusOperacional() {
  NaoImplementada("ConsultarStatusOperacional");
}
std::string TFiscSATClass::DesbloquearSAT() { NaoImplementada("DesbloquearSAT"); }
std::string TFiscSATClass::EnviarDadosVenda(const std::string&) {
  NaoImplementada("EnviarDadosVenda");
}
std::string TFiscSATClass::ExtrairLogs() { NaoImplementada("ExtrairLogs"); }
std::string TFiscSATClass::TesteFimAFim(const std::string&) { NaoImplementada("TesteFimAFim"); }
std::string TFiscSATClass::TrocarCodigoDeAtivacao(const std::string&, int, const std::string&) {
  NaoImplementada("TrocarCodigoDeAtivacao");
}
std::string TFiscSATClass::ConsultarUltimaSessaoFiscal() {
  NaoImplementada("ConsultarUltimaSessaoFiscal");
}

}  // namespace tarvo::sat
