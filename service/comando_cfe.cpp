// tarvosat cfe show|check: inspection of CF-e files for store staff and
// integrators. A sale or a cancellation document is read with the same
// models the service uses; "show" prints its key fields (or the whole model
// as JSON), "check" writes it again in the sale-data form and lists the
// writer's alerts, what reading noticed, and every item whose tax group
// comes out empty. A file that cannot be read gives one line naming the file
// and the reason, and exit status 2; "check" exits with 1 when there are
// alerts.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cfe/cfe.h"
#include "cfe/cfe_canc.h"
#include "cfe/cfe_canc_w.h"
#include "cfe/cfe_json.h"
#include "cfe/cfe_w.h"
#include "cfe/leitor.h"
#include "cfe/texto_xml.h"
#include "platform/arquivos.h"
#include "platform/data_hora.h"
#include "platform/erro.h"
#include "service/comandos.h"

namespace tarvo::service {

namespace {

constexpr int kSaidaComAlertas = 1;
constexpr int kSaidaArquivoIlegivel = 2;

struct OpcoesCfe {
  std::string arquivo;
  bool json = false;
  bool xml = false;
  std::string regime;  // "normal", "simples" or empty: the document's
};

// A document read from a file: a sale or a cancellation.
struct Documento {
  bool cancelamento = false;
  bool informa_regime = false;  // the sale's issuer group carries cRegTrib
  cfe::TCFe venda;
  cfe::TCFeCanc canc;

  const std::vector<std::string>& AlertasLeitura() const {
    return cancelamento ? canc.AlertasLeitura() : venda.AlertasLeitura();
  }
};

// Whether the issuer group of the text carries a tax regime, as the reader
// finds it.
bool InformaRegime(const std::string& texto) {
  cfe::TLeitor leitor;
  leitor.SetArquivo(cfe::TextoParaLeitura(texto));
  if (leitor.rExtrai(1, "emit").empty()) return false;
  return !leitor.rCampo(cfe::TfiscTipoCampo::tcStr, "cRegTrib").AsString().empty();
}

// The text on one line: line breaks become blanks.
std::string UmaLinha(std::string texto) {
  for (char& c : texto) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return texto;
}

// Reads the file into a document; on failure prints one line naming the file
// and the reason and ends the command with exit status 2.
std::unique_ptr<Documento> Carrega(const std::string& arquivo) {
  auto doc = std::make_unique<Documento>();
  try {
    if (PastaExiste(arquivo)) throw Erro("é uma pasta, não um arquivo");
    if (!ArquivoExiste(arquivo)) throw Erro("arquivo não encontrado");
    // Decoded as the models decode a file (a UTF-16 file has no "<infCFe"
    // among its bytes).
    const std::string texto = cfe::LeArquivoXml(arquivo);
    // The readers never fail on missing groups, so a file that holds no CF-e
    // at all would show as an empty document.
    if (texto.find("<infCFe") == std::string::npos) {
      throw Erro("o arquivo não contém um CF-e (elemento infCFe ausente)");
    }
    doc->cancelamento = texto.find("<CFeCanc") != std::string::npos;
    if (doc->cancelamento) {
      doc->canc.SetXMLString(texto);
      doc->canc.NomeArquivo = arquivo;
    } else {
      doc->venda.SetXMLString(texto);
      doc->venda.NomeArquivo = arquivo;
      doc->informa_regime = InformaRegime(texto);
    }
  } catch (const std::exception& e) {
    std::cerr << UmaLinha(fmt::format("tarvosat: {}: {}", arquivo, e.what())) << "\n";
    throw CLI::RuntimeError(kSaidaArquivoIlegivel);
  }
  return doc;
}

std::string Valor(const cfe::Currency& v) { return v.ToString(2); }

std::string DataHora(TDateTime d) {
  return d.Vazia() ? "-" : FormatDateTime("dd/mm/yyyy hh:nn:ss", d);
}

std::string Ou(const std::string& texto, const char* vazio = "-") {
  return texto.empty() ? vazio : texto;
}

std::string_view NomePagamento(cfe::TfiscCodigoMP mp) {
  using M = cfe::TfiscCodigoMP;
  switch (mp) {
    case M::mpDinheiro: return "Dinheiro";
    case M::mpCheque: return "Cheque";
    case M::mpCartaodeCredito: return "Cartão de crédito";
    case M::mpCartaodeDebito: return "Cartão de débito";
    case M::mpCreditoLoja: return "Crédito loja";
    case M::mpValeAlimentacao: return "Vale alimentação";
    case M::mpValeRefeicao: return "Vale refeição";
    case M::mpValePresente: return "Vale presente";
    case M::mpValeCombustivel: return "Vale combustível";
    case M::mpBoletoBancario: return "Boleto bancário";
    case M::mpDepositoBancario: return "Depósito bancário";
    case M::mpPagamentoInstantaneo: return "Pagamento instantâneo";
    case M::mpTransfBancario: return "Transferência bancária";
    case M::mpProgramaFidelidade: return "Programa de fidelidade";
    case M::mpSemPagamento: return "Sem pagamento";
    case M::mpOutros: return "Outros";
  }
  return "";
}

std::string Documento11ou14(const std::string& numero) {
  if (numero.empty()) return "não identificado";
  return (numero.size() == 11 ? "CPF " : "CNPJ ") + numero;
}

void MostraVenda(const cfe::TCFe& c) {
  const bool autorizado = c.ide.nserieSAT != 0 || !c.infCFe.ID.empty();
  std::cout << "Documento: " << (autorizado ? "CF-e de venda" : "dados da venda") << "\n";
  // Sale data carries no key, number, date or environment of its own.
  if (autorizado) {
    std::cout << "Chave: " << Ou(c.infCFe.ID) << "\n";
    std::cout << fmt::format("Número: {:06}  SAT: {:09}  Caixa: {:03}\n", c.ide.nCFe,
                             c.ide.nserieSAT, c.ide.numeroCaixa);
    std::cout << "Emissão: " << DataHora(c.ide.dhEmi) << "\n";
    std::cout << "Ambiente: "
              << (c.ide.tpAmb == cfe::TfiscTipoAmbiente::taProducao ? "produção" : "homologação")
              << "\n";
  } else {
    std::cout << fmt::format("Caixa: {:03}\n", c.ide.numeroCaixa);
  }
  std::cout << fmt::format("Emitente: {} {}  IE {}\n", Ou(c.Emit.CNPJ), c.Emit.xNome, Ou(c.Emit.IE));
  std::cout << "Destinatário: " << Documento11ou14(c.Dest.CNPJCPF)
            << (c.Dest.xNome.empty() ? "" : " " + c.Dest.xNome) << "\n";
  std::cout << "Itens: " << c.Det.Count() << "\n";
  for (const cfe::TDetCollectionItem& d : c.Det) {
    const cfe::TProd& p = d.Prod;
    std::string linha = fmt::format("  {:>3} {} {}  {} {} x {}", d.nItem, p.cProd, p.xProd,
                                    p.qCom.ToString(4), p.uCom,
                                    fmt::format("{:.{}f}", p.vUnCom, p.EhCombustivel ? 3 : 2));
    if (autorizado) linha += " = " + Valor(p.vProd);
    if (p.vDesc.Unidades() != 0) linha += "  desconto " + Valor(p.vDesc);
    if (p.vOutro.Unidades() != 0) linha += "  outros " + Valor(p.vOutro);
    if (p.vItem.Unidades() != 0) linha += "  item " + Valor(p.vItem);
    std::cout << linha << "\n";
  }
  const cfe::TICMSTot& t = c.Total.ICMSTot;
  if (autorizado) {
    std::cout << fmt::format(
        "Totais: produtos {}  descontos {}  outros {}  ICMS {}  PIS {}  COFINS {}\n", Valor(t.vProd),
        Valor(t.vDesc), Valor(t.vOutro), Valor(t.vICMS), Valor(t.vPIS), Valor(t.vCOFINS));
  }
  const cfe::TDescAcrEntr& sub = c.Total.DescAcrEntr;
  if (sub.vDescSubtot.Unidades() != 0 || sub.vAcresSubtot.Unidades() != 0) {
    std::cout << fmt::format("Subtotal: desconto {}  acréscimo {}\n", Valor(sub.vDescSubtot),
                             Valor(sub.vAcresSubtot));
  }
  if (autorizado) std::cout << "Total do CF-e: " << Valor(c.Total.vCFe) << "  ";
  std::cout << "Tributos aproximados: " << Valor(c.Total.vCFeLei12741) << "\n";
  std::cout << "Pagamentos: " << c.Pagto.Count() << "\n";
  for (const cfe::TMPCollectionItem& mp : c.Pagto) {
    std::cout << fmt::format("  {} {} {}", cfe::CodigoMPToStr(mp.cMP), NomePagamento(mp.cMP),
                             Valor(mp.vMP));
    if (mp.cAdmC != 0) std::cout << fmt::format("  credenciadora {:03}", mp.cAdmC);
    if (!mp.cAut.empty()) std::cout << "  autorização " << mp.cAut;
    std::cout << "\n";
  }
  if (autorizado) std::cout << "Troco: " << Valor(c.Pagto.vTroco) << "\n";
}

void MostraCancelamento(const cfe::TCFeCanc& c) {
  std::cout << "Documento: CF-e de cancelamento\n";
  std::cout << "Chave: " << Ou(c.infCFe.ID) << "\n";
  std::cout << "Cupom cancelado: " << Ou(c.infCFe.chCanc) << "\n";
  std::cout << fmt::format("Número: {:06}  SAT: {:09}  Caixa: {:03}\n", c.ide.nCFe, c.ide.nserieSAT,
                           c.ide.numeroCaixa);
  std::cout << "Emissão da venda: " << DataHora(c.infCFe.dhEmi) << "\n";
  std::cout << "Emissão do cancelamento: " << DataHora(c.ide.dhEmi) << "\n";
  std::cout << fmt::format("Emitente: {} {}  IE {}\n", Ou(c.Emit.CNPJ), c.Emit.xNome, Ou(c.Emit.IE));
  std::cout << "Destinatário: " << Documento11ou14(c.Dest.CNPJCPF) << "\n";
  std::cout << "Total do CF-e: " << Valor(c.Total.vCFe) << "\n";
}

// What reading noticed, one line each on the error output.
void MostraAlertasLeitura(const Documento& doc, const std::string& arquivo) {
  for (const std::string& alerta : doc.AlertasLeitura()) {
    std::cerr << UmaLinha(fmt::format("tarvosat: {}: alerta: {}", arquivo, alerta)) << "\n";
  }
}

void ExecutaShow(const OpcoesCfe& opcoes) {
  const std::unique_ptr<Documento> doc = Carrega(opcoes.arquivo);
  MostraAlertasLeitura(*doc, opcoes.arquivo);
  if (opcoes.json) {
    std::cout << (doc->cancelamento ? cfe::CFeCancParaJson(doc->canc) : cfe::CFeParaJson(doc->venda))
              << "\n";
  } else if (doc->cancelamento) {
    MostraCancelamento(doc->canc);
  } else {
    MostraVenda(doc->venda);
  }
}

// Copies a document's generation options into its writer, as the document's
// own GerarXML does.
template <typename Escritor, typename Modelo>
void CopiaOpcoes(Escritor& escritor, const Modelo& modelo) {
  cfe::TGeradorOpcoes& opcoes = escritor.Gerador().Opcoes();
  opcoes.RetirarAcentos = modelo.RetirarAcentos;
  opcoes.RetirarEspacos = modelo.RetirarEspacos;
  opcoes.IdentarXML = modelo.IdentarXML;
  opcoes.TamanhoIdentacao = modelo.TamanhoIdentacao;
}

std::string_view NomeRegime(cfe::TfiscRegTrib regime) {
  return regime == cfe::TfiscRegTrib::RTRegimeNormal ? "normal" : "Simples Nacional";
}

// One alert for each item whose tax group the writer leaves empty: an ICMS
// group without a subgroup for the regime's code, or an ISSQN item without
// ISSQN values.
std::vector<std::string> AlertasImpostoVazio(const cfe::TCFe& c, bool regime_presumido) {
  std::vector<std::string> alertas;
  const std::string sufixo =
      regime_presumido ? "; o documento não informa o regime: use --regime normal|simples" : "";
  for (const cfe::TDetCollectionItem& d : c.Det) {
    const cfe::TImposto& imp = d.Imposto;
    if (imp.ISSQN.cNatOp > 0) {
      if (!cfe::TemGrupoISSQN(imp.ISSQN)) {
        alertas.push_back(fmt::format(
            "Item {}: grupo de imposto ISSQN vazio (cNatOp {} sem valores de ISSQN)", d.nItem,
            imp.ISSQN.cNatOp));
      }
    } else if (cfe::GrupoICMS(c.Emit.cRegTrib, imp.ICMS) == cfe::TGrupoICMS::kNenhum) {
      const bool normal = c.Emit.cRegTrib == cfe::TfiscRegTrib::RTRegimeNormal;
      std::string codigo = normal ? cfe::CSTIcmsToStr(imp.ICMS.CST)
                                  : cfe::CSOSNIcmsToStr(imp.ICMS.CSOSN);
      if (codigo.empty()) codigo = "ausente";
      alertas.push_back(fmt::format("Item {}: grupo de imposto ICMS vazio no regime {} ({} {}){}",
                                    d.nItem, NomeRegime(c.Emit.cRegTrib),
                                    normal ? "CST" : "CSOSN", codigo, sufixo));
    }
  }
  return alertas;
}

void ExecutaCheck(const OpcoesCfe& opcoes) {
  const std::unique_ptr<Documento> doc = Carrega(opcoes.arquivo);
  std::string xml;
  std::vector<std::string> alertas = doc->AlertasLeitura();
  auto junta = [&alertas](const std::vector<std::string>& mais) {
    alertas.insert(alertas.end(), mais.begin(), mais.end());
  };
  if (doc->cancelamento) {
    cfe::TCFeCancW escritor(doc->canc);
    CopiaOpcoes(escritor, doc->canc);
    escritor.GerarXml(true);
    xml = escritor.Gerador().ArquivoFormatoXML();
    junta(escritor.Gerador().ListaDeAlertas());
  } else {
    // Sale data carries no tax regime, and a fresh model presumes the
    // Simples Nacional: the regime given wins over the document's.
    cfe::TCFe& venda = doc->venda;
    if (!opcoes.regime.empty()) {
      venda.Emit.cRegTrib = opcoes.regime == "normal" ? cfe::TfiscRegTrib::RTRegimeNormal
                                                      : cfe::TfiscRegTrib::RTSimplesNacional;
    }
    cfe::TCFeW escritor(venda);
    CopiaOpcoes(escritor, venda);
    escritor.Opcoes().AjustarTagNro = venda.AjustarTagNro;
    escritor.GerarXml(true);
    xml = escritor.Gerador().ArquivoFormatoXML();
    junta(escritor.Gerador().ListaDeAlertas());
    junta(AlertasImpostoVazio(venda, opcoes.regime.empty() && !doc->informa_regime));
  }
  if (opcoes.xml) std::cout << xml << "\n";
  if (alertas.empty()) {
    std::cout << "Nenhum alerta.\n";
    return;
  }
  std::cout << fmt::format("{} alerta(s):\n", alertas.size());
  for (const std::string& alerta : alertas) std::cout << alerta << "\n";
  throw CLI::RuntimeError(kSaidaComAlertas);
}

}  // namespace

void RegistraComandosCfe(CLI::App& app) {
  CLI::App* cfe = app.add_subcommand("cfe", "Inspeção de arquivos de CF-e");
  cfe->require_subcommand(1);

  auto show_opcoes = std::make_shared<OpcoesCfe>();
  CLI::App* show = cfe->add_subcommand(
      "show", "Mostra os campos principais de um CF-e de venda ou de cancelamento");
  show->add_option("ARQUIVO", show_opcoes->arquivo, "Arquivo XML do CF-e")->required();
  show->add_flag("--json", show_opcoes->json, "Mostra o modelo inteiro em JSON");
  show->callback([show_opcoes] { ExecutaShow(*show_opcoes); });

  auto check_opcoes = std::make_shared<OpcoesCfe>();
  CLI::App* check = cfe->add_subcommand(
      "check",
      "Gera de novo os dados da venda (ou o pedido de cancelamento) e lista os alertas, "
      "inclusive itens com grupo de imposto vazio; sai com 1 quando há alertas");
  check->add_option("ARQUIVO", check_opcoes->arquivo, "Arquivo XML do CF-e")->required();
  check->add_flag("--xml", check_opcoes->xml, "Mostra também o XML gerado");
  check->add_option("--regime", check_opcoes->regime,
                    "Regime tributário do emitente (normal ou simples); por padrão o do "
                    "documento, ou Simples Nacional quando ele não informa")
      ->check(CLI::Validator(
          [](std::string& valor) -> std::string {
            if (valor == "normal" || valor == "simples") return {};
            return "regime desconhecido: " + valor + " (use normal ou simples)";
          },
          "normal|simples"));
  check->callback([check_opcoes] { ExecutaCheck(*check_opcoes); });
}

}  // namespace tarvo::service
