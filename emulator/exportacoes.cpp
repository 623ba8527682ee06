// The export layer: one emulated device per process, rebuilt when its
// settings file, the fault script's name or the clock override change or its
// state file is deleted, and
// one lock around every call, as a device handles one command at a time.
#include "emulator/exportacoes.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "emulator/configuracao.h"
#include "emulator/dispositivo.h"
#include "emulator/texto.h"

namespace tarvo::emulator {
namespace {

// An unset variable and an empty one both give "", so callers treat them alike.
std::string Ambiente(const char* nome) {
  const char* valor = std::getenv(nome);
  return valor != nullptr ? valor : "";
}

// An empty path or an unreadable file gives empty text. The result feeds the change-detection key,
// not parsing.
std::string LeTexto(const std::string& caminho) {
  if (caminho.empty()) return {};
  std::ifstream arquivo(caminho, std::ios::binary);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

// Holds the single device, the key it was built from and the answer buffer, all guarded by mutex_.
class Biblioteca {
 public:
  // Runs `comando` on the current device; a device that cannot be set up
  // answers `grupo`099 with the reason.
  template <typename F>
  const char* Chama(int sessao, int grupo, bool layout_b, F comando) {
    // The lock covers rebuilding the device, running the command and filling resposta_. The
    // returned pointer stays valid only until the next call from any thread overwrites resposta_.
    std::lock_guard<std::mutex> trava(mutex_);
    // Any std::exception from setup or from the command becomes an answer instead of crossing the
    // C boundary.
    try {
      Dispositivo& d = Atual();
      resposta_ = comando(d);
    } catch (const std::exception& e) {
      // The code is grupo*1000+99 (6099 for group 6), formatted by Zeros to five places.
      const std::string codigo = Zeros(grupo * 1000 + 99, 5);
      // Layout B answers carry no "|0000" field after the code. For example, session 7 in layout A
      // gives "7|" followed by the code, then "|0000|Erro desconhecido: " with the reason, ending
      // in "||".
      resposta_ = std::to_string(sessao) + "|" + codigo + (layout_b ? "" : "|0000") +
                  "|Erro desconhecido: " + e.what() + "||";
    }
    return resposta_.c_str();
  }

 private:
  // The key joins the settings path, the full settings text, the script name and the clock
  // override. Editing any of them rebuilds the device at the next call, and the new device reloads
  // its state from disk.
  Dispositivo& Atual() {
    const std::string caminho = Ambiente("TARVO_SATEMU_CONFIG");
    const std::string chave = caminho + '\n' + LeTexto(caminho) + '\n' +
                              Ambiente("TARVO_SATEMU_SCRIPT") + '\n' +
                              Ambiente("TARVO_SATEMU_RELOGIO");
    std::error_code ec;
    // Deleting the state file starts a new device at the next call.
    if (!dispositivo_ || chave != chave_ ||
        !std::filesystem::exists(dispositivo_->Config().arquivo_estado, ec)) {
      // The old device is dropped before the new one is built, so if construction throws,
      // dispositivo_ is null and the next call retries.
      dispositivo_.reset();
      Configuracao config = CarregaConfiguracao(caminho);
      std::string relogio = Ambiente("TARVO_SATEMU_RELOGIO");
      // The environment override takes precedence over the clock in the settings.
      if (relogio.empty()) relogio = config.relogio;
      Relogio r = AgoraLocal;
      if (!relogio.empty()) {
        const std::optional<Momento> fixo = Momento::Le(relogio);
        if (!fixo) throw ErroEmulador("TARVO_SATEMU_RELOGIO deve ser AAAAMMDDhhmmss");
        // A fixed clock returns the same moment on every call.
        r = [m = *fixo]() { return m; };
      }
      dispositivo_ = std::make_unique<Dispositivo>(
          std::move(config), std::move(r), Ambiente("TARVO_SATEMU_SCRIPT"),
          [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
      // The key is stored only after the device was built successfully.
      chave_ = chave;
    }
    return *dispositivo_;
  }

  std::mutex mutex_;
  // The last answer, handed out until the next call. One buffer for the
  // process, as device libraries keep it: no per-thread object that would
  // outlive an unloaded library.
  std::string resposta_;
  std::unique_ptr<Dispositivo> dispositivo_;
  std::string chave_;
};

// A function-local static, created on the first call, with initialisation that C++ makes
// thread-safe.
Biblioteca& Instancia() {
  static Biblioteca biblioteca;
  return biblioteca;
}

// A null C string reaches the device as an empty view. The view points into the caller's memory,
// which is valid only during the call.
std::string_view T(const char* texto) { return texto != nullptr ? texto : ""; }

}  // namespace
}  // namespace tarvo::emulator

using tarvo::emulator::Dispositivo;
using tarvo::emulator::Instancia;
using tarvo::emulator::T;

extern "C" {

// Each export passes its command's group number for the setup-failure code and whether its answer
// uses layout B. Only ConsultarNumeroSessao, ConsultarSAT, ConsultarStatusOperacional and
// ConsultarUltimaSessaoFiscal pass true.
const char* SATEMU_CONVENCAO AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao,
                                                const char* CNPJvalue, const char* assinaturaCNPJs) {
  return Instancia().Chama(numeroSessao, 13, false, [&](Dispositivo& d) {
    return d.AssociarAssinatura(numeroSessao, T(codigoDeAtivacao), T(CNPJvalue), T(assinaturaCNPJs));
  });
}

const char* SATEMU_CONVENCAO AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao,
                                       const char* CNPJ, int cUF) {
  return Instancia().Chama(numeroSessao, 4, false, [&](Dispositivo& d) {
    return d.AtivarSAT(numeroSessao, subComando, T(codigoDeAtivacao), T(CNPJ), cUF);
  });
}

const char* SATEMU_CONVENCAO AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Instancia().Chama(numeroSessao, 14, false, [&](Dispositivo& d) {
    return d.AtualizarSoftwareSAT(numeroSessao, T(codigoDeAtivacao));
  });
}

const char* SATEMU_CONVENCAO BloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Instancia().Chama(numeroSessao, 16, false, [&](Dispositivo& d) {
    return d.BloquearSAT(numeroSessao, T(codigoDeAtivacao));
  });
}

const char* SATEMU_CONVENCAO CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao,
                                                 const char* chave, const char* dadosCancelamento) {
  return Instancia().Chama(numeroSessao, 7, false, [&](Dispositivo& d) {
    return d.CancelarUltimaVenda(numeroSessao, T(codigoDeAtivacao), T(chave), T(dadosCancelamento));
  });
}

const char* SATEMU_CONVENCAO ComunicarCertificadoICPBRASIL(int numeroSessao,
                                                           const char* codigoDeAtivacao,
                                                           const char* certificado) {
  return Instancia().Chama(numeroSessao, 5, false, [&](Dispositivo& d) {
    return d.ComunicarCertificadoICPBRASIL(numeroSessao, T(codigoDeAtivacao), T(certificado));
  });
}

const char* SATEMU_CONVENCAO ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                                       const char* dadosConfiguracao) {
  return Instancia().Chama(numeroSessao, 12, false, [&](Dispositivo& d) {
    return d.ConfigurarInterfaceDeRede(numeroSessao, T(codigoDeAtivacao), T(dadosConfiguracao));
  });
}

const char* SATEMU_CONVENCAO ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao,
                                                   int cNumeroDeSessao) {
  return Instancia().Chama(numeroSessao, 11, true, [&](Dispositivo& d) {
    return d.ConsultarNumeroSessao(numeroSessao, T(codigoDeAtivacao), cNumeroDeSessao);
  });
}

const char* SATEMU_CONVENCAO ConsultarSAT(int numeroSessao) {
  return Instancia().Chama(numeroSessao, 8, true,
                           [&](Dispositivo& d) { return d.ConsultarSAT(numeroSessao); });
}

const char* SATEMU_CONVENCAO ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao) {
  return Instancia().Chama(numeroSessao, 10, true, [&](Dispositivo& d) {
    return d.ConsultarStatusOperacional(numeroSessao, T(codigoDeAtivacao));
  });
}

const char* SATEMU_CONVENCAO DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  return Instancia().Chama(numeroSessao, 17, false, [&](Dispositivo& d) {
    return d.DesbloquearSAT(numeroSessao, T(codigoDeAtivacao));
  });
}

const char* SATEMU_CONVENCAO EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao,
                                              const char* dadosVenda) {
  return Instancia().Chama(numeroSessao, 6, false, [&](Dispositivo& d) {
    return d.EnviarDadosVenda(numeroSessao, T(codigoDeAtivacao), T(dadosVenda));
  });
}

const char* SATEMU_CONVENCAO ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao) {
  return Instancia().Chama(numeroSessao, 15, false, [&](Dispositivo& d) {
    return d.ExtrairLogs(numeroSessao, T(codigoDeAtivacao));
  });
}

const char* SATEMU_CONVENCAO TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao,
                                          const char* dadosVenda) {
  return Instancia().Chama(numeroSessao, 9, false, [&](Dispositivo& d) {
    return d.TesteFimAFim(numeroSessao, T(codigoDeAtivacao), T(dadosVenda));
  });
}

const char* SATEMU_CONVENCAO TrocarCodigoDeAtivacao(int numeroSessao,
                                                    const char* codigoDeAtivacaoOuEmergencia,
                                                    int opcao, const char* novoCodigo,
                                                    const char* confNovoCodigo) {
  return Instancia().Chama(numeroSessao, 18, false, [&](Dispositivo& d) {
    return d.TrocarCodigoDeAtivacao(numeroSessao, T(codigoDeAtivacaoOuEmergencia), opcao,
                                    T(novoCodigo), T(confNovoCodigo));
  });
}

// Shares group 11 with ConsultarNumeroSessao, so both report setup failures with the same code,
// 11099.
const char* SATEMU_CONVENCAO ConsultarUltimaSessaoFiscal(int numeroSessao,
                                                         const char* codigoDeAtivacao) {
  return Instancia().Chama(numeroSessao, 11, true, [&](Dispositivo& d) {
    return d.ConsultarUltimaSessaoFiscal(numeroSessao, T(codigoDeAtivacao));
  });
}

}  // extern "C"
