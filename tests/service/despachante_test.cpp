// The statements the queue sends, as exact texts, over the recording
// database; the device is the SAT emulator with a fixed clock. Also the
// status flow's copy of the device's figures and the small pure helpers.
#include "service/despachante.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "apoio.h"
#include "emulator/amostras.h"
#include "service/tarvo_sat.h"

namespace tarvo::service {
namespace {

using storage::BancoFake;
using storage::Valor;
using teste::BancoEncaminhado;
using teste::EmuladorTeste;
using teste::PastaTemporaria;
using testing::Contains;

// Each test gets a fresh temporary home holding TarvoSat.ini, which names the emulator library and
// a relative Raiz. It also gets an emulator and a manual clock set to the same instant, and one
// recording database shared by every connection the service opens.
class DespachanteTest : public testing::Test {
 protected:
  DespachanteTest() {
    // Preloads the two reads the service makes at start: the nfe_sat_cfg row for cash desk 1 with
    // empty keys, and the store row. Both are matched by substring.
    banco_.Responde("from nfe_sat_cfg",
                    {"Numero_Caixa", "codigo_ativacao", "assinatura_ac", "Chave_Acesso_Validador",
                     "Chave_Requisicao"},
                    {{int64_t{1}, std::string("12345678"), std::string("SGR"), std::string(),
                      std::string()}});
    banco_.Responde("from loja", {"cnpj", "uf", "ie", "cod_uf"},
                    {{std::string("11222333000181"), std::string("SP"),
                      std::string("111111111111"), std::string("35")}});
    GravaArquivo(home_.str() + "TarvoSat.ini",
                 std::string("[SAT]\nNomeDll=") + TARVO_SATEMU + "\n[PASTAS]\nRaiz=raiz\n");
  }

  // The service is built lazily, so a test can add answers or a script first. The first call
  // starts it, fires the start timer and one SAT tick, then clears the recorded commands so each
  // test sees only its own statements.
  TTarvoSat& Servico() {
    if (!servico_) {
      servico_ = std::make_unique<TTarvoSat>(
          io_, relogio_, log_, nfSat_,
          [this](const Configuracao&) { return std::make_unique<BancoEncaminhado>(banco_); },
          home_.str());
      servico_->ServiceStart();
      servico_->tmIniciaTimer();
      servico_->tmSatTimer();  // the due status query
      banco_.LimpaComandos();
    }
    return *servico_;
  }

  // The queue answers this one row.
  void Fila(const std::vector<std::string>& colunas, const std::vector<Valor>& linha) {
    // The answer is keyed by the substring of the queue poll, so each later poll gets this same
    // row until the answer is replaced.
    banco_.Responde("where flg_enviada = 'F'", colunas, {linha});
  }

  bool Enviou(const std::string& sql) const {
    const auto& c = banco_.comandos();
    // Matches the whole recorded text exactly, not a substring.
    return std::find(c.begin(), c.end(), sql) != c.end();
  }

  // Order matters: emulador_, log_ and nfSat_ read home_ and relogio_ in their initialisers, so
  // those two come first. servico_ comes last, so it is destroyed before the io_context and the
  // fakes it uses.
  PastaTemporaria home_;
  EmuladorTeste emulador_{home_.str(), "relogio=20261209140531\n"};
  RelogioManual relogio_{EncodeDateTime(2026, 12, 9, 14, 5, 31)};
  LogServico log_{relogio_, home_.str()};
  sat::TFiscSAT nfSat_{relogio_, home_.str()};
  BancoFake banco_;
  asio::io_context io_;
  std::unique_ptr<TTarvoSat> servico_;
};

TEST_F(DespachanteTest, VendaMovelReservaEGravaSoASuaLinha) {
  Servico();
  // The row carries id "AND-1" and seq_cxa 3. The expected texts show both in use: the id narrows
  // every update on this row, and seq_cxa becomes nf_serie in the note lookup.
  Fila({"COD_VND_NOTA", "FLG_TIPO", "DOCUMENTO_XML", "id", "seq_cxa", "CFE_SAT_BEF"},
       {int64_t{0}, std::string("V"), emulator::teste::VendaAmostra{}.Xml(),
        std::string("AND-1"), int64_t{3}, std::monostate{}});
  // Answers the service's check that the reserved row still exists, returning note 0. That check
  // comes right before GravarLinha in the expected list.
  banco_.Responde("select cod_vnd_nota from nfe_sat_documento where", {"cod_vnd_nota"},
                  {{int64_t{0}}});
  Servico().tmSatTimer();

  const sat::TFiscSATResposta& r = nfSat_.Resposta();
  // The code that goes with "Emitido com sucesso". The test stops here otherwise, since the
  // expected texts embed the session number and the CF-e key.
  ASSERT_EQ(r.codigoDeRetorno(), 6000);
  const std::string chave = nfSat_.CFe().infCFe.ID;
  // The reservation sets 'P' only where the row is still 'F'. Then cfe_sat_bef and cfe_sat_aft
  // record the device's CF-e count before and after the send (0 and 1). The answer update moves
  // the row from note 0 to the new note, and the last statement sets that note again, keyed by id
  // alone.
  const std::vector<std::string> esperados = {
      "update nfe_sat_documento set flg_enviada = 'P' where cod_vnd_nota = 0 and flg_enviada = "
      "'F' and id = 'AND-1'",
      "select max(cod_vnd_nota) as num from vnd_nota where nf_serie =3",
      "select cod_vnd_nota as num from vnd_nota where cod_vnd_nota =3000001",
      "update nfe_sat_documento set cfe_sat_bef = 0 where cod_vnd_nota = 3000001 and flg_enviada "
      "= 'P'",
      "update nfe_sat_documento set cfe_sat_aft = 1 where cod_vnd_nota = 3000001 and flg_enviada "
      "= 'P'",
      "select cod_vnd_nota from nfe_sat_documento where cod_vnd_nota = 0 and flg_enviada = 'P' "
      "and id = 'AND-1'",
      "GravarLinha nfe_sat_documento",
      "update nfe_sat_documento set  cod_resposta =6000, resposta='Emitido com sucesso + "
      "conteúdo notas.', data_resposta='09/12/2026 14:05:31', cod_sessao=" +
          std::to_string(r.numeroSessao()) +
          ", cod_versao_sat=300, flg_enviada='C', sat_serie=900004019, sat_cfe=1, nf_chave='" +
          chave + "', cod_vnd_nota=3000001 where cod_vnd_nota =0 and flg_enviada = 'P' and id = "
                  "'AND-1'",
      "update nfe_sat_documento set cod_vnd_nota=3000001 where id = 'AND-1'",
  };
  std::vector<std::string> da_fila;
  for (const std::string& c : banco_.comandos()) {
    // Leaves out the configuration and status statements and the queue polls, which depend on
    // timer ticks, so only the work on this row is compared.
    if (c.find("nfe_sat_cfg") == std::string::npos && c.find("where flg_enviada = 'F'") ==
                                                          std::string::npos) {
      da_fila.push_back(c);
    }
  }
  // The queue's statements; the archive and the sale movement follow.
  ASSERT_GT(da_fila.size(), esperados.size());
  EXPECT_EQ(std::vector<std::string>(da_fila.begin(), da_fila.begin() + esperados.size()),
            esperados);
  // The first statement after the queue's own looks up the new note in the archive database, with
  // modo_emissao 0.
  EXPECT_EQ(da_fila[esperados.size()],
            "select cod_vnd_nota from BancoXML_2026_07.dbo.nfe_documento where cod_vnd_nota = "
            "3000001 and modo_emissao = 0");
  // The document goes in as a parameter, into the same row only.
  ASSERT_FALSE(banco_.linhas_gravadas().empty());
  const auto& gravada = banco_.linhas_gravadas()[0];
  EXPECT_EQ(gravada.tabela, "nfe_sat_documento");
  // The key is the reserved row's original values (note 0, state P, id), so the document can reach
  // only that row. The document is its single value, labelled UTF-16 in its declaration.
  EXPECT_EQ(gravada.chave, (storage::Campos{{"cod_vnd_nota", int64_t{0}},
                                             {"flg_enviada", std::string("P")},
                                             {"id", std::string("AND-1")}}));
  ASSERT_EQ(gravada.valores.size(), 1u);
  EXPECT_THAT(std::get<std::string>(gravada.valores[0].second),
              testing::StartsWith("<?xml version=\"1.0\" encoding=\"UTF-16\"?><CFe>"));
}

TEST_F(DespachanteTest, RecusaGravaEstadoRComOTextoExato) {
  Servico();
  // The script makes the device refuse with 06010 and a text holding apostrophes and accents.
  emulador_.Roteiro("EnviarDadosVenda refuse 06010 1225 \"Rejeição: CNPJ 'X' inválido\"\n");
  Fila({"COD_VND_NOTA", "FLG_TIPO", "DOCUMENTO_XML"},
       {int64_t{7}, std::string("V"), emulator::teste::VendaAmostra{}.Xml()});
  Servico().tmSatTimer();
  EXPECT_TRUE(Enviou(
      "update nfe_sat_documento set flg_enviada = 'P' where cod_vnd_nota = 7 and flg_enviada = "
      "'F'"));
  // State R comes from the rejection text. The apostrophes are doubled for SQL, and no CF-e number
  // or key is written. The log line keeps the text as the device sent it.
  EXPECT_TRUE(Enviou("update nfe_sat_documento set  cod_resposta =6010, resposta='Rejeição: "
                     "CNPJ ''X'' inválido', data_resposta='09/12/2026 14:05:31', cod_sessao=" +
                     std::to_string(nfSat_.Resposta().numeroSessao()) +
                     ", cod_versao_sat=300, flg_enviada='R', sat_serie=0 where cod_vnd_nota =7 "
                     "and flg_enviada = 'P'"));
  EXPECT_THAT(teste::LinhasArquivo(log_.ArquivoDoDia()),
              Contains(testing::EndsWith(" - Resposta: Rejeição: CNPJ 'X' inválido")));
}

TEST_F(DespachanteTest, ReservaRecusadaNaoEnviaNada) {
  Servico();
  Fila({"COD_VND_NOTA", "FLG_TIPO", "DOCUMENTO_XML"},
       {int64_t{8}, std::string("V"), emulator::teste::VendaAmostra{}.Xml()});
  // Fails the reservation update, so the row is never taken.
  banco_.Recusa("set flg_enviada = 'P'", "database is locked");
  const int sessao_antes = nfSat_.numeroSessao();
  Servico().tmSatTimer();
  // An unchanged session number shows that nothing reached the device. The failed reservation is
  // the last statement, and the SAT timer stays enabled for the next tick.
  EXPECT_EQ(nfSat_.numeroSessao(), sessao_antes);  // no device command at all
  EXPECT_EQ(banco_.comandos().back(),
            "update nfe_sat_documento set flg_enviada = 'P' where cod_vnd_nota = 8 and "
            "flg_enviada = 'F'");
  EXPECT_TRUE(Servico().tmSat().Habilitado());
}

TEST_F(DespachanteTest, StatusPublicadoEDesligado) {
  Servico();
  // With Gravar true, every published field is written, including both dates taken from the manual
  // clock.
  ASSERT_TRUE(Servico().status().EnviarStatus(true));
  EXPECT_EQ(banco_.comandos().back(),
            "update nfe_sat_cfg set sat_serie= '900004019', sat_status= 'DESBLOQUEADO', "
            "lan_status= 'CONECTADO', ultimo_cupom_sat= 0, ultimo_cupom_sefaz= -1, "
            "data_ultimo_cupom= '30/12/1899 00:00:00', data_ultima_comunicacao= '09/12/2026 "
            "14:05:31', data_ultimo_status= '09/12/2026 14:05:31'");
  emulador_.Roteiro("ConsultarStatusOperacional lost\n");
  // A lost device makes it return false and writes only the two state columns, so the other
  // published figures keep their last values.
  EXPECT_FALSE(Servico().status().EnviarStatus(true));
  EXPECT_EQ(banco_.comandos().back(),
            "update nfe_sat_cfg set  sat_status= 'DESLIGADO', lan_status= 'DESCONECTADO'");
  // Without Gravar nothing is written.
  const size_t antes = banco_.comandos().size();
  Servico().status().EnviarStatus(false);
  EXPECT_EQ(banco_.comandos().size(), antes);
}

// The figures kept from a status: each on its own, so a short key (an empty
// list of untransmitted documents) leaves only its own value as it was.
TEST_F(DespachanteTest, CarregaStatusDeCadaResposta) {
  struct Caso {
    std::string roteiro;
    std::string estado;
    int ultimo;
    int sefaz;
  };
  // Two sales are emitted first, so the last CF-e is number 2. Each script then changes one
  // figure: a pending list sets the SEFAZ figure to 0, an unknown state code shows as DESCONHECIDO
  // with its number, and a lock shows BLOQUEIO_CONTRIBUINTE. The CF-e figures stay at 2 in every
  // case.
  const Caso casos[] = {
      {"", "DESBLOQUEADO", 2, -1},
      {"ConsultarStatusOperacional pending 2\n", "DESBLOQUEADO", 2, 0},
      {"ConsultarStatusOperacional state 7\n", "DESCONHECIDO (7)", 2, -1},
      {"ConsultarStatusOperacional lock 2\n", "BLOQUEIO_CONTRIBUINTE", 2, -1},
      // No list at all: the previous "all transmitted" (-1) becomes the last
      // CF-e's number.
      {"ConsultarStatusOperacional unlock\nConsultarStatusOperacional empty-keys\n",
       "DESBLOQUEADO", 2, 2},
  };
  Servico();
  // The sales go through the queue, so the last CF-e number and key come from real emissions.
  for (int i = 1; i <= 2; ++i) {
    Fila({"COD_VND_NOTA", "FLG_TIPO", "DOCUMENTO_XML"},
         {int64_t{i}, std::string("V"), emulator::teste::VendaAmostra{}.Xml()});
    Servico().tmSatTimer();
  }
  // A reference held across the loop. EnviarStatus(false) writes nothing, yet it still updates
  // these in-memory figures, so each case sees the values from its own call.
  const ValoresStatus& v = Servico().estado().status;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.roteiro);
    emulador_.Roteiro(c.roteiro + "# " + c.estado);
    ASSERT_TRUE(Servico().status().EnviarStatus(false));
    EXPECT_EQ(v.SatStatus, c.estado);
    EXPECT_EQ(v.UltimoCupomSat, c.ultimo);
    EXPECT_EQ(v.NumeroUltimoCFe, c.ultimo);
    EXPECT_EQ(v.ChaveUltimoCFe, nfSat_.CFe().infCFe.ID);
    EXPECT_EQ(v.UltimoCupomSefaz, c.sefaz);
    EXPECT_EQ(v.SatSerie, "900004019");
    EXPECT_EQ(v.LanStatus, "CONECTADO");
  }
}

TEST(DespachanteFuncoesTest, TextInPipeEstadoFalhaESatProcessamento) {
  // Positions count from 1: field 2 of "a|b|c" is "b". A position past the end, an empty field or
  // empty input gives "".
  EXPECT_EQ(TextInPipe("a|b|c", 2, '|'), "b");
  EXPECT_EQ(TextInPipe("a|b|c", 3, '|'), "c");
  EXPECT_EQ(TextInPipe("a|b|c", 5, '|'), "");
  EXPECT_EQ(TextInPipe("a||c", 2, '|'), "");
  EXPECT_EQ(TextInPipe("", 1, '|'), "");

  // Any spelling of rejeição, upper or lower case, with or without accents, and anywhere in the
  // text, gives 'R'. Everything else gives 'E', including "Rejeitado" and the empty string.
  for (const char* rejeicao : {"Rejeição: x", "REJEIÇÃO", "rejeicao", "Erro - Rejeicao 123"}) {
    EXPECT_EQ(EstadoFalha(rejeicao), 'R') << rejeicao;
  }
  for (const char* erro : {"SAT bloqueado", "", "Rejeitado", "Código de ativação inválido"}) {
    EXPECT_EQ(EstadoFalha(erro), 'E') << erro;
  }

  // All of these end in 098, and so do 5098, 19098 and 3098, which are rejected; the leading
  // thousands decide. Codes without that ending, such as 6000, 6099, 98 and 0, are rejected too.
  for (int codigo : {4098, 6098, 7098, 10098, 18098}) EXPECT_TRUE(SatProcessamento(codigo));
  for (int codigo : {5098, 19098, 6000, 6099, 98, 0, 3098}) EXPECT_FALSE(SatProcessamento(codigo));

  // A 44-digit key gives its CF-e number, here 1. An empty key or 36 zeros throws Erro.
  EXPECT_EQ(NumeroDaChave("35261211222333000181599000040190000012787714"), 1);
  EXPECT_THROW(NumeroDaChave(""), Erro);
  EXPECT_THROW(NumeroDaChave(std::string(36, '0')), Erro);
}

}  // namespace
}  // namespace tarvo::service
