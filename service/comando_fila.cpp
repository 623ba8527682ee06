// tarvosat fila [mostrar|reenviar] and tarvosat status: the work queue and
// the published device status for store staff, on the service's own store
// connection (the INI file of --home, or of the executable's folder).
#include <iostream>
#include <memory>
#include <string>

#include "platform/relogio.h"
#include "service/comandos.h"
#include "service/ferramentas.h"

namespace tarvo::service {

namespace {

// One instance is shared by fila, mostrar and reenviar: home serves all three, estado and limite
// only the list, nota and tipo the two subcommands, forcar only reenviar.
struct OpcoesFila {
  std::string home;
  std::string estado;
  // Positivo refuses zero, negatives and non-numbers, so the list always receives a limit of at
  // least 1.
  int limite = 20;
  bool json = false;
  int64_t nota = 0;
  std::string tipo;
  bool forcar = false;
};

// Opens the store connection of `home` and runs `acao` on it; ends the
// command with the tool's exit status (3 when the database is unreachable).
template <typename Acao>
void ComBancoDoHome(const std::string& home, Acao&& acao) {
  // The value returned by acao becomes the command's exit status; kSaidaOk ends the command
  // normally.
  int status = kSaidaOk;
  try {
    const Configuracao cfg = ConfiguracaoDoHome(PastaHome(home));
    std::unique_ptr<storage::Banco> banco;
    // A separate try so that a connection failure can name the database it tried: the SQLite file,
    // or the database name and its data source.
    try {
      banco = AbreBancoLoja(cfg);
    } catch (const std::exception& e) {
      std::cerr << "tarvosat: não foi possível conectar ao banco da loja ("
                << (cfg.motor == storage::Motor::Sqlite ? cfg.arquivo_sqlite
                                                        : cfg.banco + " em " + cfg.data_source)
                << "): " << e.what() << "\n";
      throw CLI::RuntimeError(kSaidaErroBanco);
    }
    status = acao(*banco, cfg);
  } catch (const CLI::RuntimeError&) {
    throw;
  } catch (const std::exception& e) {
    std::cerr << "tarvosat: " << e.what() << "\n";
    status = kSaidaErroBanco;
  }
  if (status != kSaidaOk) throw CLI::RuntimeError(status);
}

// One of the letters in `letras`, in either case; the value becomes upper case.
CLI::Validator Letra(const std::string& letras) {
  return CLI::Validator(
      [letras](std::string& valor) -> std::string {
        // Only a single lower-case letter is changed: "e" becomes "E" by subtracting the gap
        // between the two cases; "ee" or "x1" stay as they are and are refused.
        if (valor.size() == 1 && valor[0] >= 'a' && valor[0] <= 'z') valor[0] -= 'a' - 'A';
        if (valor.size() == 1 && letras.find(valor[0]) != std::string::npos) return {};
        std::string lista;
        // Builds the list for the message, e.g. "FPCER" gives "F, P, C, E, R".
        for (char c : letras) lista += (lista.empty() ? "" : ", ") + std::string(1, c);
        return "deve ser uma destas letras: " + lista;
      },
      letras, "Letra");
}

CLI::Validator Positivo() {
  return CLI::Validator(
      [](std::string& valor) -> std::string {
        try {
          size_t fim = 0;
          // fim must reach the end of the text: "12x" stops at 2 of 3 and is refused, "0" and "-3"
          // fail the sign test, and an out-of-range value throws and falls through to the message.
          if (std::stoi(valor, &fim) > 0 && fim == valor.size()) return {};
        } catch (const std::exception&) {
        }
        return "deve ser um número inteiro maior que zero: " + valor;
      },
      "N>0", "Positivo");
}

void OpcaoHome(CLI::App* app, std::string& home) {
  app->add_option("--home", home,
                  "Pasta do serviço (a do TarvoSat.ini), como em \"run --home\"; padrão: a "
                  "pasta do executável");
}

}  // namespace

void RegistraComandosFila(CLI::App& app) {
  // Kept in a shared_ptr because the registered options bind references into it and the callbacks
  // run after this function has returned.
  auto o = std::make_shared<OpcoesFila>();
  CLI::App* fila = app.add_subcommand(
      "fila", "Mostra a fila de documentos (nfe_sat_documento): as linhas mais recentes, uma "
              "por linha, as ainda sem resposta primeiro");
  OpcaoHome(fila, o->home);
  fila->add_option("--estado", o->estado,
                   "Só as linhas neste estado: F na fila, P em processamento, C concluída, E erro, "
                   "R rejeitada")
      ->transform(Letra("FPCER"));
  fila->add_option("--limite", o->limite, "Número máximo de linhas (padrão 20)")
      ->check(Positivo());
  fila->add_flag("--json", o->json, "Saída em JSON");

  CLI::App* mostrar = fila->add_subcommand(
      "mostrar", "Mostra por inteiro as linhas de uma nota, com os campos principais do XML "
                 "guardado");
  // Options the subcommand does not know, such as --home, are passed on to fila, so they may also
  // be written after the note number.
  mostrar->fallthrough();
  mostrar->add_option("NOTA", o->nota, "Número da nota (cod_vnd_nota)")->required();
  mostrar->add_option("--tipo", o->tipo, "Só a linha deste tipo: V venda, X cancelamento, "
                                         "S status, C consulta de sessão")
      ->transform(Letra("VXSC"));
  mostrar->add_flag("--json", o->json, "Saída em JSON");

  CLI::App* reenviar = fila->add_subcommand(
      "reenviar", "Devolve à fila (F) uma linha com erro (E) ou rejeitada (R); recusa uma "
                  "concluída (C) e, sem --forcar, uma em processamento (P)");
  reenviar->fallthrough();
  reenviar->add_option("NOTA", o->nota, "Número da nota (cod_vnd_nota)")->required();
  reenviar->add_option("--tipo", o->tipo,
                       "A linha deste tipo, quando a nota tem mais de uma (V venda, X "
                       "cancelamento, S status, C consulta de sessão)")
      ->transform(Letra("VXSC"));
  reenviar->add_flag("--forcar", o->forcar,
                     "Reenvia também uma linha em processamento (P), que pode já ter sido "
                     "emitida pelo SAT");

  mostrar->callback([o] {
    ComBancoDoHome(o->home, [&](storage::Banco& banco, const Configuracao&) {
      return MostraNota(banco, o->nota, o->tipo, o->json, std::cout, std::cerr);
    });
  });
  reenviar->callback([o] {
    ComBancoDoHome(o->home, [&](storage::Banco& banco, const Configuracao&) {
      return ReenviaNota(banco, o->nota, o->tipo, o->forcar, std::cout, std::cerr);
    });
  });
  // Returns when mostrar or reenviar ran, so the list is printed only for a bare "fila".
  fila->callback([o, mostrar, reenviar] {
    if (mostrar->parsed() || reenviar->parsed()) return;
    ComBancoDoHome(o->home, [&](storage::Banco& banco, const Configuracao&) {
      return ListaFila(banco, FiltroFila{o->estado, o->limite}, o->json, std::cout, std::cerr);
    });
  });
}

void RegistraComandosStatus(CLI::App& app) {
  // Held by shared_ptr for the same reason as the fila options: the flag and option write into
  // them after registration ends.
  auto home = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  CLI::App* status = app.add_subcommand(
      "status", "Mostra o último status do SAT gravado pelo serviço em nfe_sat_cfg e a idade "
                "dele; sai com 1 quando tem mais de dois períodos de status");
  OpcaoHome(status, *home);
  status->add_flag("--json", *json, "Saída em JSON");
  status->callback([home, json] {
    ComBancoDoHome(*home, [&](storage::Banco& banco, const Configuracao& cfg) {
      RelogioSistema relogio;
      // The configured status period is what the age of the published status is measured against.
      return MostraStatusPublicado(banco, relogio, cfg.tempos.status, *json, std::cout,
                                   std::cerr);
    });
  });
}

}  // namespace tarvo::service
