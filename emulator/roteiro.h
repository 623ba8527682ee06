// Scripted faults of the emulated device, for tests. The script is a text
// file named by the environment variable TARVO_SATEMU_SCRIPT, one fault per
// line:
//
//   <export name or *> <fault> [arguments] [after N] [xN | always]
//
// Faults fire in file order and are consumed as they fire (once, N times
// with "xN", or on every call with "always"); "after N" lets the first N
// matching calls pass before the fault starts firing. The file is read again
// whenever its contents or its modification time change, which re-arms
// every line. Not thread-safe: the device serialises its commands.
#ifndef TARVO_EMULATOR_ROTEIRO_H_
#define TARVO_EMULATOR_ROTEIRO_H_

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::emulator {

enum class TipoFalha {
  kOcupado,         // busy [N]: answer x098 N times, the command not run
  kPerdida,         // lost: run the command, answer an empty text
  kPerdida1999,     // lost1999: run the command, answer a library failure 1999
  kOutraSessao,     // session-mismatch [n]: answer carries another session number
  kDemora,          // delay <ms>: wait before answering
  kRecusa,          // refuse <code> <cccc> "<message>": answer that failure, command not run
  kBloqueio,        // lock <state 1-4>: lock the device, then answer
  kDesbloqueio,     // unlock: unlock the device, then answer
  kCincoCampos,     // five-field: failures without the SEFAZ message field
  kChavesVazias,    // empty-keys: status with empty key lists instead of 44 zeros
  kMemoriaEmBytes,  // memory-bytes: status with MT_TOTAL and MT_USADA in bytes
  kSemListaFinal,   // no-lista-final: status of 27 fields, without LISTA_FINAL
  kEstadoPorExtenso,  // state-word: status with ESTADO_OPERACAO as a word
  kOcupadoConcluindo,    // busy-completes: run the command, answer x098 anyway
  kPerdidaAntes,         // lost-before: the command never reaches the device: empty answer
  kPendentes,            // pending <n>: status with the last n documents not transmitted
  kEstado,               // state <n>: status with ESTADO_OPERACAO n (any number)
  kDocumentoCorrompido,  // corrupt-document: the answer's document arrives unreadable
  kDemoraDepois,         // delay-after <ms>: run the command, then wait before answering
};

struct Falha {
  std::string comando;  // export name, or "*" for every command
  TipoFalha tipo = TipoFalha::kOcupado;
  int64_t numero = 0;    // delay in ms, session number, lock state
  std::string codigo;    // refuse: five-digit return code
  std::string cccc;      // refuse: four-digit error code
  std::string mensagem;  // refuse: message
  int restantes = 1;     // firings left; -1 on every call
  int pular = 0;         // matching calls still to let pass
  int linha = 0;
};

class Roteiro {
 public:
  // Replaces the faults with those of `texto`; throws ErroEmulador naming
  // the line for a line it cannot read (the faults held stay unchanged).
  void Define(std::string_view texto);

  // Reads the script file at `caminho` again when it changed since the last
  // read; a missing file or an empty path means no faults. Throws
  // ErroEmulador when the file cannot be read.
  void Atualiza(const std::string& caminho);

  // The first armed fault for `comando` of one of `tipos`, in file order,
  // consumed by one firing; nothing when none is armed.
  std::optional<Falha> Dispara(std::string_view comando, std::initializer_list<TipoFalha> tipos);

  // Every armed fault for `comando` of type `tipo`, each consumed once.
  std::vector<Falha> DisparaTodas(std::string_view comando, TipoFalha tipo);

  const std::vector<Falha>& Falhas() const { return falhas_; }

 private:
  std::vector<Falha> falhas_;
  std::string caminho_lido_;
  std::string texto_lido_;
  std::filesystem::file_time_type hora_lida_{};
};

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_ROTEIRO_H_
