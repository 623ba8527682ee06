// tarvosat sat status: the device check for store staff. Runs the status
// command through the same component the service uses and prints the raw
// answer, then the parsed status one field per line. Without --lib and
// --codigo it takes the device library from the service's INI file and the
// activation code from its store database, so the device is checked as the
// service sees it.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "platform/arquivos.h"
#include "platform/data_hora.h"
#include "platform/erro.h"
#include "platform/relogio.h"
#include "sat/fisc_sat.h"
#include "sat/resposta.h"
#include "platform/codepage.h"
#include "service/comandos.h"
#include "service/configuracao.h"
#include "service/ferramentas.h"

namespace tarvo::service {

namespace {

constexpr int kSaidaFalhaBiblioteca = 2;
constexpr int kSaidaFalhaComando = 1;

struct OpcoesStatus {
  std::string home;
  std::optional<std::string> biblioteca;
  std::optional<std::string> codigo;
};

// The library and activation code the service would use: the INI file's
// NomeDll (or the service's default) and nfe_sat_cfg.codigo_ativacao.
void CompletaComServico(OpcoesStatus& opcoes) {
  const std::string home = PastaHome(opcoes.home);
  Configuracao cfg;
  try {
    cfg = ConfiguracaoDoHome(home);
  } catch (const std::exception& e) {
    std::cerr << "tarvosat: " << e.what() << "\n";
    throw CLI::RuntimeError(kSaidaErroBanco);
  }
  if (!opcoes.biblioteca) {
    opcoes.biblioteca = cfg.nome_dll && !cfg.nome_dll->empty() ? *cfg.nome_dll
                                                                 : BibliotecaSatPadrao();
  }
  if (!opcoes.codigo) {
    try {
      const auto banco = AbreBancoLoja(cfg);
      const auto config = banco->Consultar("select * from nfe_sat_cfg");
      opcoes.codigo = config->Eof() ? std::string() : config->ComoTexto("codigo_ativacao");
    } catch (const std::exception& e) {
      std::cerr << "tarvosat: o código de ativação vem do banco da loja, que não respondeu ("
                << e.what() << "); informe-o com --codigo\n";
      throw CLI::RuntimeError(kSaidaErroBanco);
    }
  }
}

std::string DataHora(TDateTime valor) {
  return valor.Vazia() ? std::string() : FormatDateTime("dd/mm/yyyy hh:nn:ss", valor);
}

// The error's message, and its detail on a second line when there is one.
std::string TextoErro(const std::exception& e) {
  std::string texto = e.what();
  if (const auto* erro = dynamic_cast<const Erro*>(&e); erro != nullptr && !erro->detalhe().empty())
    texto += "\n" + erro->detalhe();
  return texto;
}

void ImprimeStatus(const sat::TFiscSAT& sat) {
  const sat::TFiscSATStatus& s = sat.Status();
  const sat::TFiscSATRede& r = sat.Rede();
  const std::pair<const char*, std::string> campos[] = {
      {"NSERIE", s.NSERIE},
      {"TIPO_LAN", sat::TipoLanToStr(r.tipoLan)},
      {"LAN_IP", r.lanIP},
      {"LAN_MAC", s.LAN_MAC},
      {"LAN_MASK", r.lanMask},
      {"LAN_GW", r.lanGW},
      {"LAN_DNS_1", r.lanDNS1},
      {"LAN_DNS_2", r.lanDNS2},
      {"STATUS_LAN", sat::StatusLanToStr(s.STATUS_LAN)},
      {"NIVEL_BATERIA", sat::NivelBateriaToStr(s.NIVEL_BATERIA)},
      {"MT_TOTAL", s.MT_TOTAL},
      {"MT_USADA", s.MT_USADA},
      {"DH_ATUAL", DataHora(s.DH_ATUAL)},
      {"VER_SB", s.VER_SB},
      {"VER_LAYOUT", s.VER_LAYOUT},
      {"ULTIMO_CFe", s.ULTIMO_CFe},
      {"LISTA_INICIAL", s.LISTA_INICIAL},
      {"LISTA_FINAL", s.LISTA_FINAL},
      {"DH_CFe", DataHora(s.DH_CFe)},
      {"DH_ULTIMA", DataHora(s.DH_ULTIMA)},
      {"CERT_EMISSAO", DataHora(s.CERT_EMISSAO)},
      {"CERT_VENCIMENTO", DataHora(s.CERT_VENCIMENTO)},
      {"ESTADO_OPERACAO", sat::EstadoOperacaoToStr(s.ESTADO_OPERACAO)},
  };
  for (const auto& [nome, valor] : campos) std::cout << nome << ": " << valor << "\n";
}

void ExecutaStatus(OpcoesStatus opcoes) {
  if (!opcoes.biblioteca || !opcoes.codigo) CompletaComServico(opcoes);
  RelogioSistema relogio;
  sat::TFiscSAT sat(relogio, PastaHome(opcoes.home));
  // The device takes the code as bytes of the ANSI code page, as the service
  // hands it.
  const std::string codigo = Utf8ParaAnsi(*opcoes.codigo);
  sat.OnGetcodigoDeAtivacao = [&codigo](std::string& chave) { chave = codigo; };
  sat.Config().PaginaDeCodigo = 65001;
  try {
    sat.SetModelo(sat::TFiscSATModelo::satDinamico_stdcall);
    sat.SetNomeDLL(*opcoes.biblioteca);
    std::cout << "Biblioteca: " << sat.NomeDLL() << "\n";
    sat.Inicializar();
  } catch (const std::exception& e) {
    std::cerr << TextoErro(e) << "\n";
    throw CLI::RuntimeError(kSaidaFalhaBiblioteca);
  }
  try {
    std::cout << sat.ConsultarStatusOperacional() << "\n";
  } catch (const std::exception& e) {
    std::cerr << TextoErro(e) << "\n";
    throw CLI::RuntimeError(kSaidaFalhaComando);
  }
  const sat::TFiscSATResposta& resposta = sat.Resposta();
  if (resposta.codigoDeRetorno() != 10000) {
    std::cerr << fmt::format("codigoDeRetorno: {}\nmensagemRetorno: {}\n",
                             resposta.codigoDeRetorno(), resposta.mensagemRetorno());
    throw CLI::RuntimeError(kSaidaFalhaComando);
  }
  ImprimeStatus(sat);
}

}  // namespace

void RegistraComandosSat(CLI::App& app) {
  CLI::App* sat = app.add_subcommand("sat", "Equipamento SAT");
  sat->require_subcommand(1);
  auto opcoes = std::make_shared<OpcoesStatus>();
  CLI::App* status =
      sat->add_subcommand("status", "Consulta o status operacional do SAT e mostra os campos");
  status->add_option("--lib", opcoes->biblioteca,
                     "Biblioteca do SAT (caminho ou nome); padrão: a NomeDll do TarvoSat.ini do "
                     "serviço");
  status->add_option("--codigo", opcoes->codigo,
                     "Código de ativação; padrão: o de nfe_sat_cfg no banco da loja do serviço");
  status->add_option("--home", opcoes->home,
                     "Pasta do serviço (a do TarvoSat.ini), como em \"run --home\"; padrão: a "
                     "pasta do executável");
  status->callback([opcoes] { ExecutaStatus(*opcoes); });
}

}  // namespace tarvo::service
