// The journal of the row in hand, a small file under the root folder. From
// just before a row's claim it names the row; just before a command that may
// issue a document (a sale, a cancellation) it adds the command's session
// number and the device's last CF-e number, so
// that a stop or crash while the device works can be resolved at the next
// start from the device's numbering. Once the device has answered, the
// row's outcome replaces that record until the row's update has landed, so
// a write-back the store database refused (or a stop or crash in between)
// is finished later, at the next tick or the next start, and no device
// answer is lost to a database outage.
#ifndef TARVO_SERVICE_DIARIO_H_
#define TARVO_SERVICE_DIARIO_H_

#include <optional>
#include <string>

#include "platform/data_hora.h"

namespace tarvo::service {

// Everything the write-back of one row needs, taken when the device has
// answered.
struct Resultado {
  // The row.
  std::string tipo;           // FLG_TIPO's first character ("" when none)
  std::string cod_vnd_nota;   // as read, the key of every statement
  std::string id;             // mobile point of sale's identifier, or empty
  // The outcome.
  bool ok = false;
  std::string estado;         // "C", "E" or "R"
  int codigo = 0;
  std::string mensagem;
  int sessao = 0;
  int serie = 0;
  TDateTime data;
  // Success of a sale, cancellation or session lookup: the document.
  bool com_documento = false;
  int numero = 0;
  std::string chave;
  std::string xml;            // empty: documento_xml keeps what was queued
  std::string protocolo;      // cancellations: "TW" + the key's last 13 digits
  // Mobile point of sale: the note number given to the sale and the row's
  // sale data.
  int nota = 0;
  int seq_cxa = 0;
  int cod_fun = 0;
  int cod_cli = 0;
  std::string json_config;
  // The queued document, when the authorised one could not be had.
  std::string xml_fila;
  // The row's write-back has landed; what follows it for the mobile point
  // of sale (the sale tables) has not yet.
  bool gravado = false;

  bool operator==(const Resultado&) const = default;
};

// A row whose device command was under way.
struct EmVoo {
  std::string tipo;
  std::string cod_vnd_nota;
  std::string id;
  int nota = 0;           // the note number the sale was sent under
  int sessao = 0;         // the command's session number
  int ultimo_cfe = -1;    // the device's last CF-e number before it; -1 unknown
  // False while the row is only claimed: no command that may issue its
  // document has been started.
  bool enviado = true;

  bool operator==(const EmVoo&) const = default;
};

// What the journal holds: nothing, a command under way or an outcome.
struct RegistroDiario {
  std::optional<EmVoo> em_voo;
  std::optional<Resultado> resultado;
};

class Diario {
 public:
  // `arquivo` is the journal file; its folder is created when needed.
  explicit Diario(std::string arquivo);

  // What the journal holds. Throws tarvo::Erro when the file exists but
  // cannot be read.
  RegistroDiario Carrega() const;
  // Replaces the journal with `resultado` in one step. Throws tarvo::Erro.
  void Grava(const Resultado& resultado) const;
  // Replaces the journal with `em_voo` in one step. Throws tarvo::Erro.
  void Grava(const EmVoo& em_voo) const;
  // Empties the journal; never throws.
  void Apaga() const noexcept;

  const std::string& arquivo() const { return arquivo_; }

 private:
  std::string arquivo_;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_DIARIO_H_
