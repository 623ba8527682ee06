// The emulated SAT device: one method per command of the device library,
// each taking the arguments of the export in the same order and returning
// the "|"-separated answer. It behaves like an activated device in the test
// environment, keeps its numbering and session answers in its state file,
// and fires the faults of its script.
//
// Not thread-safe: the export layer serialises the calls.
#ifndef TARVO_EMULATOR_DISPOSITIVO_H_
#define TARVO_EMULATOR_DISPOSITIVO_H_

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "emulator/configuracao.h"
#include "emulator/estado.h"
#include "emulator/momento.h"
#include "emulator/roteiro.h"
#include "emulator/venda.h"

namespace tarvo::emulator {

class Dispositivo {
 public:
  using Dormir = std::function<void(int milissegundos)>;

  // Loads the state file named in `config` (creating the state of a new
  // device when it does not exist). `relogio` gives the device time,
  // `caminho_roteiro` names the fault script (empty: none) and `dormir`
  // waits for scripted delays. Throws ErroEmulador when the state cannot be
  // loaded.
  Dispositivo(Configuracao config, Relogio relogio, std::string caminho_roteiro, Dormir dormir);
  Dispositivo(const Dispositivo&) = delete;
  Dispositivo& operator=(const Dispositivo&) = delete;

  std::string AssociarAssinatura(int sessao, std::string_view codigo, std::string_view cnpj,
                                 std::string_view assinatura);
  std::string AtivarSAT(int sessao, int subcomando, std::string_view codigo,
                        std::string_view cnpj, int cuf);
  std::string AtualizarSoftwareSAT(int sessao, std::string_view codigo);
  std::string BloquearSAT(int sessao, std::string_view codigo);
  std::string CancelarUltimaVenda(int sessao, std::string_view codigo, std::string_view chave,
                                  std::string_view dados);
  std::string ComunicarCertificadoICPBRASIL(int sessao, std::string_view codigo,
                                            std::string_view certificado);
  std::string ConfigurarInterfaceDeRede(int sessao, std::string_view codigo,
                                        std::string_view dados);
  std::string ConsultarNumeroSessao(int sessao, std::string_view codigo, int consultada);
  std::string ConsultarSAT(int sessao);
  std::string ConsultarStatusOperacional(int sessao, std::string_view codigo);
  std::string DesbloquearSAT(int sessao, std::string_view codigo);
  std::string EnviarDadosVenda(int sessao, std::string_view codigo, std::string_view dados);
  std::string ExtrairLogs(int sessao, std::string_view codigo);
  std::string TesteFimAFim(int sessao, std::string_view codigo, std::string_view dados);
  std::string TrocarCodigoDeAtivacao(int sessao, std::string_view codigo, int opcao,
                                     std::string_view novo, std::string_view confirmacao);
  std::string ConsultarUltimaSessaoFiscal(int sessao, std::string_view codigo);

  const Estado& EstadoAtual() const { return estado_; }
  const Configuracao& Config() const { return config_; }

 private:
  struct Comando;
  // An answer with only the return code `grupo`*1000 + `numero` and a message.
  static std::string RespostaSimples(const Comando& c, int numero, const std::string& mensagem);
  std::string Executa(const Comando& comando, const std::function<std::string()>& corpo);
  std::string ExecutaCorpo(const Comando& comando, const std::function<std::string()>& corpo,
                           bool& registrar);
  // Issues a sale (`venda`) or a cancellation and records it in the state.
  std::string Emite(int sessao, bool venda,
                    const std::function<std::variant<DocumentoEmitido, Rejeicao>(
                        const DadosEmissao&)>& emite);
  std::string CodigoAtivacao() const;
  std::string Serie() const;
  std::string Status(int sessao, const std::string& comando);

  Configuracao config_;
  Relogio relogio_;
  std::string caminho_roteiro_;
  Dormir dormir_;
  Estado estado_;
  Roteiro roteiro_;
};

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_DISPOSITIVO_H_
