// The work queue end to end: the real service object with its dispatcher and
// flows, the device component over the SAT emulator, and an SQLite store
// database through ODBC. The clock is the test's: the busy wait's pauses take
// no real time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apoio.h"
#include "emulator/amostras.h"
#include "platform/ambiente.h"
#include "platform/arquivos.h"
#include "sat/fisc_sat.h"
#include "service/tarvo_sat.h"
#include "storage/odbc.h"
#include "storage/sql.h"

namespace tarvo::service {
namespace {

namespace fs = std::filesystem;
using emulator::teste::PedidoCancelamento;
using emulator::teste::VendaAmostra;
using testing::Contains;
using testing::HasSubstr;
using testing::StartsWith;
using teste::LinhasArquivo;

// A sale of the sample shape with an accented text that holds the
// point of sale's placeholder.
std::string Venda() {
  std::string xml = VendaAmostra{}.Xml();
  xml.insert(xml.rfind("</infCFe>"),
             "<infAdic><infCpl>Delivery: 14 - José Ação</infCpl></infAdic>");
  return xml;
}

class FilaTest : public testing::Test {
 protected:
  // Everything lives in a folder below the current one, named with "/": the
  // same text then reaches the same database from a Windows build run under
  // Wine, whose ODBC bridge hands it to the Linux driver.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    pasta_ = fs::path(std::string("tarvo_fila_") + info->name());
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    home_ = pasta_.generic_string() + "/";

    loja_ = std::make_unique<storage::BancoOdbc>(Cadeia(), storage::Motor::Sqlite);
    loja_->Abrir();
    loja_->ExecutarScript(LeArquivo(std::string(TARVO_SCHEMA) + "/sqlite.sql"), 120);
    loja_->Executar(
        "insert into nfe_sat_cfg (Numero_Caixa, codigo_ativacao, assinatura_ac) "
        "values (1, '12345678', 'ASSINATURA-AC')");
    loja_->Executar(
        "insert into loja (cod_loja, cnpj, uf, ie, cod_uf) "
        "values (1, '11222333000181', 'SP', '111111111111', '35')");

    emulador_ = std::make_unique<teste::EmuladorTeste>(home_);
    // The root folder is given relative to the program folder.
    GravaArquivo(home_ + "TarvoSat.ini",
                 std::string("[SAT]\nNomeDll=") + TARVO_SATEMU + "\n[PASTAS]\nRaiz=raiz\n");
    log_ = std::make_unique<LogServico>(relogio_, home_);
  }

  void TearDown() override {
    servico_.reset();
    nfSat_.reset();
    loja_.reset();
    emulador_.reset();
    std::error_code ec;
    fs::remove_all(pasta_, ec);
  }

  std::string Cadeia() const {
    return "Driver={SQLite3};Database=" + (pasta_ / "loja.db").generic_string() +
           ";Timeout=1000;";
  }

  TTarvoSat& Servico() {
    if (!servico_) {
      nfSat_ = std::make_unique<sat::TFiscSAT>(relogio_, home_);
      servico_ = std::make_unique<TTarvoSat>(
          io_, relogio_, *log_, *nfSat_,
          [this](const Configuracao&) {
            // As the service's own connection string: the file is never created.
            return std::make_unique<storage::BancoOdbc>(Cadeia() + "NoCreat=1;",
                                                        storage::Motor::Sqlite);
          },
          home_);
    }
    return *servico_;
  }

  // Start request and start-up; the first tick then runs the due status.
  void Inicia() {
    Servico().ServiceStart();
    Servico().tmIniciaTimer();
    ASSERT_TRUE(Servico().tmSat().Habilitado());
  }
  void Tick() {
    Servico().tmSatTimer();
    EXPECT_TRUE(Servico().tmSat().Habilitado());
  }

  void Roteiro(const std::string& texto) { emulador_->Roteiro(texto); }

  void Enfileira(int cod, const std::string& tipo, const std::string& xml,
                 storage::Campos mais = {}) {
    storage::Campos campos = {{"cod_vnd_nota", int64_t{cod}},
                              {"FLG_TIPO", tipo},
                              {"flg_enviada", std::string("F")},
                              {"documento_xml", xml}};
    campos.insert(campos.end(), mais.begin(), mais.end());
    loja_->GravarLinha("nfe_sat_documento", {}, campos);
  }

  // The columns of the one row matching `onde`, as text.
  std::map<std::string, std::string> Linha(const std::string& onde) {
    std::map<std::string, std::string> linha;
    auto c = loja_->Consultar("select * from nfe_sat_documento where " + onde);
    if (c->Eof()) {
      ADD_FAILURE() << "nenhuma linha com " << onde;
      return linha;
    }
    for (const char* coluna :
         {"cod_vnd_nota", "FLG_TIPO", "flg_enviada", "documento_xml", "cod_resposta", "resposta",
          "data_resposta", "cod_sessao", "cod_versao_sat", "sat_serie", "sat_cfe", "nf_chave",
          "cfe_sat_bef", "cfe_sat_aft", "id"}) {
      linha[coluna] = c->ComoTexto(coluna);
    }
    c->Proximo();
    EXPECT_TRUE(c->Eof()) << "mais de uma linha com " << onde;
    return linha;
  }
  std::map<std::string, std::string> Linha(int cod) {
    return Linha("cod_vnd_nota = " + std::to_string(cod));
  }

  // The row of sale `cod`, checked to be authorised ('C', 6000) with the
  // device's CF-e number `cod` and a key other than the earlier sale's.
  std::map<std::string, std::string> VendaAutorizada(int cod, const std::string& anterior) {
    auto l = Linha(cod);
    EXPECT_EQ(l.at("flg_enviada"), "C");
    EXPECT_EQ(l.at("cod_resposta"), "6000");
    EXPECT_EQ(l.at("sat_cfe"), std::to_string(cod));
    EXPECT_NE(l.at("nf_chave"), anterior);
    return l;
  }

  // A cancellation row, checked to be authorised ('C', 7000) with the
  // device's CF-e number `cfe` and its own document, which cancels `chave`.
  static void CancelamentoAutorizado(const std::map<std::string, std::string>& l,
                                     const std::string& chave, int cfe) {
    EXPECT_EQ(l.at("flg_enviada"), "C");
    EXPECT_EQ(l.at("cod_resposta"), "7000");
    EXPECT_EQ(l.at("sat_cfe"), std::to_string(cfe));
    EXPECT_NE(l.at("nf_chave"), chave);
    DocumentoGuardado(l, "CFeCanc>");
    EXPECT_THAT(l.at("documento_xml"), HasSubstr("chCanc=\"CFe" + chave + "\""));
  }

  std::string Cfg(const std::string& coluna) {
    auto c = loja_->Consultar("select " + coluna + " as v from nfe_sat_cfg");
    return c->ComoTexto("v");
  }

  // The device's last CF-e number, from its own status.
  int UltimoCfeDoSat() {
    Servico().status().EnviarStatus(false);
    return Servico().estado().status.UltimoCupomSat;
  }

  // Sends one plain sale through the queue and returns its key.
  std::string VendaFeita(int cod) {
    Enfileira(cod, "V", Venda());
    Tick();
    const auto l = Linha(cod);
    EXPECT_EQ(l.at("flg_enviada"), "C");
    return l.at("nf_chave");
  }

  // The log's texts without their date-time prefix.
  std::vector<std::string> Log() const {
    std::vector<std::string> textos;
    for (const std::string& l : LinhasArquivo(log_->ArquivoDoDia())) {
      textos.push_back(l.size() >= 20 ? l.substr(20) : l);
    }
    return textos;
  }

  // A stored document: UTF-16 declaration, its key as Id, the given root.
  static void DocumentoGuardado(const std::map<std::string, std::string>& linha,
                                const std::string& raiz) {
    const std::string& xml = linha.at("documento_xml");
    EXPECT_THAT(xml, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-16\"?><" + raiz));
    EXPECT_THAT(xml, HasSubstr("Id=\"CFe" + linha.at("nf_chave") + "\""));
    EXPECT_EQ(linha.at("nf_chave").size(), 44u);
    EXPECT_EQ(linha.at("nf_chave").substr(31, 6),
              std::string(6 - linha.at("sat_cfe").size(), '0') + linha.at("sat_cfe"));
  }

  fs::path pasta_;
  std::string home_;
  RelogioManual relogio_{EncodeDateTime(2026, 12, 9, 14, 5, 31)};
  std::unique_ptr<LogServico> log_;
  std::unique_ptr<teste::EmuladorTeste> emulador_;
  std::unique_ptr<storage::BancoOdbc> loja_;
  std::unique_ptr<sat::TFiscSAT> nfSat_;
  asio::io_context io_;
  std::unique_ptr<TTarvoSat> servico_;
};

TEST_F(FilaTest, VendaAutorizadaComTodasAsColunas) {
  Inicia();
  Tick();  // no row: the due status query still runs and is published
  EXPECT_EQ(Cfg("sat_status"), "DESBLOQUEADO");
  EXPECT_EQ(Cfg("lan_status"), "CONECTADO");
  EXPECT_EQ(Cfg("sat_serie"), "900004019");
  EXPECT_EQ(Cfg("ultimo_cupom_sat"), "0");
  EXPECT_EQ(Cfg("ultimo_cupom_sefaz"), "-1");  // nothing waits for transmission
  EXPECT_EQ(Cfg("data_ultimo_status"), "09/12/2026 14:05:31");

  Enfileira(123, "V", Venda());
  Tick();
  const auto l = Linha(123);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("cod_resposta"), "6000");
  EXPECT_EQ(l.at("resposta"), "Emitido com sucesso + conteúdo notas.");
  EXPECT_EQ(l.at("data_resposta"), "09/12/2026 14:05:31");
  EXPECT_NE(l.at("cod_sessao"), "0");
  EXPECT_EQ(l.at("cod_versao_sat"), "300");
  EXPECT_EQ(l.at("sat_serie"), "900004019");
  EXPECT_EQ(l.at("sat_cfe"), "1");
  EXPECT_EQ(l.at("cfe_sat_bef"), "0");
  EXPECT_EQ(l.at("cfe_sat_aft"), "1");
  DocumentoGuardado(l, "CFe>");
  // Decoded from the device's UTF-8, the point of sale's placeholder
  // replaced by the note number.
  EXPECT_THAT(l.at("documento_xml"), HasSubstr("<infCpl>Cupom: 123 - José Ação</infCpl>"));
  EXPECT_THAT(Log(), Contains("Resposta V:123|Sessao:" + l.at("cod_sessao") +
                              "|Cfe:1|Chave:" + l.at("nf_chave")));

  // The document's file copy.
  bool arquivo = false;
  for (const auto& e : fs::recursive_directory_iterator(pasta_ / "raiz" / "#NFC_XML")) {
    arquivo = arquivo || e.path().filename() == "CFe-" + l.at("nf_chave") + ".xml";
  }
  EXPECT_TRUE(arquivo);
  EXPECT_FALSE(fs::exists(pasta_ / "raiz" / "TarvoSat.pendente.json"));
}

TEST_F(FilaTest, RecusaRejeitadaOuComErro) {
  struct Caso {
    std::string roteiro;
    std::string estado;
    std::string codigo;
    std::string mensagem;
  };
  const Caso casos[] = {
      {"refuse 06010 1225 \"Rejeição: CNPJ do emitente inválido\"", "R", "6010",
       "Rejeição: CNPJ do emitente inválido"},
      {"refuse 06010 1999 \"REJEICAO - DADOS INVALIDOS\"", "R", "6010",
       "REJEICAO - DADOS INVALIDOS"},
      {"refuse 06010 1999 \"rejeição de teste\"", "R", "6010", "rejeição de teste"},
      {"refuse 06006 0000 \"SAT bloqueado pelo contribuinte\"", "E", "6006",
       "SAT bloqueado pelo contribuinte"},
  };
  Inicia();
  int cod = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    Roteiro("EnviarDadosVenda " + c.roteiro + "\n# " + std::to_string(cod) + "\n");
    Enfileira(++cod, "V", Venda());
    Tick();
    const auto l = Linha(cod);
    EXPECT_EQ(l.at("flg_enviada"), c.estado);
    EXPECT_EQ(l.at("cod_resposta"), c.codigo);
    EXPECT_EQ(l.at("resposta"), c.mensagem);
    EXPECT_EQ(l.at("sat_cfe"), "");
    EXPECT_EQ(l.at("cfe_sat_bef"), "0");
  }
  EXPECT_EQ(UltimoCfeDoSat(), 0);
}

// A device that answers busy while it finishes the sale: the wait sees the
// new number and the row gets this sale's own document, not the previous.
TEST_F(FilaTest, OcupadoAteTerminarGuardaODocumentoDestaVenda) {
  Inicia();
  const std::string anterior = VendaFeita(1);
  Roteiro("EnviarDadosVenda busy-completes\nConsultarStatusOperacional busy 2 after 1\n");
  Enfileira(2, "V", Venda());
  Tick();
  EXPECT_TRUE(Servico().estado().AguardouProcessamento);
  EXPECT_EQ(relogio_.dormido_ms(), 3 * 2000);  // two busy status answers, then the number
  const auto l = VendaAutorizada(2, anterior);
  DocumentoGuardado(l, "CFe>");
  EXPECT_THAT(Log(), Contains("SatProcessamento.."));
  EXPECT_EQ(UltimoCfeDoSat(), 2);
}

TEST_F(FilaTest, RespostaPerdidaResolvidaPelaSessao) {
  Inicia();
  const std::string anterior = VendaFeita(1);
  int cod = 1;
  for (const char* falha : {"lost", "lost1999"}) {
    SCOPED_TRACE(falha);
    Roteiro(std::string("EnviarDadosVenda ") + falha + "\n");
    Enfileira(++cod, "V", Venda());
    Tick();
    DocumentoGuardado(VendaAutorizada(cod, anterior), "CFe>");
  }
  EXPECT_THAT(Log(), Contains("Transação confirmada!"));
  EXPECT_EQ(UltimoCfeDoSat(), 3);
}

// The answer was lost and its session cannot be found: the row fails, and
// queued again it is recognised as made (its cfe_sat_bef is the number
// before it) without a second coupon; with another row owning that number,
// it is sent again.
TEST_F(FilaTest, ReenfileiradaJaEmitidaNaoEmiteDeNovo) {
  Inicia();
  VendaFeita(1);
  Roteiro("EnviarDadosVenda lost\nConsultarNumeroSessao refuse 11003 0000 \"Sessão não existe\"\n");
  Enfileira(2, "V", Venda());
  Tick();
  auto l = Linha(2);
  EXPECT_EQ(l.at("flg_enviada"), "E");
  EXPECT_EQ(l.at("cod_resposta"), "11003");
  EXPECT_EQ(l.at("cfe_sat_bef"), "1");
  EXPECT_EQ(UltimoCfeDoSat(), 2);  // the device did issue it

  loja_->Executar("update nfe_sat_documento set flg_enviada = 'F' where cod_vnd_nota = 2");
  Tick();
  l = Linha(2);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("sat_cfe"), "2");
  DocumentoGuardado(l, "CFe>");
  EXPECT_THAT(Log(), Contains("Considerar como venda efetuada!"));
  EXPECT_EQ(UltimoCfeDoSat(), 2);

  // The same situation, but number 3 belongs to another row: sent again.
  // The script's text differs from the first one's: the emulator re-reads a
  // script only when its text or time changed, and a rewrite within the
  // file time's resolution (coarse under Wine) would keep the spent faults.
  Roteiro("# de novo\nEnviarDadosVenda lost\nConsultarNumeroSessao refuse 11003 0000 \"Sessão não existe\"\n");
  Enfileira(3, "V", Venda());
  Tick();
  EXPECT_EQ(Linha(3).at("flg_enviada"), "E");
  loja_->Executar("update nfe_sat_documento set sat_cfe = 3 where cod_vnd_nota = 1");
  loja_->Executar("update nfe_sat_documento set flg_enviada = 'F' where cod_vnd_nota = 3");
  Tick();
  l = Linha(3);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("sat_cfe"), "4");
  EXPECT_EQ(UltimoCfeDoSat(), 4);
}

TEST_F(FilaTest, PerdidaAntesDoSatFalhaEReenviadaEmiteUmaVez) {
  Inicia();
  Roteiro("EnviarDadosVenda lost-before\n");
  Enfileira(1, "V", Venda());
  Tick();
  EXPECT_EQ(Linha(1).at("flg_enviada"), "E");
  EXPECT_EQ(Linha(1).at("cod_resposta"), "11003");
  EXPECT_EQ(UltimoCfeDoSat(), 0);

  loja_->Executar("update nfe_sat_documento set flg_enviada = 'F' where cod_vnd_nota = 1");
  Tick();
  EXPECT_EQ(Linha(1).at("flg_enviada"), "C");
  EXPECT_EQ(Linha(1).at("sat_cfe"), "1");
  EXPECT_EQ(UltimoCfeDoSat(), 1);
}

// An authorised sale whose document arrived unreadable: the model still
// holds the previous coupon, so the sale's own is fetched from the device.
TEST_F(FilaTest, DocumentoIlegivelNuncaGuardaOAnterior) {
  Inicia();
  const std::string anterior = VendaFeita(1);
  Roteiro("EnviarDadosVenda corrupt-document\n");
  Enfileira(2, "V", Venda());
  Tick();
  const auto l = VendaAutorizada(2, anterior);
  DocumentoGuardado(l, "CFe>");
  EXPECT_THAT(l.at("documento_xml"), testing::Not(HasSubstr(anterior)));
}

// An unreadable document from a device that refuses the last fiscal session:
// the sale's own session is looked up. Should that be refused too, the row
// still ends 'C' with the answer's number and key and keeps the sale data
// sent. Never the previous coupon, which is the one still in the model.
TEST_F(FilaTest, DocumentoIlegivelBuscadoPelaSessaoDaVenda) {
  struct Caso {
    std::string roteiro;
    bool obtido;
  };
  const std::string ilegivel =
      "EnviarDadosVenda corrupt-document\n"
      "ConsultarUltimaSessaoFiscal refuse 11099 0000 \"Erro desconhecido\"\n";
  const Caso casos[] = {
      {ilegivel, true},
      {ilegivel + "ConsultarNumeroSessao refuse 11003 0000 \"Sessão não existe\"\n", false},
  };
  Inicia();
  std::string anterior = VendaFeita(1);
  std::vector<std::string> consultadas;
  nfSat_->OnConsultarNumeroSessao = [&](const std::string& sessao, std::string&) {
    consultadas.push_back(sessao);
  };
  int cod = 1;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.obtido ? "obtido pela sessão" : "não obtido");
    consultadas.clear();
    Roteiro(c.roteiro);
    Enfileira(++cod, "V", Venda());
    Tick();
    const auto l = VendaAutorizada(cod, anterior);
    EXPECT_EQ(consultadas, std::vector<std::string>{l.at("cod_sessao")});
    const std::string mantido = "XML autorizado não obtido do SAT (chave " + l.at("nf_chave") +
                                "): o documento enviado é mantido";
    if (c.obtido) {
      DocumentoGuardado(l, "CFe>");
      EXPECT_THAT(Log(), testing::Not(Contains(mantido)));
    } else {
      EXPECT_EQ(l.at("documento_xml"), Venda());
      EXPECT_THAT(Log(), Contains(mantido));
    }
    EXPECT_EQ(UltimoCfeDoSat(), cod);
    EXPECT_EQ(Servico().estado().status.ChaveUltimoCFe, l.at("nf_chave"));
    anterior = l.at("nf_chave");
  }
}

TEST_F(FilaTest, CancelamentoDaUltimaVenda) {
  Inicia();
  const std::string chave = VendaFeita(10);
  // Queued under its sale's number: the sale's row stays as it was.
  const auto venda = Linha(10);
  Enfileira(10, "X", PedidoCancelamento("CFe" + chave));
  Tick();
  EXPECT_EQ(Linha("cod_vnd_nota = 10 and FLG_TIPO = 'V'"), venda);
  CancelamentoAutorizado(Linha("cod_vnd_nota = 10 and FLG_TIPO = 'X'"), chave, 2);
  EXPECT_THAT(Log(), Contains("--------------Cancelamento------------ 10"));

  // Its answer lost: the session lookup finds the cancellation.
  const std::string chave2 = VendaFeita(20);
  Roteiro("CancelarUltimaVenda lost1999\n");
  Enfileira(21, "X", PedidoCancelamento("CFe" + chave2));
  Tick();
  CancelamentoAutorizado(Linha(21), chave2, 4);

  // Only the last sale can be cancelled.
  const std::string chave3 = VendaFeita(30);
  VendaFeita(31);
  Enfileira(32, "X", PedidoCancelamento("CFe" + chave3));
  Tick();
  const auto recusada = Linha(32);
  EXPECT_EQ(recusada.at("flg_enviada"), "E");
  EXPECT_EQ(recusada.at("cod_resposta"), "7002");
  EXPECT_THAT(recusada.at("resposta"), StartsWith("Cupom inválido"));
}

TEST_F(FilaTest, LinhasDeStatusEDeSessao) {
  Inicia();
  VendaFeita(1);
  const auto venda = Linha(1);
  Enfileira(2, "S", "");
  Tick();
  auto l = Linha(2);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("cod_resposta"), "10000");
  EXPECT_EQ(l.at("sat_serie"), "900004019");
  EXPECT_EQ(l.at("sat_cfe"), "");
  EXPECT_EQ(l.at("nf_chave"), "");
  EXPECT_EQ(l.at("documento_xml"), "");
  EXPECT_EQ(Cfg("ultimo_cupom_sat"), "1");

  // A session lookup row gets the looked-up sale.
  Enfileira(3, "C", "", {{"COD_SESSAO_CONSULTA", std::stoll(venda.at("cod_sessao"))}});
  Tick();
  l = Linha(3);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("cod_resposta"), "6000");
  EXPECT_EQ(l.at("nf_chave"), venda.at("nf_chave"));
  DocumentoGuardado(l, "CFe>");

  // ...or the looked-up cancellation.
  Enfileira(4, "X", PedidoCancelamento("CFe" + venda.at("nf_chave")));
  Tick();
  const auto cancelamento = Linha(4);
  Enfileira(5, "C", "", {{"COD_SESSAO_CONSULTA", std::stoll(cancelamento.at("cod_sessao"))}});
  Tick();
  l = Linha(5);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("cod_resposta"), "7000");
  EXPECT_EQ(l.at("nf_chave"), cancelamento.at("nf_chave"));
  DocumentoGuardado(l, "CFeCanc>");

  // An unknown session fails the row.
  Enfileira(6, "C", "", {{"COD_SESSAO_CONSULTA", int64_t{999999}}});
  Tick();
  EXPECT_EQ(Linha(6).at("flg_enviada"), "E");
  EXPECT_EQ(Linha(6).at("cod_resposta"), "11003");
}

TEST_F(FilaTest, SatDesligado) {
  Roteiro("ConsultarStatusOperacional lost always\n");
  Inicia();
  Tick();
  EXPECT_EQ(Cfg("sat_status"), "DESLIGADO");
  EXPECT_EQ(Cfg("lan_status"), "DESCONECTADO");
  Enfileira(1, "V", Venda());
  Tick();
  EXPECT_EQ(Linha(1).at("flg_enviada"), "E");
  EXPECT_EQ(Linha(1).at("cfe_sat_aft"), "");  // never sent
  Roteiro("");
  EXPECT_EQ(UltimoCfeDoSat(), 0);
}

TEST_F(FilaTest, UmaLinhaPorCiclo) {
  Inicia();
  Enfileira(1, "V", Venda());
  Enfileira(2, "V", Venda());
  Tick();
  EXPECT_EQ(Linha(1).at("flg_enviada"), "C");
  EXPECT_EQ(Linha(2).at("flg_enviada"), "F");
  Tick();
  EXPECT_EQ(Linha(2).at("flg_enviada"), "C");
  EXPECT_EQ(Linha(2).at("sat_cfe"), "2");
}

TEST_F(FilaTest, EntradasRuinsFalhamComMensagemEAFilaSegue) {
  struct Caso {
    std::string tipo;
    std::string xml;
    std::string estado;
    std::string mensagem;  // start of the resposta column
  };
  const Caso casos[] = {
      {"V", "", "E", "Documento XML da venda não informado"},
      {"V", "   ", "E", "Documento XML da venda não informado"},
      {"X", "", "E", "Documento XML do cancelamento não informado"},
      {"X", "isto não é XML", "E", ""},
      {"V", "isto não é XML", "R", "Rejeição"},
      {"Z", Venda(), "E", "Tipo de documento desconhecido: 'Z'"},
      {"", Venda(), "E", "Tipo de documento não informado (FLG_TIPO)"},
  };
  Inicia();
  int cod = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo + " / " + c.xml);
    Enfileira(++cod, c.tipo, c.xml);
    Tick();
    const auto l = Linha(cod);
    EXPECT_EQ(l.at("flg_enviada"), c.estado);
    EXPECT_FALSE(l.at("resposta").empty());
    EXPECT_THAT(l.at("resposta"), StartsWith(c.mensagem));
  }
  EXPECT_EQ(UltimoCfeDoSat(), 0);
  Enfileira(++cod, "V", Venda());
  Tick();
  EXPECT_EQ(Linha(cod).at("flg_enviada"), "C");
}

// The store database refuses the write-back after the device issued the
// sale: the outcome is journaled and written at a later tick, before any
// other row is taken.
TEST_F(FilaTest, BancoIndisponivelNaoPerdeOResultado) {
  Inicia();
  Tick();
  // The database goes away while the device works on the first sale.
  const fs::path banco = pasta_ / "loja.db";
  const fs::path fora = pasta_ / "loja.db.fora";
  bool derrubar = true;
  nfSat_->OnAguardandoRespostaChange = [&] {
    if (!nfSat_->AguardandoResposta() && derrubar &&
        nfSat_->RespostaComando().find("|06000|") != std::string::npos) {
      derrubar = false;
      Servico().Conexao().Fechar();
      fs::rename(banco, fora);
    }
  };
  Enfileira(1, "V", Venda());
  Enfileira(2, "V", Venda());
  Tick();
  const fs::path diario = pasta_ / "raiz" / "TarvoSat.pendente.json";
  EXPECT_TRUE(fs::exists(diario));
  Tick();  // still away: the tick ends at the failed reconnection, nothing else taken
  EXPECT_THAT(Log(), Contains(StartsWith("Erro ao abrir tabela...\r")));
  EXPECT_FALSE(fs::exists(banco));  // no empty database made in its place
  fs::rename(fora, banco);
  EXPECT_EQ(Linha(1).at("flg_enviada"), "P");
  EXPECT_EQ(Linha(2).at("flg_enviada"), "F");

  Tick();
  EXPECT_THAT(Log(), Contains("Gravando resultado pendente: V:1"));
  const auto l = Linha(1);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("sat_cfe"), "1");
  DocumentoGuardado(l, "CFe>");
  EXPECT_FALSE(fs::exists(diario));
  // Then the queue goes on.
  Tick();
  EXPECT_EQ(Linha(2).at("flg_enviada"), "C");
  EXPECT_EQ(Linha(2).at("sat_cfe"), "2");
}

// A write-back journaled by an earlier run (stopped before it landed) is
// finished at the first tick, before the next row.
TEST_F(FilaTest, DiarioDeUmaExecucaoAnteriorEConcluido) {
  Inicia();
  Enfileira(5, "V", Venda());
  loja_->Executar("update nfe_sat_documento set flg_enviada = 'P' where cod_vnd_nota = 5");
  Enfileira(6, "V", Venda());
  Resultado r;
  r.tipo = "V";
  r.cod_vnd_nota = "5";
  r.ok = true;
  r.estado = "C";
  r.codigo = 6000;
  r.mensagem = "Emitido com sucesso + conteúdo notas.";
  r.sessao = 4321;
  r.serie = 900004019;
  r.data = EncodeDateTime(2026, 12, 9, 14, 0, 0);
  r.com_documento = true;
  r.numero = 7;
  r.chave = "35261211222333000181599000040190000071234563";
  r.xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><CFe><infCFe Id=\"CFe" + r.chave +
          "\"/></CFe>";
  Diario(home_ + "raiz/TarvoSat.pendente.json").Grava(r);

  Tick();
  const auto l = Linha(5);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("sat_cfe"), "7");
  EXPECT_EQ(l.at("cod_sessao"), "4321");
  EXPECT_EQ(l.at("data_resposta"), "09/12/2026 14:00:00");
  EXPECT_EQ(l.at("documento_xml"), r.xml);
  EXPECT_EQ(Linha(6).at("flg_enviada"), "C");
  EXPECT_FALSE(fs::exists(pasta_ / "raiz" / "TarvoSat.pendente.json"));
}

// A row left in flight by an earlier run (its command journaled, then the
// process gone): resolved at the first tick from the device's numbering.
TEST_F(FilaTest, LinhaInterrompidaResolvidaPelaNumeracao) {
  const std::string diario = home_ + "raiz/TarvoSat.pendente.json";
  Inicia();
  const auto em_p = [&](int cod, const std::string& tipo, const std::string& xml) {
    Enfileira(cod, tipo, xml);
    loja_->Executar("update nfe_sat_documento set flg_enviada = 'P' where cod_vnd_nota = " +
                    std::to_string(cod));
  };
  const auto nova_execucao = [&] {
    servico_.reset();
    nfSat_.reset();
    Inicia();
    Tick();
  };

  // Issued: the device's last number moved by one; the document is fetched.
  em_p(5, "V", Venda());
  nfSat_->EnviarDadosVenda(Venda());
  const std::string chave = nfSat_->CFe().infCFe.ID;
  Diario(diario).Grava(EmVoo{"V", "5", "", 5, nfSat_->numeroSessao(), 0});
  nova_execucao();
  auto l = Linha(5);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("sat_cfe"), "1");
  EXPECT_EQ(l.at("nf_chave"), chave);
  DocumentoGuardado(l, "CFe>");
  EXPECT_THAT(Log(), Contains("Linha interrompida V:5: o SAT emitiu o documento"));
  EXPECT_FALSE(fs::exists(diario));

  // Not issued: the number did not move; the point of sale may queue it again.
  em_p(6, "V", Venda());
  Diario(diario).Grava(EmVoo{"V", "6", "", 6, 4242, 1});
  nova_execucao();
  l = Linha(6);
  EXPECT_EQ(l.at("flg_enviada"), "E");
  EXPECT_EQ(l.at("resposta"), "Processamento interrompido: cupom não emitido");
  EXPECT_EQ(l.at("cod_sessao"), "4242");

  // A cancellation issued while the service was away.
  em_p(7, "X", PedidoCancelamento("CFe" + chave));
  nfSat_->CancelarUltimaVenda("CFe" + chave, PedidoCancelamento("CFe" + chave));
  Diario(diario).Grava(EmVoo{"X", "7", "", 0, nfSat_->numeroSessao(), 1});
  nova_execucao();
  l = Linha(7);
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("sat_cfe"), "2");
  DocumentoGuardado(l, "CFeCanc>");

  // Cannot be told (the number moved by more than one): stays 'P'.
  em_p(8, "V", Venda());
  Diario(diario).Grava(EmVoo{"V", "8", "", 8, 4343, 0});
  nova_execucao();
  EXPECT_EQ(Linha(8).at("flg_enviada"), "P");
  EXPECT_THAT(Log(), Contains("Linha interrompida V:8 fica em 'P': o último CF-e do SAT é 2, "
                              "antes do envio era 0"));
  EXPECT_FALSE(fs::exists(diario));
  EXPECT_EQ(UltimoCfeDoSat(), 2);
}

// Rows the journal names from before their claim, the process gone before
// any command that could issue a document: failed at the next start, so the
// point of sale can queue them again; a row whose claim never landed is
// simply taken as queued.
TEST_F(FilaTest, LinhaReservadaSemComandoDeEmissao) {
  const std::string diario = home_ + "raiz/TarvoSat.pendente.json";
  Inicia();
  const auto nova_execucao = [&] {
    servico_.reset();
    nfSat_.reset();
    Inicia();
    Tick();
  };
  for (const char* tipo : {"V", "S"}) {
    SCOPED_TRACE(tipo);
    const int cod = tipo[0] == 'V' ? 9 : 10;
    Enfileira(cod, tipo, Venda());
    loja_->Executar("update nfe_sat_documento set flg_enviada = 'P' where cod_vnd_nota = " +
                    std::to_string(cod));
    Diario(diario).Grava(EmVoo{tipo, std::to_string(cod), "", 0, 0, -1, false});
    nova_execucao();
    const auto l = Linha(cod);
    EXPECT_EQ(l.at("flg_enviada"), "E");
    EXPECT_EQ(l.at("resposta"), "Processamento interrompido: cupom não emitido");
    EXPECT_THAT(Log(), Contains(std::string("Linha interrompida ") + tipo + ":" +
                                std::to_string(cod) +
                                ": nenhum comando de emissão enviado ao SAT"));
    EXPECT_FALSE(fs::exists(diario));
  }
  EXPECT_EQ(UltimoCfeDoSat(), 0);

  Enfileira(11, "V", Venda());
  Diario(diario).Grava(EmVoo{"V", "11", "", 0, 0, -1, false});
  nova_execucao();
  EXPECT_EQ(Linha(11).at("flg_enviada"), "C");
  EXPECT_THAT(Log(), Contains("Linha interrompida V:11 fica em 'P': a linha não está mais em 'P'"));
  EXPECT_EQ(UltimoCfeDoSat(), 1);
}

// A sale of the mobile point of sale: a card in three instalments and cash.
std::string VendaMovel() {
  VendaAmostra v;
  v.pagamentos = {"<MP><cMP>03</cMP><vMP>5.00</vMP></MP>", "<MP><cMP>01</cMP><vMP>5.00</vMP></MP>"};
  std::string xml = v.Xml();
  xml.insert(xml.rfind("</infCFe>"), "<infAdic><infCpl>Delivery: 14</infCpl></infAdic>");
  return xml;
}
const char kRegistroMovel[] =
    R"({"nota":{"cod_cli":12},"itens":[{"cod_prod":1}],"pagto":[{"forma":"03","valor":5,)"
    R"("tef":1,"band":"D'Or","nsu":"123","autoriza":"456","parcelas":"3","numcartao":"****1234",)"
    R"("tipocartao":"2","codrede":"005","cnpj":"01425787000104"},{"forma":"01","valor":5}]})";

// The row gets its note number from the series, the store's sale tables and
// the half-year's archive get the sale; its cancellation archives the
// cancellation and flags the sale.
TEST_F(FilaTest, VendaMovelComMovimentoArquivoECancelamento) {
  fs::create_directories(pasta_ / "raiz");  // as installed: the archive folder goes below it
  Inicia();
  Enfileira(0, "V", VendaMovel(),
            {{"id", std::string("AND-1")}, {"seq_cxa", int64_t{3}},
             {"json_config", std::string(kRegistroMovel)}, {"cod_fun", int64_t{7}},
             {"cod_cli", int64_t{99}}});
  Tick();
  const auto l = Linha("id = 'AND-1'");
  EXPECT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("cod_vnd_nota"), "3000001");
  DocumentoGuardado(l, "CFe>");
  EXPECT_THAT(l.at("documento_xml"), HasSubstr("Cupom: 3000001"));

  auto nota = loja_->Consultar("select * from vnd_nota where cod_vnd_nota = 3000001");
  ASSERT_FALSE(nota->Eof());
  EXPECT_EQ(nota->ComoInteiro("cod_func"), 7);
  EXPECT_EQ(nota->ComoInteiro("cod_cli"), 12);  // from the sale record, not the row
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_total"), 10);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_cartao"), 5);
  EXPECT_DOUBLE_EQ(nota->ComoDouble("vlr_dinheiro"), 5);
  EXPECT_EQ(nota->ComoTexto("nf_chave"), l.at("nf_chave"));
  EXPECT_EQ(nota->ComoInteiro("nf_numero"), 1);
  EXPECT_EQ(nota->ComoTexto("chk_cupom_excluido"), "F");
  auto itens = loja_->Consultar("select count(*) as n from vnd_item where cod_vnd_nota = 3000001");
  EXPECT_EQ(itens->ComoInteiro("n"), 1);
  auto formas = loja_->Consultar(
      "select count(*) as n, sum(vlr_total) as t from vnd_nota_forma_pag "
      "where cod_vnd_nota = 3000001");
  EXPECT_EQ(formas->ComoInteiro("n"), 2);
  EXPECT_DOUBLE_EQ(formas->ComoDouble("t"), 10);
  auto tef = loja_->Consultar("select * from Cad_TEF where COD_VND_NOTA = 3000001");
  ASSERT_FALSE(tef->Eof());
  EXPECT_EQ(tef->ComoTexto("REDE_CARTAO"), "D'Or");
  EXPECT_EQ(tef->ComoTexto("PARCELAS"), "3");
  EXPECT_DOUBLE_EQ(tef->ComoDouble("VLR_VALOR"), 5);

  // The clock stands in December: the second half's archive.
  const fs::path arquivo = pasta_ / "raiz" / "BancoDados" / "BancoXML_2026_07.db";
  ASSERT_TRUE(fs::exists(arquivo));
  loja_->Executar("ATTACH DATABASE '" + arquivo.generic_string() + "' AS arquivo");
  auto doc = loja_->Consultar("select * from arquivo.nfe_documento where cod_vnd_nota = 3000001");
  ASSERT_FALSE(doc->Eof());
  EXPECT_EQ(doc->ComoTexto("nf_chave"), l.at("nf_chave"));
  EXPECT_EQ(doc->ComoTexto("flg_enviada"), "C");
  EXPECT_EQ(doc->ComoTexto("documento_xml"), l.at("documento_xml"));

  Enfileira(3000001, "X", PedidoCancelamento("CFe" + l.at("nf_chave")),
            {{"id", std::string("AND-1X")}, {"cod_fun", int64_t{8}}});
  Tick();
  const auto canc = Linha("id = 'AND-1X'");
  EXPECT_EQ(canc.at("flg_enviada"), "C");
  EXPECT_EQ(canc.at("cod_vnd_nota"), "3000001");
  auto cancelada = loja_->Consultar("select * from arquivo.nfe_cancelada where cod_vnd_nota = 3000001");
  ASSERT_FALSE(cancelada->Eof());
  EXPECT_EQ(cancelada->ComoTexto("protocolo_canc"), "TW" + canc.at("nf_chave").substr(31));
  EXPECT_EQ(cancelada->ComoTexto("nf_chave"), canc.at("nf_chave"));
  nota = loja_->Consultar("select * from vnd_nota where cod_vnd_nota = 3000001");
  EXPECT_EQ(nota->ComoTexto("chk_cupom_excluido"), "T");
  EXPECT_EQ(nota->ComoInteiro("cod_func_cancel"), 8);
  EXPECT_EQ(Linha("id = 'AND-1'").at("flg_enviada"), "C");
}

// A mobile sale whose sale record cannot be read: the sale and its movement
// still go through, without a customer (neither the record's nor the row's),
// and the card row comes from the queue row's own columns.
TEST_F(FilaTest, VendaMovelComRegistroIlegivel) {
  struct Caso {
    std::string registro;
    std::string erro;
  };
  const Caso casos[] = {
      {R"({"nota":{"cod_cli":12},"pagto":[)", "The input value is not a valid Object"},
      {R"({"nota":{"cod_cli":12},"pagto":[{"forma":"03","valor":"cinco","tef":1,"band":"D'Or"}]})",
       R"(Invalid value for field valor in JSON "cinco")"},
  };
  fs::create_directories(pasta_ / "raiz");
  Inicia();
  int nota = 3000000;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.registro);
    const std::string id = "AND-" + std::to_string(++nota);
    Enfileira(0, "V", VendaMovel(),
              {{"id", id}, {"seq_cxa", int64_t{3}}, {"json_config", c.registro},
               {"cod_fun", int64_t{7}}, {"cod_cli", int64_t{99}}, {"tipo_cartao", int64_t{1}},
               {"bandeira", std::string("Elo")}, {"cod_rede", std::string("077")},
               {"flg_dc", std::string("D")}, {"nsu", std::string("987")},
               {"autorizacao", std::string("654")}, {"parcelas", std::string("1")},
               {"num_cartao", std::string("****9876")}});
    Tick();
    const auto l = Linha("id = '" + id + "'");
    EXPECT_EQ(l.at("flg_enviada"), "C");
    EXPECT_EQ(l.at("cod_vnd_nota"), std::to_string(nota));
    EXPECT_THAT(Log(), Contains(c.erro));

    const std::string onde = " where cod_vnd_nota = " + std::to_string(nota);
    auto venda = loja_->Consultar("select * from vnd_nota" + onde);
    ASSERT_FALSE(venda->Eof());
    EXPECT_EQ(venda->ComoInteiro("cod_cli"), 0);
    EXPECT_EQ(venda->ComoInteiro("cod_func"), 7);
    auto tef = loja_->Consultar("select * from Cad_TEF" + onde);
    ASSERT_FALSE(tef->Eof());
    EXPECT_EQ(tef->ComoInteiro("TIPO_CARTAO"), 1);
    EXPECT_EQ(tef->ComoTexto("REDE_CARTAO"), "Elo");
    EXPECT_EQ(tef->ComoTexto("COD_REDE"), "077");
    EXPECT_EQ(tef->ComoTexto("FLG_DC"), "D");
    EXPECT_EQ(tef->ComoTexto("NSU"), "987");
    EXPECT_EQ(tef->ComoTexto("AUTORIZACAO"), "654");
    EXPECT_EQ(tef->ComoTexto("NUM_CARTAO"), "****9876");
    EXPECT_DOUBLE_EQ(tef->ComoDouble("VLR_VALOR"), 10);  // the CF-e total, not the card's share
    tef->Proximo();
    EXPECT_TRUE(tef->Eof());
  }
}

// Apostrophes and commas go, as the movement's texts are written.
std::string SemApostrofosNemVirgulas(std::string texto) {
  std::erase_if(texto, [](char c) { return c == '\'' || c == ','; });
  return texto;
}

// Texts a point of sale or a device may hand over: quotes, SQL, commas,
// control characters, very long and non-Latin texts, in the queue row, the
// sale record's card columns and the names of the CF-e. Every statement
// stays one statement: each value lands whole in its own column and row,
// cleaned only where the movement cleans (apostrophes and commas of its
// texts, control characters of the card brand); characters outside the
// code page reach the device as "?".
TEST_F(FilaTest, TextosHostisGuardadosEmSuasColunas) {
  fs::create_directories(pasta_ / "raiz");
  Inicia();
  const std::string id = "AND-'; DELETE FROM nfe_sat_documento; --";
  const std::string longo(4000, 'L');
  VendaAmostra v;
  v.dest = "<CPF>11144477735</CPF><xNome>Zé d'Ávila, \"Ωμ\"; DROP TABLE id_cupom; --</xNome>";
  v.pagamentos = {"<MP><cMP>03</cMP><vMP>5.00</vMP></MP>", "<MP><cMP>01</cMP><vMP>5.00</vMP></MP>"};
  std::string xml = v.Xml();
  xml.replace(xml.find("PRODUTO 1 &amp; CIA"), 19,
              "Café O'Brien, 'ltda'; DELETE FROM vnd_item; --\t日本 &lt;&amp;&gt;");
  xml.insert(xml.rfind("</infCFe>"), "<infAdic><infCpl>Delivery: 14 " + longo + "</infCpl></infAdic>");
  const std::string registro =
      R"({"nota":{"cod_cli":12},"itens":[{"cod_prod":1}],"pagto":[{"forma":"03","valor":5,)"
      R"("tef":1,"band":"x'); DELETE FROM vnd_nota; --\u0001","nsu":"1,2,3",)"
      R"("autoriza":"a\"b\\c'\u0000d","parcelas":"3","numcartao":"日本語'--",)"
      R"("tipocartao":"2","codrede":"' OR '1'='1","cnpj":"01425787000104"}]})";
  Enfileira(0, "V", xml,
            {{"id", id}, {"seq_cxa", int64_t{3}}, {"json_config", registro},
             {"cod_fun", int64_t{7}}});
  Enfileira(0, "V", VendaMovel(),
            {{"id", std::string("AND-2")}, {"seq_cxa", int64_t{3}},
             {"json_config", std::string(kRegistroMovel)}});
  Tick();
  auto l = Linha("id = " + storage::AspasSQL(id));
  ASSERT_EQ(l.at("flg_enviada"), "C");
  EXPECT_EQ(l.at("cod_vnd_nota"), "3000001");
  std::string documento = nfSat_->CFe().XMLOriginal();
  documento.replace(documento.find("UTF-8"), 5, "UTF-16");
  EXPECT_EQ(l.at("documento_xml"), documento);
  EXPECT_THAT(documento, HasSubstr("Cupom: 3000001 " + longo + "<"));
  Tick();
  EXPECT_EQ(Linha("id = 'AND-2'").at("flg_enviada"), "C");

  // A sale record without payments: the card comes from the queue row's own
  // columns.
  Enfileira(0, "V", VendaMovel(),
            {{"id", std::string("AND-3")}, {"seq_cxa", int64_t{3}},
             {"json_config", std::string(R"({"nota":{"cod_cli":1},"itens":[{"cod_prod":1}]})")},
             {"tipo_cartao", int64_t{2}}, {"bandeira", std::string("Elo', 'x'); --\x02")},
             {"cod_rede", std::string("1,2")}, {"flg_dc", std::string("C")},
             {"nsu", std::string("'; DROP TABLE Cad_TEF; --")},
             {"autorizacao", std::string("\"quoted\"")}, {"parcelas", std::string("2")},
             {"rede_adquirente", std::string("Ωμέγα")}, {"cnpj_adquirente", std::string("0'1")},
             {"num_cartao", std::string(200, '9')}});
  Tick();
  EXPECT_EQ(Linha("id = 'AND-3'").at("flg_enviada"), "C");

  // A refusal whose message holds the same kind of text.
  Roteiro("EnviarDadosVenda refuse 06010 1999 \"Rejeição: O'Brien, x'); DELETE FROM nfe_sat_documento; --\"");
  Enfileira(3, "V", Venda());
  Tick();
  EXPECT_EQ(Linha(3).at("flg_enviada"), "R");
  EXPECT_EQ(Linha(3).at("resposta"), "Rejeição: O'Brien, x'); DELETE FROM nfe_sat_documento; --");

  auto n = loja_->Consultar("select count(*) as n from nfe_sat_documento");
  EXPECT_EQ(n->ComoInteiro("n"), 4);
  n = loja_->Consultar("select count(*) as n from vnd_nota");
  EXPECT_EQ(n->ComoInteiro("n"), 3);
  auto item = loja_->Consultar("select * from vnd_item where cod_vnd_nota = 3000001");
  ASSERT_FALSE(item->Eof());
  EXPECT_EQ(item->ComoTexto("descprod"),
            SemApostrofosNemVirgulas("Café O'Brien, 'ltda'; DELETE FROM vnd_item; --\t?? <&>"));
  auto cliente = loja_->Consultar("select * from id_cupom where cupom = 3000001");
  ASSERT_FALSE(cliente->Eof());
  EXPECT_EQ(cliente->ComoTexto("documento"), "11144477735");
  EXPECT_EQ(cliente->ComoTexto("nome"),
            SemApostrofosNemVirgulas("Zé d'Ávila, \"??\"; DROP TABLE id_cupom; --"));
  auto tef = loja_->Consultar("select * from Cad_TEF where COD_VND_NOTA = 3000001");
  ASSERT_FALSE(tef->Eof());
  EXPECT_EQ(tef->ComoTexto("REDE_CARTAO"), "x'); DELETE FROM vnd_nota; --");
  EXPECT_EQ(tef->ComoTexto("NSU"), "1,2,3");
  EXPECT_EQ(tef->ComoTexto("AUTORIZACAO"), "a\"b\\c'd");
  EXPECT_EQ(tef->ComoTexto("NUM_CARTAO"), "日本語'--");
  EXPECT_EQ(tef->ComoTexto("COD_REDE"), "' OR '1'='1");
  EXPECT_EQ(tef->ComoTexto("PARCELAS"), "3");
  tef = loja_->Consultar("select * from Cad_TEF where COD_VND_NOTA = 3000002");
  ASSERT_FALSE(tef->Eof());
  EXPECT_EQ(tef->ComoTexto("REDE_CARTAO"), "D'Or");
  tef = loja_->Consultar("select * from Cad_TEF where COD_VND_NOTA = 3000003");
  ASSERT_FALSE(tef->Eof());
  EXPECT_EQ(tef->ComoTexto("REDE_CARTAO"), "Elo', 'x'); --");
  EXPECT_EQ(tef->ComoTexto("COD_REDE"), "1,2");
  EXPECT_EQ(tef->ComoTexto("NSU"), "'; DROP TABLE Cad_TEF; --");
  EXPECT_EQ(tef->ComoTexto("AUTORIZACAO"), "\"quoted\"");
  EXPECT_EQ(tef->ComoTexto("REDE_ADQUIRENTE"), "Ωμέγα");
  EXPECT_EQ(tef->ComoTexto("CNPJ"), "0'1");
  EXPECT_EQ(tef->ComoTexto("NUM_CARTAO"), std::string(200, '9'));
  EXPECT_EQ(tef->ComoInteiro("TIPO_CARTAO"), 2);
}

// A mobile sale whose write-back landed but whose sale tables did not (a
// stop halfway rolls them back; the database held by another program): the
// journal has them written at the next start, once, and only when the
// database takes them.
TEST_F(FilaTest, MovimentoMovelConcluidoPeloDiario) {
  const std::string diario = home_ + "raiz/TarvoSat.pendente.json";
  fs::create_directories(pasta_ / "raiz");
  Inicia();
  Enfileira(0, "V", VendaMovel(),
            {{"id", std::string("AND-1")}, {"seq_cxa", int64_t{3}},
             {"json_config", std::string(kRegistroMovel)}, {"cod_fun", int64_t{7}}});
  Tick();
  const auto l = Linha("id = 'AND-1'");
  ASSERT_EQ(l.at("flg_enviada"), "C");
  const auto contagens = [&] {
    std::vector<int64_t> n;
    for (const char* tabela : {"vnd_nota", "vnd_item", "vnd_nota_forma_pag", "Cad_TEF"}) {
      n.push_back(loja_->Consultar(std::string("select count(*) as n from ") + tabela +
                                   " where cod_vnd_nota = 3000001")->ComoInteiro("n"));
    }
    return n;
  };
  const std::vector<int64_t> completo = {1, 1, 2, 1};
  ASSERT_EQ(contagens(), completo);
  for (const char* tabela : {"vnd_nota", "vnd_item", "vnd_nota_forma_pag", "Cad_TEF"}) {
    loja_->Executar(std::string("delete from ") + tabela + " where cod_vnd_nota = 3000001");
  }
  Resultado r;
  r.tipo = "V";
  r.cod_vnd_nota = "0";
  r.id = "AND-1";
  r.ok = true;
  r.estado = "C";
  r.com_documento = true;
  r.numero = std::stoi(l.at("sat_cfe"));
  r.chave = l.at("nf_chave");
  r.xml = l.at("documento_xml");
  r.nota = 3000001;
  r.seq_cxa = 3;
  r.cod_fun = 7;
  r.json_config = kRegistroMovel;
  r.gravado = true;
  const auto nova_execucao = [&] {
    servico_.reset();
    nfSat_.reset();
    Inicia();
    Tick();
  };

  // The database held by another program: the transaction is refused, the
  // journal stays and no other row is taken.
  Diario(diario).Grava(r);
  Enfileira(2, "V", Venda());
  loja_->Executar("BEGIN IMMEDIATE TRANSACTION");
  nova_execucao();
  loja_->Executar("ROLLBACK TRANSACTION");
  EXPECT_THAT(Log(), Contains("Movimento não gravado; nova tentativa no próximo ciclo"));
  EXPECT_TRUE(fs::exists(diario));
  EXPECT_EQ(contagens(), (std::vector<int64_t>{0, 0, 0, 0}));
  EXPECT_EQ(Linha(2).at("flg_enviada"), "F");
  Tick();
  EXPECT_EQ(contagens(), completo);
  EXPECT_FALSE(fs::exists(diario));
  EXPECT_EQ(Linha("id = 'AND-1'").at("flg_enviada"), "C");
  Tick();
  EXPECT_EQ(Linha(2).at("flg_enviada"), "C");

  // Stopped after the tables were committed, before the journal was emptied:
  // they are not written twice.
  Diario(diario).Grava(r);
  nova_execucao();
  EXPECT_THAT(Log(), Contains("Movimento 3000001 já gravado"));
  EXPECT_EQ(contagens(), completo);
  EXPECT_FALSE(fs::exists(diario));
}

// A cancellation the device answers busy while it finishes it is waited for
// like a sale and written back with the cancellation document.
TEST_F(FilaTest, CancelamentoOcupadoQueTermina) {
  Inicia();
  const std::string chave = VendaFeita(1);
  Roteiro("CancelarUltimaVenda busy-completes\n");
  Enfileira(1, "X", PedidoCancelamento("CFe" + chave));
  Tick();
  CancelamentoAutorizado(Linha("cod_vnd_nota = 1 and FLG_TIPO = 'X'"), chave, 2);
  EXPECT_EQ(UltimoCfeDoSat(), 2);
}

// A device busy for the whole wait, having run nothing: after the thirty
// status rounds the row fails with the last status answer's code, nothing
// issued, and queued again it is issued once.
TEST_F(FilaTest, EsperaDoSatOcupadoEsgotada) {
  struct Caso {
    std::string tipo;
    std::string comando;
    std::string codigo_final;
  };
  const Caso casos[] = {{"V", "EnviarDadosVenda", "6000"}, {"X", "CancelarUltimaVenda", "7000"}};
  Inicia();
  int cod = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.comando);
    cod += 10;
    const std::string chave = VendaFeita(cod);
    const int antes = UltimoCfeDoSat();
    Roteiro(c.comando + " busy 1\n# " + std::to_string(cod) + "\n");
    Enfileira(cod + 1, c.tipo, c.tipo == "V" ? Venda() : PedidoCancelamento("CFe" + chave));
    const int64_t dormido = relogio_.dormido_ms();
    Tick();
    EXPECT_EQ(relogio_.dormido_ms() - dormido, 30 * 2000);
    auto l = Linha(cod + 1);
    EXPECT_EQ(l.at("flg_enviada"), "E");
    EXPECT_EQ(l.at("cod_resposta"), "10000");
    EXPECT_EQ(l.at("sat_cfe"), "");
    EXPECT_EQ(UltimoCfeDoSat(), antes);

    loja_->Executar("update nfe_sat_documento set flg_enviada = 'F' where cod_vnd_nota = " +
                    std::to_string(cod + 1));
    Tick();
    l = Linha(cod + 1);
    EXPECT_EQ(l.at("flg_enviada"), "C");
    EXPECT_EQ(l.at("cod_resposta"), c.codigo_final);
    EXPECT_EQ(l.at("sat_cfe"), std::to_string(antes + 1));
    EXPECT_EQ(UltimoCfeDoSat(), antes + 1);
  }
}

// A cancellation authorised with an unreadable document: the model holds
// the request, so the cancellation's own document is fetched from the device.
TEST_F(FilaTest, CancelamentoComDocumentoIlegivel) {
  Inicia();
  const std::string chave = VendaFeita(1);
  Roteiro("CancelarUltimaVenda corrupt-document\n");
  Enfileira(2, "X", PedidoCancelamento("CFe" + chave));
  Tick();
  CancelamentoAutorizado(Linha(2), chave, 2);
  EXPECT_EQ(UltimoCfeDoSat(), 2);
}

// Note numbers of a series whose notes the sale tables file under another
// nf_serie: the first free of the 101 candidates, then past them, never a
// number already taken.
TEST_F(FilaTest, ProximaNotaNuncaDevolveNumeroOcupado) {
  EXPECT_EQ(ProximaNota(*loja_, 3), 3000001);
  EXPECT_EQ(ProximaNota(*loja_, 0), 1);
  for (int n = 1; n <= 101; ++n) {
    loja_->Executar("insert into vnd_nota (cod_loja, cod_vnd_nota, nf_serie) values (1, " +
                    std::to_string(3000000 + n) + ", 1)");
  }
  EXPECT_EQ(ProximaNota(*loja_, 3), 3000102);
  loja_->Executar("insert into vnd_nota (cod_loja, cod_vnd_nota, nf_serie) values (1, 3000102, 1)");
  EXPECT_EQ(ProximaNota(*loja_, 3), 3000103);
  loja_->Executar("insert into vnd_nota (cod_loja, cod_vnd_nota, nf_serie) values (1, 3000500, 3)");
  EXPECT_EQ(ProximaNota(*loja_, 3), 3000501);
}

// Two mobile sales queued before they have their number: each is claimed
// alone, sent once, and gets a number of its own.
TEST_F(FilaTest, DuasVendasMoveisComOMesmoNumeroProvisorio) {
  Inicia();
  for (const char* id : {"AND-A", "AND-B"}) {
    Enfileira(0, "V", VendaMovel(),
              {{"id", std::string(id)}, {"seq_cxa", int64_t{3}},
               {"json_config", std::string(kRegistroMovel)}});
  }
  Tick();
  EXPECT_EQ(Linha("id = 'AND-A'").at("flg_enviada"), "C");
  EXPECT_EQ(Linha("id = 'AND-B'").at("flg_enviada"), "F");
  Tick();
  const auto a = Linha("id = 'AND-A'");
  const auto b = Linha("id = 'AND-B'");
  EXPECT_EQ(a.at("cod_vnd_nota"), "3000001");
  EXPECT_EQ(b.at("cod_vnd_nota"), "3000002");
  EXPECT_EQ(b.at("flg_enviada"), "C");
  EXPECT_EQ(a.at("sat_cfe"), "1");
  EXPECT_EQ(b.at("sat_cfe"), "2");
  EXPECT_EQ(UltimoCfeDoSat(), 2);
}

// The archive folder cannot be made: the check is logged, the queue goes
// on, and the check is tried again (not at every tick).
TEST_F(FilaTest, ArquivoImpossivelNaoParaAFila) {
  GravaArquivo(home_ + "raiz", "um arquivo no lugar da pasta");
  Inicia();
  Tick();
  Enfileira(1, "V", Venda());
  Tick();
  EXPECT_EQ(Linha(1).at("flg_enviada"), "C");
  auto criacoes = [&] {
    const auto log = Log();
    return std::count(log.begin(), log.end(), "Criando BancoXml BancoXML_2026_07");
  };
  auto erros = [&] {
    const auto log = Log();
    return std::count_if(log.begin(), log.end(), [](const std::string& linha) {
      return linha.starts_with("Erro ao criar banco de dados\r");
    });
  };
  EXPECT_EQ(criacoes(), 1);
  EXPECT_EQ(erros(), 1);
  relogio_.Avancar(61 * 1000);
  Tick();
  EXPECT_EQ(criacoes(), 2);
  EXPECT_EQ(erros(), 2);
}

}  // namespace
}  // namespace tarvo::service
