// The binding that loads the device library at run time and calls its
// sixteen standard exports (stdcall on 32-bit Windows, the default
// convention elsewhere).
#ifndef TARVO_SAT_SAT_DINAMICO_H_
#define TARVO_SAT_SAT_DINAMICO_H_

#include <string>

#include "sat/sat_class.h"

#if defined(_WIN32) && !defined(_WIN64)
#define TARVO_SAT_STDCALL __stdcall
#else
#define TARVO_SAT_STDCALL
#endif

namespace tarvo::sat {

// Signatures of the exports: NUL-terminated byte strings and ints in, a
// NUL-terminated answer owned by the library out.
using FuncAssociarAssinatura = const char*(TARVO_SAT_STDCALL*)(int, const char*, const char*,
                                                               const char*);
using FuncAtivarSAT = const char*(TARVO_SAT_STDCALL*)(int, int, const char*, const char*, int);
using FuncSessaoCodigo = const char*(TARVO_SAT_STDCALL*)(int, const char*);
using FuncSessaoCodigoDado = const char*(TARVO_SAT_STDCALL*)(int, const char*, const char*);
using FuncCancelarUltimaVenda = const char*(TARVO_SAT_STDCALL*)(int, const char*, const char*,
                                                                const char*);
using FuncConsultarNumeroSessao = const char*(TARVO_SAT_STDCALL*)(int, const char*, int);
using FuncConsultarSAT = const char*(TARVO_SAT_STDCALL*)(int);
using FuncTrocarCodigoDeAtivacao = const char*(TARVO_SAT_STDCALL*)(int, const char*, int,
                                                                   const char*, const char*);

// Owned by one TFiscSAT, which must outlive it. Each command asks the owner
// for its session number and activation code, calls the export and copies
// the answer at once (converted from Windows-1252 to UTF-8); the library's
// buffer is never kept or freed. A null answer reads as an empty one.
class TFiscSATDinamico_stdcall final : public TFiscSATClass {
 public:
  explicit TFiscSATDinamico_stdcall(TFiscSAT* dono) : TFiscSATClass(dono) {}
  ~TFiscSATDinamico_stdcall() override;

  std::string GetModeloStr() const override;
  // Binds the fifteen required exports in order, stopping at the first
  // missing one (those bound before stay bound); a missing
  // "ConsultarUltimaSessaoFiscal" is tolerated.
  void LoadDLLFunctions() override;
  // Frees the library and empties every pointer.
  void UnloadDLL() override;

  std::string AssociarAssinatura(const std::string& CNPJvalue,
                                 const std::string& assinaturaCNPJs) override;
  std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF) override;
  std::string AtualizarSoftwareSAT() override;
  std::string BloquearSAT() override;
  std::string CancelarUltimaVenda(const std::string& chave,
                                  const std::string& dadosCancelamento) override;
  std::string ComunicarCertificadoICPBRASIL(const std::string& certificado) override;
  std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) override;
  std::string ConsultarNumeroSessao(int cNumeroDeSessao) override;
  std::string ConsultarSAT() override;
  std::string ConsultarStatusOperacional() override;
  std::string DesbloquearSAT() override;
  std::string EnviarDadosVenda(const std::string& dadosVenda) override;
  std::string ExtrairLogs() override;
  std::string TesteFimAFim(const std::string& dadosVenda) override;
  // An empty `codigoDeAtivacaoOuEmergencia` means the configured activation
  // code; the new code is sent twice (code and confirmation).
  std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                     const std::string& novoCodigo) override;
  std::string ConsultarUltimaSessaoFiscal() override;
  bool TemConsultarUltimaSessaoFiscal() const override {
    return xsat_ConsultarUltimaSessaoFiscal_ != nullptr;
  }

 private:
  // The bound pointer, or throws "Erro ao carregar a função" for `nome`.
  template <typename Func>
  Func Funcao(void* ponteiro, const char* nome) const;

  void* xsat_AssociarAssinatura_ = nullptr;
  void* xsat_AtivarSAT_ = nullptr;
  void* xsat_AtualizarSoftwareSAT_ = nullptr;
  void* xsat_BloquearSAT_ = nullptr;
  void* xsat_CancelarUltimaVenda_ = nullptr;
  void* xsat_ComunicarCertificadoICPBRASIL_ = nullptr;
  void* xsat_ConfigurarInterfaceDeRede_ = nullptr;
  void* xsat_ConsultarNumeroSessao_ = nullptr;
  void* xsat_ConsultarSAT_ = nullptr;
  void* xsat_ConsultarStatusOperacional_ = nullptr;
  void* xsat_DesbloquearSAT_ = nullptr;
  void* xsat_EnviarDadosVenda_ = nullptr;
  void* xsat_ExtrairLogs_ = nullptr;
  void* xsat_TesteFimAFim_ = nullptr;
  void* xsat_TrocarCodigoDeAtivacao_ = nullptr;
  void* xsat_ConsultarUltimaSessaoFiscal_ = nullptr;
};

}  // namespace tarvo::sat

#endif  // TARVO_SAT_SAT_DINAMICO_H_
