// The journal of write-backs: the outcome of a row the device has answered
// is written to a small file under the root folder before the row itself is
// updated, and removed once the row's update has landed. A write-back the
// store database refused (or a stop or crash in between) is thus finished
// later, at the next tick or the next start, and no device answer is lost
// to a database outage.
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

  bool operator==(const Resultado&) const = default;
};

class Diario {
 public:
  // `arquivo` is the journal file; its folder is created when needed.
  explicit Diario(std::string arquivo);

  // The pending outcome, if any. Throws tarvo::Erro when the file exists
  // but cannot be read.
  std::optional<Resultado> Carrega() const;
  // Replaces the journal with `resultado` in one step. Throws tarvo::Erro.
  void Grava(const Resultado& resultado) const;
  // Empties the journal; never throws.
  void Apaga() const noexcept;

  const std::string& arquivo() const { return arquivo_; }

 private:
  std::string arquivo_;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_DIARIO_H_
