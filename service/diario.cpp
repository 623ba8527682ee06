/*
 * Converts the journal's two kinds of record, a Resultado and an EmVoo, to and from JSON and keeps
 * them in one file. Grava writes either kind whole through GravaJson, replacing whatever the file
 * held. Carrega reads the file back and tells the kinds apart by the "em_voo" key, which wraps
 * only an EmVoo. Apaga removes the file, and an absent file reads as an empty journal.
 */
#include "service/diario.h"

#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/arquivos.h"
#include "platform/erro.h"

namespace tarvo::service {

namespace {

using nlohmann::json;

// Every field goes under its own name, gravado included; the date travels as its raw double valor.
json ParaJson(const Resultado& r) {
  return json{{"tipo", r.tipo},
              {"cod_vnd_nota", r.cod_vnd_nota},
              {"id", r.id},
              {"ok", r.ok},
              {"estado", r.estado},
              {"codigo", r.codigo},
              {"mensagem", r.mensagem},
              {"sessao", r.sessao},
              {"serie", r.serie},
              {"data", r.data.valor},
              {"com_documento", r.com_documento},
              {"numero", r.numero},
              {"chave", r.chave},
              {"xml", r.xml},
              {"protocolo", r.protocolo},
              {"nota", r.nota},
              {"seq_cxa", r.seq_cxa},
              {"cod_fun", r.cod_fun},
              {"cod_cli", r.cod_cli},
              {"json_config", r.json_config},
              {"xml_fila", r.xml_fila},
              {"gravado", r.gravado}};
}

// at() throws on a missing or mistyped key, and Carrega turns that into Erro. Only xml_fila and
// gravado have defaults (empty and false), so a record saved without them still loads, as an
// outcome whose write-back has not landed.
Resultado DeJson(const json& j) {
  Resultado r;
  r.tipo = j.at("tipo").get<std::string>();
  r.cod_vnd_nota = j.at("cod_vnd_nota").get<std::string>();
  r.id = j.at("id").get<std::string>();
  r.ok = j.at("ok").get<bool>();
  r.estado = j.at("estado").get<std::string>();
  r.codigo = j.at("codigo").get<int>();
  r.mensagem = j.at("mensagem").get<std::string>();
  r.sessao = j.at("sessao").get<int>();
  r.serie = j.at("serie").get<int>();
  r.data.valor = j.at("data").get<double>();
  r.com_documento = j.at("com_documento").get<bool>();
  r.numero = j.at("numero").get<int>();
  r.chave = j.at("chave").get<std::string>();
  r.xml = j.at("xml").get<std::string>();
  r.protocolo = j.at("protocolo").get<std::string>();
  r.nota = j.at("nota").get<int>();
  r.seq_cxa = j.at("seq_cxa").get<int>();
  r.cod_fun = j.at("cod_fun").get<int>();
  r.cod_cli = j.at("cod_cli").get<int>();
  r.json_config = j.at("json_config").get<std::string>();
  r.xml_fila = j.value("xml_fila", std::string());
  r.gravado = j.value("gravado", false);
  return r;
}

// Nesting under "em_voo" is the marker Carrega tests to tell this kind from an outcome.
json ParaJson(const EmVoo& v) {
  return json{{"em_voo",
               {{"tipo", v.tipo},
                {"cod_vnd_nota", v.cod_vnd_nota},
                {"id", v.id},
                {"nota", v.nota},
                {"sessao", v.sessao},
                {"ultimo_cfe", v.ultimo_cfe},
                {"enviado", v.enviado}}}};
}

EmVoo EmVooDeJson(const json& j) {
  EmVoo v;
  v.tipo = j.at("tipo").get<std::string>();
  v.cod_vnd_nota = j.at("cod_vnd_nota").get<std::string>();
  v.id = j.at("id").get<std::string>();
  v.nota = j.at("nota").get<int>();
  v.sessao = j.at("sessao").get<int>();
  v.ultimo_cfe = j.at("ultimo_cfe").get<int>();
  // A record without enviado loads as sent, i.e. as a command that may have issued its document.
  v.enviado = j.value("enviado", true);
  return v;
}

void GravaJson(const std::string& arquivo, const json& j) {
  // The parent folder is created first, so the first write works before the folder exists; a bare
  // file name has an empty parent and skips this.
  const std::filesystem::path pasta = Caminho(arquivo).parent_path();
  if (!pasta.empty()) CriaPasta(TextoCaminho(pasta));
  // Invalid UTF-8 (bytes a device sent in another code page) is kept as
  // replacement characters rather than refused.
  SubstituiArquivo(arquivo, j.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace

Diario::Diario(std::string arquivo) : arquivo_(std::move(arquivo)) {}

RegistroDiario Diario::Carrega() const {
  RegistroDiario registro;
  // No file means nothing pending: both members stay empty.
  if (!ArquivoExiste(arquivo_)) return registro;
  // Read outside the try, so anything LeArquivo throws reaches the caller unchanged; only parse
  // and field errors below become Erro naming the file.
  const std::string texto = LeArquivo(arquivo_);
  try {
    const json j = json::parse(texto);
    if (j.contains("em_voo")) {
      registro.em_voo = EmVooDeJson(j.at("em_voo"));
    } else {
      registro.resultado = DeJson(j);
    }
    return registro;
  } catch (const json::exception& e) {
    throw Erro(fmt::format("Diário de gravações ilegível: {}", arquivo_), e.what());
  }
}

void Diario::Grava(const Resultado& resultado) const { GravaJson(arquivo_, ParaJson(resultado)); }

void Diario::Grava(const EmVoo& em_voo) const { GravaJson(arquivo_, ParaJson(em_voo)); }

void Diario::Apaga() const noexcept { ApagaArquivo(arquivo_); }

}  // namespace tarvo::service
