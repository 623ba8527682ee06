// The binding between the device component and the device's library: one
// virtual operation per device command, plus loading and unloading. This
// base binds nothing: every command fails as not implemented. The service
// uses the dynamic library binding (sat/sat_dinamico.h).
#ifndef TARVO_SAT_SAT_CLASS_H_
#define TARVO_SAT_SAT_CLASS_H_

#include <string>

#include "platform/biblioteca.h"

namespace tarvo::sat {

class TFiscSAT;

// Owned by exactly one TFiscSAT, which must outlive it. Command arguments
// are byte strings (the XML already encoded by the component); results are
// the answer text (UTF-8). Not thread-safe: one command at a time.
class TFiscSATClass {
 public:
  // Throws tarvo::Erro "Essa Classe deve ser instanciada por TFiscSAT" when
  // `dono` is null.
  explicit TFiscSATClass(TFiscSAT* dono);
  // Unloads the library.
  virtual ~TFiscSATClass();

  TFiscSATClass(const TFiscSATClass&) = delete;
  TFiscSATClass& operator=(const TFiscSATClass&) = delete;

  // Readable name of the binding.
  virtual std::string GetModeloStr() const;
  // Binds the library's exports; throws tarvo::Erro when one is missing.
  virtual void LoadDLLFunctions();
  // Frees the library, when loaded. Never throws.
  virtual void UnloadDLL();
  // Resolves export `nome` of the owner's library into `ponteiro`, unless
  // already set. Throws "Arquivo não encontrado: " + path when the library
  // is named with a folder and missing, and "Erro ao carregar a função: ..."
  // when it cannot be loaded or lacks the export (the system's text, when
  // there is one, goes to the error's detail).
  virtual void BindDLLFunction(const std::string& nome, void*& ponteiro);
  // LoadDLLFunctions and UnloadDLL.
  virtual void Inicializar();
  virtual void DesInicializar();

  // The device commands; the base throws "Procedure: <name>" + CR LF +
  // "não implementada para o SAT: <model>".
  virtual std::string AssociarAssinatura(const std::string& CNPJvalue,
                                         const std::string& assinaturaCNPJs);
  virtual std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
  virtual std::string AtualizarSoftwareSAT();
  virtual std::string BloquearSAT();
  virtual std::string CancelarUltimaVenda(const std::string& chave,
                                          const std::string& dadosCancelamento);
  virtual std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
  virtual std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao);
  virtual std::string ConsultarNumeroSessao(int cNumeroDeSessao);
  virtual std::string ConsultarSAT();
  virtual std::string ConsultarStatusOperacional();
  virtual std::string DesbloquearSAT();
  virtual std::string EnviarDadosVenda(const std::string& dadosVenda);
  virtual std::string ExtrairLogs();
  virtual std::string TesteFimAFim(const std::string& dadosVenda);
  virtual std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia,
                                             int opcao, const std::string& novoCodigo);
  virtual std::string ConsultarUltimaSessaoFiscal();
  // Whether the bound library offers ConsultarUltimaSessaoFiscal (older
  // ones do not). The base binds nothing: false.
  virtual bool TemConsultarUltimaSessaoFiscal() const { return false; }

 protected:
  TFiscSAT& dono() const { return *dono_; }
  // Throws the not-implemented error for `procedimento`.
  [[noreturn]] void NaoImplementada(const std::string& procedimento) const;

 private:
  TFiscSAT* dono_;
  // The library loaded by the first BindDLLFunction, freed by UnloadDLL.
  Biblioteca biblioteca_;
};

}  // namespace tarvo::sat

#endif  // TARVO_SAT_SAT_CLASS_H_
