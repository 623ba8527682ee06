/*
 * Exercises the emulated device through its Dispositivo methods, each of which takes a session
 * number and returns a pipe-separated answer that the helpers split and decode. The fixture gives
 * each test its own temporary folder for the state file and the script file, a clock the test
 * moves by hand, and a sleep hook that records milliseconds instead of waiting. Calling Liga again
 * builds a fresh Dispositivo over the same files, which acts as a restart and shows what the state
 * file keeps. Roteiro rewrites the script between calls, and its lines inject busy, lost, refused,
 * delayed, locked and reshaped answers that the device picks up at its next call.
 */
#include "emulator/dispositivo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <memory>

#include "emulator/amostras.h"
#include "emulator/texto.h"
#include "platform/base64.h"

namespace tarvo::emulator {
namespace {

namespace fs = std::filesystem;
using teste::PedidoCancelamento;
using teste::VendaAmostra;

// A default Configuracao accepts this code, as CodigoDeAtivacao shows; tests that want a refusal
// pass "errado" instead.
const char kCodigo[] = "12345678";
// What status fields 21 and 22 hold when no document is pending.
const char kZeros44[] = "00000000000000000000000000000000000000000000";

class DispositivoTest : public testing::Test {
 protected:
  // The folder is named after the running test so each test starts from its own state; remove_all
  // first drops anything a crashed earlier run left behind.
  void SetUp() override {
    pasta_ = fs::temp_directory_path() /
             ("satemu-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(pasta_);
    fs::create_directories(pasta_);
    // The session log lives next to this path with a ".sessoes" suffix, which
    // GuardaNumeracaoESessoesEntreReinicios appends to directly.
    config_.arquivo_estado = (pasta_ / "estado").string();
  }
  void TearDown() override { fs::remove_all(pasta_); }

  Dispositivo& Liga() {
    // The old device is destroyed before the new one is built, so the two never exist together
    // over the same state file, as in a real restart.
    dispositivo_.reset();
    // The clock lambda reads agora_ on every call, so Adianta and direct assignments move the
    // device's time. The sleep lambda only records ms in dormidos_, so delay faults cost no real
    // time and can be checked by value.
    dispositivo_ = std::make_unique<Dispositivo>(
        config_, [this]() { return agora_; }, (pasta_ / "roteiro").string(),
        [this](int ms) { dormidos_.push_back(ms); });
    return *dispositivo_;
  }

  // No Liga is needed after this call: the device reads the changed script at its next call, as
  // several tests rely on.
  void Roteiro(const std::string& texto) {
    std::ofstream((pasta_ / "roteiro").string(), std::ios::binary | std::ios::trunc) << texto;
  }

  // This always uses kCodigo and the default sample, whose single item and payment total 10.00.
  std::string Vende(int sessao) { return dispositivo_->EnviarDadosVenda(sessao, kCodigo, VendaAmostra{}.Xml()); }

  std::vector<std::string> Status(int sessao) {
    return Separa(dispositivo_->ConsultarStatusOperacional(sessao, kCodigo), '|');
  }

  // For example, Adianta(30, 1) from 10:00:00 gives 10:30:01, which is one second past the
  // cancellation limit in CancelaSoAUltimaVendaDentroDoPrazo.
  void Adianta(int minutos, int segundos = 0) {
    agora_ = Momento::DeSegundos(agora_.Segundos() + minutos * 60 + segundos);
  }

  fs::path pasta_;
  Configuracao config_;
  // This start time is why successful answers carry 20261212100000 as their time field.
  Momento agora_{2026, 12, 12, 10, 0, 0};
  std::vector<int> dormidos_;
  std::unique_ptr<Dispositivo> dispositivo_;
};

// The 44-digit key of an answer's chaveConsulta field.
std::string Chave(const std::string& resposta) {
  const std::vector<std::string> campos = Separa(resposta, '|');
  // Field 8 is "CFe" plus 44 digits, and substr(3) keeps the digits. Short answers such as errors
  // or the empty answer of a lost reply give "".
  return campos.size() > 8 ? campos[8].substr(3) : "";
}

// Digits 31 to 36 of the key are compared with nCFe below, so the first sale on a fresh state
// gives "000001".
std::string NumeroDaChave(const std::string& chave) { return chave.substr(31, 6); }

std::string Documento(const std::string& resposta) {
  std::string xml;
  // at() throws if the answer has fewer than 7 fields, which fails the test. A bad Base64 text is
  // flagged, but whatever was decoded is still returned.
  EXPECT_TRUE(tarvo::DecodificaBase64(Separa(resposta, '|').at(6), xml));
  return xml;
}

// Sales and cancellations draw from one counter: sales get 1 and 2, and the cancellation gets 3.
TEST_F(DispositivoTest, NumeraVendasECancelamentosComUmContador) {
  Liga();
  const std::string venda1 = Vende(101);
  const std::vector<std::string> campos = Separa(venda1, '|');
  // A successful sale answer has 12 fields: the session, the code, "0000", the time in field 7,
  // the key in field 8, the total in field 9, an empty field 10 and a 344-character field 11.
  ASSERT_EQ(campos.size(), 12u) << venda1;
  EXPECT_EQ(campos[0], "101");
  EXPECT_EQ(campos[1], "06000");
  EXPECT_EQ(campos[2], "0000");
  EXPECT_EQ(campos[7], "20261212100000");
  EXPECT_EQ(campos[8].substr(0, 3), "CFe");
  EXPECT_EQ(campos[9], "10.00");
  EXPECT_EQ(campos[10], "");
  EXPECT_EQ(campos[11].size(), 344u);
  EXPECT_EQ(NumeroDaChave(Chave(venda1)), "000001");
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(Documento(venda1).c_str()));
  EXPECT_EQ(doc.select_node("/CFe/infCFe").node().attribute("Id").as_string(), campos[8]);

  const std::string venda2 = Vende(102);
  EXPECT_EQ(NumeroDaChave(Chave(venda2)), "000002");
  // The cancellation runs at 10:05:00 so the times can be told apart. infCFe's dEmi/hEmi keep the
  // sale's 100000, while ide/hEmi carries 100500.
  Adianta(5);
  const std::string canc =
      dispositivo_->CancelarUltimaVenda(103, kCodigo, "CFe" + Chave(venda2), PedidoCancelamento("CFe" + Chave(venda2)));
  ASSERT_EQ(Separa(canc, '|').size(), 12u) << canc;
  EXPECT_EQ(Separa(canc, '|')[1], "07000");
  const std::string chave_canc = Chave(canc);
  EXPECT_EQ(NumeroDaChave(chave_canc), "000003");
  // The 44th digit must equal DigitoChave computed over the first 43 digits.
  EXPECT_EQ(chave_canc.substr(43), std::to_string(DigitoChave(chave_canc.substr(0, 43))));
  ASSERT_TRUE(doc.load_string(Documento(canc).c_str()));
  const pugi::xml_node inf = doc.select_node("/CFeCanc/infCFe").node();
  EXPECT_EQ(inf.attribute("Id").as_string(), "CFe" + chave_canc);
  EXPECT_EQ(inf.attribute("chCanc").as_string(), "CFe" + Chave(venda2));
  EXPECT_STREQ(inf.child("dEmi").text().as_string(), "20261212");
  EXPECT_STREQ(inf.child("hEmi").text().as_string(), "100000");
  EXPECT_STREQ(inf.child("ide").child("hEmi").text().as_string(), "100500");
  EXPECT_STREQ(inf.child("ide").child("nCFe").text().as_string(), "000003");
  EXPECT_STREQ(inf.child("total").child("vCFe").text().as_string(), "10.00");

  // After the cancellation, field 20 holds its key, fields 17 and 23 hold its time, fields 21 and
  // 22 are all zeros because nothing is pending, and field 27 is "0".
  const std::vector<std::string> status = Status(104);
  ASSERT_EQ(status.size(), 28u);
  EXPECT_EQ(status[1], "10000");
  EXPECT_EQ(status[5], "900004019");
  EXPECT_EQ(status[13], "CONECTADO");
  EXPECT_EQ(status[17], "20261212100500");
  EXPECT_EQ(status[20], chave_canc);
  EXPECT_EQ(status[21], kZeros44);
  EXPECT_EQ(status[22], kZeros44);
  EXPECT_EQ(status[23], "20261212100500");
  EXPECT_EQ(status[27], "0");
}

TEST_F(DispositivoTest, GuardaNumeracaoESessoesEntreReinicios) {
  // The first sale gets 000500. After the restart with primeiro_ncfe = 1 it continues at 000501,
  // so the stored counter wins over the setting once a state exists.
  config_.primeiro_ncfe = 500;
  config_.numero_serie = "900001234";
  Liga();
  const std::string primeira = Vende(7);
  EXPECT_EQ(NumeroDaChave(Chave(primeira)), "000500");
  // Settings without a serial keep the device's own.
  config_.numero_serie.clear();
  config_.primeiro_ncfe = 1;
  Liga();
  const std::string segunda = Vende(8);
  EXPECT_EQ(NumeroDaChave(Chave(segunda)), "000501");
  // Key digits 22 to 30 still hold the serial from the first run.
  EXPECT_EQ(Chave(segunda).substr(22, 9), "900001234");
  // Session 7's exact answer is returned after a restart.
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(9, kCodigo, 7), primeira);
  // The last sale can still be cancelled after a restart.
  Liga();
  const std::string canc = dispositivo_->CancelarUltimaVenda(10, kCodigo, "CFe" + Chave(segunda),
                                                             PedidoCancelamento("CFe" + Chave(segunda)));
  EXPECT_EQ(Separa(canc, '|')[1], "07000") << canc;
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(11, kCodigo, 10), canc);

  // A session line cut short by a crash is ignored.
  std::ofstream(config_.arquivo_estado + ".sessoes", std::ios::app) << "12\tEnviarDadosVenda\t12|06000";
  Liga();
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(13, kCodigo, 12), "13|11003|Sessão não existe||");
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(14, kCodigo, 10), canc);
}

TEST_F(DispositivoTest, GuardaAsUltimasSessoes) {
  // With 250 sessions and 100 kept, sessions 151 to 250 remain (250 - 100 + 1 = 151), so session
  // 140 answers 11003.
  config_.sessoes_guardadas = 100;
  Liga();
  for (int s = 1; s <= 250; ++s) dispositivo_->ConsultarSAT(s);
  Liga();
  // The file was compacted on the way; the last 100 answers are found.
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(1000, kCodigo, 151), "151|08000|SAT em operação||");
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(1001, kCodigo, 250), "250|08000|SAT em operação||");
  EXPECT_EQ(Separa(dispositivo_->ConsultarNumeroSessao(1002, kCodigo, 140), '|')[1], "11003");
}

TEST_F(DispositivoTest, RecusaSessaoRepetidaSemPerderAResposta) {
  Liga();
  const std::string venda = Vende(55);
  // The repeat is refused with 06099 and keeps the stored answer for 55. It uses no number, so
  // session 57 gets 000002.
  EXPECT_EQ(Vende(55), "55|06099|0000|Número de sessão já utilizado nas últimas 100 sessões||");
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(56, kCodigo, 55), venda);
  EXPECT_EQ(NumeroDaChave(Chave(Vende(57))), "000002");
  // Switched off, a repeated number runs and its new answer is the one found.
  config_.recusar_sessao_repetida = false;
  Liga();
  const std::string outra = Vende(55);
  EXPECT_EQ(NumeroDaChave(Chave(outra)), "000003");
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(58, kCodigo, 55), outra);
}

TEST_F(DispositivoTest, CodigoDeAtivacao) {
  Liga();
  EXPECT_EQ(dispositivo_->EnviarDadosVenda(1, "errado", VendaAmostra{}.Xml()),
            "1|06001|0000|Código de ativação inválido||");
  EXPECT_EQ(dispositivo_->ConsultarStatusOperacional(2, "errado"), "2|10001|Código de ativação inválido||");
  // A new code that differs from its confirmation gives 18002 and changes nothing.
  EXPECT_EQ(dispositivo_->TrocarCodigoDeAtivacao(3, kCodigo, 1, "novo-codigo", "outro"),
            "3|18002|0000|Código de ativação novo e confirmação não conferem||");
  // A type-2 change is accepted with "87654321", which is not kCodigo.
  EXPECT_EQ(dispositivo_->TrocarCodigoDeAtivacao(4, "87654321", 2, "novo-codigo", "novo-codigo"),
            "4|18000|0000|Código de ativação alterado com sucesso.||");
  // After a restart the old code gets 10001 and the new one 10000, so the change is kept in the
  // state file.
  Liga();
  EXPECT_EQ(Separa(dispositivo_->ConsultarStatusOperacional(5, kCodigo), '|')[1], "10001");
  EXPECT_EQ(Separa(dispositivo_->ConsultarStatusOperacional(6, "novo-codigo"), '|')[1], "10000");
}

TEST_F(DispositivoTest, CancelaSoAUltimaVendaDentroDoPrazo) {
  Liga();
  const std::string a = "CFe" + Chave(Vende(1));
  const std::string b = "CFe" + Chave(Vende(2));
  auto cancela = [&](int sessao, const std::string& chave, const std::string& ch_canc) {
    return dispositivo_->CancelarUltimaVenda(sessao, kCodigo, chave, PedidoCancelamento(ch_canc));
  };
  // Sale a is not the last sale, so it cannot be cancelled.
  EXPECT_EQ(cancela(3, a, a), "3|07002|0000|Cupom inválido: o CF-e não é a última venda do SAT||");
  // Key b with chCanc a is refused with 1260 in field 2.
  EXPECT_EQ(Separa(cancela(4, b, a), '|')[2], "1260");
  Adianta(30, 1);
  EXPECT_EQ(cancela(6, b, b), "6|07002|0000|Cupom inválido: prazo de cancelamento esgotado||");
  agora_ = Momento{2026, 12, 12, 10, 30, 0};
  EXPECT_EQ(Separa(cancela(7, b, b), '|')[1], "07000");
  // A second cancellation of the same sale is refused with 07002.
  EXPECT_EQ(Separa(cancela(8, b, b), '|')[1], "07002");  // already cancelled
  // Failed cancellations use no number: the next sale follows the cancellation.
  EXPECT_EQ(NumeroDaChave(Chave(Vende(9))), "000004");
}

TEST_F(DispositivoTest, PedidoDeCancelamentoMalFormado) {
  Liga();
  const std::string chave = "CFe" + Chave(Vende(1));
  const std::string r = dispositivo_->CancelarUltimaVenda(2, kCodigo, chave, "<CFeCanc><infCFe>");
  // A truncated request gives 07007 with 1999. rfind(..., 0) == 0 checks that the message starts
  // with this text.
  EXPECT_EQ(Separa(r, '|')[1], "07007");
  EXPECT_EQ(Separa(r, '|')[2], "1999");
  EXPECT_EQ(Separa(r, '|')[3].rfind("Rejeição: XML mal formado", 0), 0u);
}

TEST_F(DispositivoTest, RoteiroOcupado) {
  // "busy 2" makes exactly two calls busy; the third runs normally.
  Roteiro("EnviarDadosVenda busy 2\n");
  Liga();
  EXPECT_EQ(Vende(1), "1|06098|0000|SAT em processamento. Tente novamente.||");
  EXPECT_EQ(Vende(2), "2|06098|0000|SAT em processamento. Tente novamente.||");
  EXPECT_EQ(Separa(Vende(3), '|')[1], "06000");
  // A busy device ran nothing: no session to find, no number used.
  EXPECT_EQ(Separa(dispositivo_->ConsultarNumeroSessao(4, kCodigo, 1), '|')[1], "11003");
  EXPECT_EQ(NumeroDaChave(Status(5)[20]), "000001");
  // Layout B for the status command.
  Roteiro("ConsultarStatusOperacional busy\n");
  EXPECT_EQ(dispositivo_->ConsultarStatusOperacional(6, kCodigo), "6|10098|SAT em processamento. Tente novamente.||");
  EXPECT_EQ(Status(7)[1], "10000");
}

TEST_F(DispositivoTest, RoteiroRespostaPerdidaComCupomEmitido) {
  // "lost" returns an empty answer and "lost1999" returns an error text, yet both sales are issued
  // (000001 and 000002) and stored under their sessions.
  Roteiro("EnviarDadosVenda lost\nEnviarDadosVenda lost1999\n");
  Liga();
  EXPECT_EQ(Vende(10), "");
  EXPECT_EQ(Vende(11), "11|01999|Erro de comunicação com o SAT");
  const std::vector<std::string> status = Status(12);
  EXPECT_EQ(NumeroDaChave(status[20]), "000002");
  const std::string achada = dispositivo_->ConsultarNumeroSessao(13, kCodigo, 10);
  EXPECT_EQ(Separa(achada, '|')[0], "10");
  EXPECT_EQ(Separa(achada, '|')[1], "06000");
  EXPECT_EQ(NumeroDaChave(Chave(achada)), "000001");
  EXPECT_EQ(Chave(dispositivo_->ConsultarNumeroSessao(14, kCodigo, 11)), status[20]);
}

// Busy while finishing, lost before arriving, a corrompida document, and the
// status of untransmitted documents and of an unknown state.
TEST_F(DispositivoTest, RoteiroFalhasDaFila) {
  // The busy answer hides a sale that was still issued.
  Roteiro("EnviarDadosVenda busy-completes\n");
  Liga();
  EXPECT_EQ(Vende(1), "1|06098|0000|SAT em processamento. Tente novamente.||");
  // It did issue the sale: the status and a lookup show it.
  EXPECT_EQ(NumeroDaChave(Status(2)[20]), "000001");
  EXPECT_EQ(Separa(dispositivo_->ConsultarNumeroSessao(3, kCodigo, 1), '|')[1], "06000");

  // "lost-before" returns nothing and issues nothing: session 4 is unknown and the last key stays
  // at 000001.
  Roteiro("EnviarDadosVenda lost-before\n");
  EXPECT_EQ(Vende(4), "");
  EXPECT_EQ(Separa(dispositivo_->ConsultarNumeroSessao(5, kCodigo, 4), '|')[1], "11003");
  EXPECT_EQ(NumeroDaChave(Status(6)[20]), "000001");

  // The answer's document lacks the Id attribute, yet number 000002 is used. The stored answer for
  // session 7 carries the intact document.
  Roteiro("EnviarDadosVenda corrupt-document\n");
  const std::string corrompida = Vende(7);
  EXPECT_EQ(Separa(corrompida, '|')[1], "06000");
  EXPECT_EQ(NumeroDaChave(Chave(corrompida)), "000002");
  EXPECT_EQ(Documento(corrompida).find("Id=\"CFe"), std::string::npos);
  const std::string achada = dispositivo_->ConsultarNumeroSessao(8, kCodigo, 7);
  EXPECT_NE(Documento(achada).find("Id=\"CFe" + Chave(corrompida)), std::string::npos);

  Vende(9);
  // Sale 9 gets 000003. "pending 2" lists the last two documents as untransmitted: field 21 is the
  // first (000002), and field 22 is the last, equal to field 20. Field 27 comes from "state 7".
  Roteiro("ConsultarStatusOperacional pending 2\nConsultarStatusOperacional state 7\n");
  const std::vector<std::string> status = Status(10);
  EXPECT_EQ(NumeroDaChave(status[21]), "000002");
  EXPECT_EQ(status[22], status[20]);
  EXPECT_EQ(NumeroDaChave(status[22]), "000003");
  // Both keys share their first 31 digits and differ from the number onward.
  EXPECT_EQ(status[21].substr(0, 31), status[20].substr(0, 31));
  EXPECT_EQ(status[27], "7");
  // Both faults act once: the next status shows zeros and "0" again.
  const std::vector<std::string> depois = Status(11);
  EXPECT_EQ(depois[21], kZeros44);
  EXPECT_EQ(depois[27], "0");

  // A wait after the command ran: the state already holds the sale.
  Roteiro("EnviarDadosVenda delay-after 700\n");
  dormidos_.clear();
  EXPECT_EQ(Separa(Vende(16), '|')[1], "06000");
  EXPECT_EQ(dormidos_, std::vector<int>{700});

  // "after N" lets N calls pass first.
  Roteiro("ConsultarStatusOperacional busy 2 after 1\n");
  EXPECT_EQ(Status(12)[1], "10000");
  EXPECT_EQ(Status(13)[1], "10098");
  EXPECT_EQ(Status(14)[1], "10098");
  EXPECT_EQ(Status(15)[1], "10000");
}

TEST_F(DispositivoTest, RoteiroOcupadoDepoisPerdida) {
  // Lines for one command are used in file order. Sessions 1 and 2 are busy, session 3 is lost but
  // issues 000001, and session 4 answers as session 5 yet is stored under 4. The status then shows
  // 000002.
  Roteiro("EnviarDadosVenda busy 2\nEnviarDadosVenda lost\nEnviarDadosVenda session-mismatch\n");
  Liga();
  EXPECT_EQ(Separa(Vende(1), '|')[1], "06098");
  EXPECT_EQ(Separa(Vende(2), '|')[1], "06098");
  EXPECT_EQ(Vende(3), "");
  EXPECT_EQ(Separa(Vende(4), '|')[0], "5");
  EXPECT_EQ(Separa(dispositivo_->ConsultarNumeroSessao(6, kCodigo, 4), '|')[0], "4");
  EXPECT_EQ(NumeroDaChave(Status(7)[20]), "000002");
}

TEST_F(DispositivoTest, RoteiroOutraSessaoDemoraERecusa) {
  // "*" matches any command. The delay fires once: dormidos_ still has one entry after the later
  // status and sale calls.
  Roteiro("EnviarDadosVenda session-mismatch 777\n"
          "* delay 1500\n"
          "EnviarDadosVenda refuse 06010 1234 \"Rejeição: motivo de teste\"\n"
          "ConsultarStatusOperacional refuse 10099 0000 \"Erro interno\"\n");
  Liga();
  // The refusal fires first (file order among the faults that replace the answer).
  EXPECT_EQ(Vende(1), "777|06010|1234|Rejeição: motivo de teste||");
  EXPECT_EQ(dormidos_, std::vector<int>{1500});
  // The refusal is stored under the real session 1.
  EXPECT_EQ(dispositivo_->ConsultarNumeroSessao(2, kCodigo, 1), "1|06010|1234|Rejeição: motivo de teste||");
  EXPECT_EQ(dispositivo_->ConsultarStatusOperacional(3, kCodigo), "3|10099|Erro interno||");
  const std::string venda = Vende(4);
  EXPECT_EQ(Separa(venda, '|')[1], "06000");
  EXPECT_EQ(NumeroDaChave(Chave(venda)), "000001");  // the refusal used no number
  EXPECT_EQ(dormidos_.size(), 1u);
}

TEST_F(DispositivoTest, RoteiroBloqueio) {
  struct Caso { int estado; const char* venda; const char* cancelamento; };
  // Each lock state 1 to 4 maps to the code expected for a sale and for a cancellation.
  const Caso casos[] = {{1, "06007", "07004"}, {2, "06006", "07003"}, {3, "06008", "07005"}, {4, "06007", "07004"}};
  Liga();
  const std::string chave = "CFe" + Chave(Vende(1));
  int sessao = 100;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.estado);
    Roteiro("ConsultarStatusOperacional lock " + std::to_string(c.estado) + "\n# " + std::to_string(c.estado));
    // Field 27 shows the lock state, and the sale and the cancellation are both refused under it.
    EXPECT_EQ(Status(++sessao)[27], std::to_string(c.estado));
    EXPECT_EQ(Separa(Vende(++sessao), '|')[1], c.venda);
    EXPECT_EQ(Separa(dispositivo_->CancelarUltimaVenda(++sessao, kCodigo, chave, PedidoCancelamento(chave)), '|')[1],
              c.cancelamento);
    // The lock outlives a restart.
    Liga();
    EXPECT_EQ(Status(++sessao)[27], std::to_string(c.estado));
  }
  // "* unlock" clears the lock. BloquearSAT then sets state 2, and DesbloquearSAT sets it back to
  // 0.
  Roteiro("* unlock\n");
  EXPECT_EQ(Separa(Vende(++sessao), '|')[1], "06000");
  EXPECT_EQ(Separa(dispositivo_->BloquearSAT(++sessao, kCodigo), '|')[1], "16000");
  EXPECT_EQ(Status(++sessao)[27], "2");
  EXPECT_EQ(Separa(dispositivo_->DesbloquearSAT(++sessao, kCodigo), '|')[1], "17000");
  EXPECT_EQ(Status(++sessao)[27], "0");
}

TEST_F(DispositivoTest, RoteiroFormasDeResposta) {
  // With "always", every error answer ends with one '|' instead of "||", as calls 1 and 2 show.
  Roteiro("EnviarDadosVenda five-field always\n"
          "ConsultarStatusOperacional memory-bytes\n"
          "ConsultarStatusOperacional empty-keys\n"
          "ConsultarStatusOperacional no-lista-final\n"
          "ConsultarStatusOperacional lock 3\n"
          "ConsultarStatusOperacional state-word\n");
  Liga();
  EXPECT_EQ(dispositivo_->EnviarDadosVenda(1, "errado", VendaAmostra{}.Xml()),
            "1|06001|0000|Código de ativação inválido|");
  EXPECT_EQ(dispositivo_->EnviarDadosVenda(2, "errado", VendaAmostra{}.Xml()),
            "2|06001|0000|Código de ativação inválido|");
  // Successful answers keep their shape.
  EXPECT_EQ(Separa(Vende(3), '|').size(), 12u);
  // All five status lines apply to call 4 together. Field 15 is a byte count instead of "4 GB",
  // field 16 has digits only, field 21 is empty, and there are 27 fields with a word in field 26.
  std::vector<std::string> status = Status(4);
  ASSERT_EQ(status.size(), 27u);
  EXPECT_EQ(status[15], "4294967296");
  EXPECT_TRUE(SoDigitos(status[16]));
  EXPECT_EQ(status[21], "");
  EXPECT_EQ(status[26], "BLOQUEIO_AUTONOMO");
  // On call 5 the reshaping lines are spent, and only the lock remains in field 27.
  status = Status(5);
  ASSERT_EQ(status.size(), 28u);
  EXPECT_EQ(status[15], "4 GB");
  EXPECT_EQ(status[16].substr(status[16].size() - 3), " MB");
  EXPECT_EQ(status[21], kZeros44);
  EXPECT_EQ(status[27], "3");
}

TEST_F(DispositivoTest, RoteiroReLidoQuandoMuda) {
  // "x1" fires once. Rewriting the same text plus a blank line changes the file, so it is read
  // again and fires again.
  Roteiro("* busy x1\n");
  Liga();
  EXPECT_EQ(Separa(dispositivo_->ConsultarSAT(1), '|')[1], "08098");
  EXPECT_EQ(Separa(dispositivo_->ConsultarSAT(2), '|')[1], "08000");
  Roteiro("* busy x1\n\n");
  EXPECT_EQ(Separa(dispositivo_->ConsultarSAT(3), '|')[1], "08098");
  Roteiro("ConsultarSAT busy\nConsultarSAT explode\n");
  // An unknown fault gives 08099 with a message naming the script line. Deleting the file restores
  // normal answers.
  EXPECT_EQ(dispositivo_->ConsultarSAT(4),
            "4|08099|Erro desconhecido: roteiro do emulador, linha 2: falha desconhecida \"explode\"||");
  fs::remove(pasta_ / "roteiro");
  EXPECT_EQ(Separa(dispositivo_->ConsultarSAT(5), '|')[1], "08000");
}

// End-to-end test and log extraction carry no alert field: the Base64 text is field 5.
TEST_F(DispositivoTest, TesteFimAFimEExtrairLogsTrazemOArquivoNoCampo5) {
  Liga();
  // A successful run gives 09000, a Base64 CFe document in field 5 and its key in field 8.
  const std::vector<std::string> teste =
      Separa(dispositivo_->TesteFimAFim(11, kCodigo, VendaAmostra{}.Xml()), '|');
  ASSERT_GE(teste.size(), 9u);
  EXPECT_EQ(teste[1], "09000");
  std::string xml;
  ASSERT_TRUE(tarvo::DecodificaBase64(teste[5], xml));
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml.c_str()));
  EXPECT_TRUE(doc.child("CFe"));
  EXPECT_EQ(teste[8].substr(0, 3), "CFe");

  Vende(12);
  // The log answer has 6 fields, and the decoded log names each session with its command.
  const std::vector<std::string> logs = Separa(dispositivo_->ExtrairLogs(13, kCodigo), '|');
  ASSERT_EQ(logs.size(), 6u);
  EXPECT_EQ(logs[1], "15000");
  std::string log;
  ASSERT_TRUE(tarvo::DecodificaBase64(logs[5], log));
  EXPECT_NE(log.find("sessao 12 EnviarDadosVenda"), std::string::npos);
}

TEST(RoteiroTest, LinhasInvalidas) {
  struct Caso { const char* texto; const char* mensagem; };
  const Caso casos[] = {
      {"EnviarVenda busy", "roteiro do emulador, linha 1: comando desconhecido \"EnviarVenda\""},
      {"# nada\n*", "roteiro do emulador, linha 2: falta a falha em \"*\""},
      {"* delay", "roteiro do emulador, linha 1: número de argumentos errado para delay"},
      {"* refuse 6010 1234 \"x\"", "roteiro do emulador, linha 1: o código deve ter 5 dígitos"},
      {"* refuse 06010 1234 \"x", "roteiro do emulador, linha 1: aspas sem fechamento"},
      {"* lock 0", "roteiro do emulador, linha 1: lock vai de 1 a 4 (use unlock)"},
      {"* busy -1", "roteiro do emulador, linha 1: número inválido \"-1\" para busy"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    Roteiro r;
    // Define throws ErroEmulador, and its message gives the line number and the reason.
    EXPECT_THAT([&] { r.Define(c.texto); }, testing::ThrowsMessage<ErroEmulador>(testing::StrEq(c.mensagem)));
  }
}

TEST(ConfiguracaoTest, LeChavesEPadroes) {
  // The [SAT] header and ';' comments are accepted, spaces around '=' are trimmed, versoes_aceitas
  // is split on commas, and a relative arquivo_estado is joined to the second argument.
  const Configuracao c = LeConfiguracao(
      "[SAT]\n; comentário\nnumero_serie = 900000001\ncnpj_emitente=61099008000141\n"
      "arquivo_estado=dados/estado.txt\nverificar_sign_ac=sim\nrelogio=20260101120000\n"
      "versoes_aceitas=0.07, 0.08\n",
      "/pasta");
  EXPECT_EQ(c.numero_serie, "900000001");
  EXPECT_EQ(c.cnpj_emitente, "61099008000141");
  EXPECT_EQ(fs::path(c.arquivo_estado), fs::path("/pasta") / "dados/estado.txt");
  EXPECT_TRUE(c.verificar_sign_ac);
  EXPECT_EQ(c.relogio, "20260101120000");
  EXPECT_EQ(c.versoes_aceitas, (std::vector<std::string>{"0.07", "0.08"}));
  // Keys that are not given keep their defaults: the activation code, and satemu.estado in the
  // given folder.
  EXPECT_EQ(c.codigo_ativacao, "12345678");
  EXPECT_EQ(fs::path(LeConfiguracao("", "/pasta").arquivo_estado), fs::path("/pasta") / "satemu.estado");

  struct Caso { const char* texto; const char* mensagem; };
  const Caso ruins[] = {
      {"numero_serie=12345", "configuração do emulador, linha 1: numero_serie deve ter de 9 a 9 dígitos"},
      {"\nserie=1", "configuração do emulador, linha 2: chave desconhecida \"serie\""},
      {"relogio=20261301000000", "configuração do emulador, linha 1: relogio deve ser AAAAMMDDhhmmss"},
      {"sem igual", "configuração do emulador, linha 1: falta '=' em \"sem igual\""},
      {"primeiro_ncfe=0", "configuração do emulador, linha 1: primeiro_ncfe deve ser um número de 1 a 999999"},
  };
  for (const Caso& r : ruins) {
    SCOPED_TRACE(r.texto);
    EXPECT_THAT([&] { LeConfiguracao(r.texto, ""); },
                testing::ThrowsMessage<ErroEmulador>(testing::StrEq(r.mensagem)));
  }
  // A settings file that does not exist throws ErroEmulador.
  EXPECT_THROW(CarregaConfiguracao("/nao/existe/satemu.ini"), ErroEmulador);
}

}  // namespace
}  // namespace tarvo::emulator
