// The binding to the device library, against stand-in libraries built with
// the tests and against the emulator when it is part of the build.
#include "sat/sat_dinamico.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/arquivos.h"
#include "platform/biblioteca.h"
#include "platform/erro.h"
#include "platform/relogio.h"
#include "sat/fisc_sat.h"
#include "sat/controle_fake.h"

#ifdef TARVO_SATEMU
#include "emulator/amostras.h"
#endif

namespace tarvo::sat {
namespace {

using testing::StrEq;
using testing::ThrowsMessage;

// Each test picks a library with SetNomeDLL and then calls Inicializar. The manual clock and temp
// dir go to the TFiscSAT under test.
class BindingTest : public testing::Test {
 protected:
  BindingTest() : sat_(relogio_, testing::TempDir()) {
    // Supplies the activation code that most commands send right after the session number.
    sat_.OnGetcodigoDeAtivacao = [](std::string& chave) { chave = "12345678"; };
    // The dynamic stdcall model is the one that loads a library by name.
    sat_.SetModelo(TFiscSATModelo::satDinamico_stdcall);
  }

  RelogioManual relogio_;
  TFiscSAT sat_;
};

TEST_F(BindingTest, ChamaCadaExportacaoComOsArgumentosNaOrdem) {
  sat_.SetNomeDLL(SAT_FAKE_COMPLETA);
  sat_.Inicializar();
  // The control handle is opened on the library already loaded and sets the fake's answer. It also
  // reads back the last call as the name followed by the "|"-joined arguments.
  ControleFake fake(SAT_FAKE_COMPLETA);
  // "%s" is filled with the session of each call, so the expected return is the session followed
  // by "|00000|ok|0|".
  fake.DefineResposta("%s|00000|ok|0|");
  TFiscSATClass& b = sat_.SAT();
  EXPECT_EQ(b.GetModeloStr(), "Emulador_SAT_Dinamico");
  // Read once: calling the binding directly keeps the session at s for every case below.
  const int s = sat_.numeroSessao();
  const std::string p = std::to_string(s) + "|";

  struct Caso {
    std::function<std::string()> comando;
    std::string chamada;
  };
  const Caso casos[] = {
      {[&] { return b.AssociarAssinatura("1122", "assin"); },
       "AssociarAssinatura|" + p + "12345678|1122|assin"},
      {[&] { return b.AtivarSAT(1, "99999999000191", 35); },
       "AtivarSAT|" + p + "1|12345678|99999999000191|35"},
      {[&] { return b.AtualizarSoftwareSAT(); }, "AtualizarSoftwareSAT|" + p + "12345678"},
      {[&] { return b.BloquearSAT(); }, "BloquearSAT|" + p + "12345678"},
      {[&] { return b.CancelarUltimaVenda("CFe123", "<CFeCanc/>"); },
       "CancelarUltimaVenda|" + p + "12345678|CFe123|<CFeCanc/>"},
      {[&] { return b.ComunicarCertificadoICPBRASIL("cert"); },
       "ComunicarCertificadoICPBRASIL|" + p + "12345678|cert"},
      {[&] { return b.ConfigurarInterfaceDeRede("<config/>"); },
       "ConfigurarInterfaceDeRede|" + p + "12345678|<config/>"},
      {[&] { return b.ConsultarNumeroSessao(4321); },
       "ConsultarNumeroSessao|" + p + "12345678|4321"},
      {[&] { return b.ConsultarSAT(); }, "ConsultarSAT|" + std::to_string(s)},
      {[&] { return b.ConsultarStatusOperacional(); },
       "ConsultarStatusOperacional|" + p + "12345678"},
      {[&] { return b.DesbloquearSAT(); }, "DesbloquearSAT|" + p + "12345678"},
      {[&] { return b.EnviarDadosVenda("<CFe/>"); }, "EnviarDadosVenda|" + p + "12345678|<CFe/>"},
      {[&] { return b.ExtrairLogs(); }, "ExtrairLogs|" + p + "12345678"},
      {[&] { return b.TesteFimAFim("<CFe/>"); }, "TesteFimAFim|" + p + "12345678|<CFe/>"},
      // The new code goes twice; an explicit emergency code replaces the
      // configured one, an empty one does not.
      {[&] { return b.TrocarCodigoDeAtivacao("", 1, "novo"); },
       "TrocarCodigoDeAtivacao|" + p + "12345678|1|novo|novo"},
      {[&] { return b.TrocarCodigoDeAtivacao("emerg", 2, "novo"); },
       "TrocarCodigoDeAtivacao|" + p + "emerg|2|novo|novo"},
      {[&] { return b.ConsultarUltimaSessaoFiscal(); },
       "ConsultarUltimaSessaoFiscal|" + p + "12345678"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.chamada);
    // Checks both sides: the returned text and the exact arguments the export received.
    EXPECT_EQ(c.comando(), std::to_string(s) + "|00000|ok|0|");
    EXPECT_EQ(fake.UltimaChamada(), c.chamada);
  }
}

// The library keeps one answer buffer: each answer must be copied at once.
TEST_F(BindingTest, RespostaCopiadaAntesDoProximoComando) {
  sat_.SetNomeDLL(SAT_FAKE_COMPLETA);
  sat_.Inicializar();
  ControleFake fake(SAT_FAKE_COMPLETA);
  fake.DefineResposta("primeira");
  const std::string primeira = sat_.SAT().ConsultarSAT();
  fake.DefineResposta("segunda resposta, mais longa que a primeira");
  // The second answer is longer than the first, so a first result still pointing into the shared
  // buffer would read the second's bytes.
  const std::string segunda = sat_.SAT().ConsultarSAT();
  EXPECT_EQ(primeira, "primeira");
  EXPECT_EQ(segunda, "segunda resposta, mais longa que a primeira");
}

// Answer bytes are Windows-1252 to the binding.
TEST_F(BindingTest, RespostaLidaComoAnsi) {
  sat_.SetNomeDLL(SAT_FAKE_COMPLETA);
  sat_.Inicializar();
  ControleFake fake(SAT_FAKE_COMPLETA);
  fake.DefineResposta("Sess\xE3o");
  // The single byte comes back as a two-byte UTF-8 "ã".
  EXPECT_EQ(sat_.SAT().ConsultarSAT(), "Sessão");
}

// A library that answers nothing at all: an empty answer, read as a lost
// one (code 0), never a crash.
TEST_F(BindingTest, RespostaNulaViraRespostaVazia) {
  sat_.SetNomeDLL(SAT_FAKE_COMPLETA);
  sat_.Inicializar();
  ControleFake fake(SAT_FAKE_COMPLETA);
  fake.DefineRespostaNula();
  // Goes through sat_ rather than the binding, so the parsed answer and the waiting flag are
  // checked as well.
  EXPECT_EQ(sat_.EnviarDadosVenda("<CFe/>"), "");
  EXPECT_EQ(sat_.Resposta().codigoDeRetorno(), 0);
  // The waiting flag must be cleared even though no answer came back.
  EXPECT_FALSE(sat_.AguardandoResposta());
  fake.DefineResposta("%s|00000|fake|0|");
}

// Loading only requires the mandatory exports; a missing ConsultarUltimaSessaoFiscal surfaces only
// when that command runs.
TEST_F(BindingTest, SemAExportacaoOpcionalCarregaEFalhaSoNela) {
  sat_.SetNomeDLL(SAT_FAKE_SEM_OPCIONAL);
  sat_.Inicializar();
  EXPECT_TRUE(sat_.Inicializado());
  EXPECT_THAT(sat_.SAT().ConsultarSAT(), testing::HasSubstr("|00000|"));
  EXPECT_THAT([&] { sat_.SAT().ConsultarUltimaSessaoFiscal(); },
              ThrowsMessage<Erro>(StrEq(std::string("Erro ao carregar a função: "
                                                    "ConsultarUltimaSessaoFiscal na Biblioteca: ") +
                                        SAT_FAKE_SEM_OPCIONAL)));
}

// After each failed load the object reports not initialized, and any command throws instead of
// calling into a half-loaded library.
TEST_F(BindingTest, FalhasDeCarga) {
  // A path inside a folder that does not exist, so the file check fails before any load is tried.
  const std::string ausente = testing::TempDir() + "pasta_sem_sat/SAT.DLL";
  struct Caso {
    std::string nome_dll;
    std::string mensagem;
  };
  const Caso casos[] = {
      {ausente, "Arquivo não encontrado: " + ausente},
      {SAT_FAKE_INCOMPLETA,
       std::string("Erro ao carregar a função: ExtrairLogs na Biblioteca: ") + SAT_FAKE_INCOMPLETA},
      // A bare name is left to the system's search, which finds nothing.
      {"libsat_que_nao_existe.so",
       "Erro ao carregar a função: AssociarAssinatura na Biblioteca: libsat_que_nao_existe.so"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome_dll);
    // The same sat_ is reused, so a failed Inicializar must leave it ready to try another name.
    sat_.SetNomeDLL(c.nome_dll);
    EXPECT_THAT([&] { sat_.Inicializar(); }, ThrowsMessage<Erro>(StrEq(c.mensagem)));
    EXPECT_FALSE(sat_.Inicializado());
    EXPECT_THAT([&] { sat_.ConsultarSAT(); },
                ThrowsMessage<Erro>(StrEq("FiscSAT não foi inicializado corretamente")));
  }
}

TEST_F(BindingTest, ArquivoQueNaoEBibliotecaDizOMotivoNoDetalhe) {
  const std::string texto = testing::TempDir() + "sat_texto.dll";
  GravaArquivo(texto, "isto não é uma biblioteca");
  sat_.SetNomeDLL(texto);
  try {
    sat_.Inicializar();
    FAIL() << "carregou um arquivo de texto";
  } catch (const Erro& e) {
    // A file that is not a library is reported as failing the first export, AssociarAssinatura.
    // The loader's reason goes in detalhe, not in the message.
    EXPECT_THAT(e.what(), testing::StartsWith("Erro ao carregar a função: AssociarAssinatura"));
    EXPECT_FALSE(e.detalhe().empty());
  }
}

// Without SetModelo the binding is the abstract base, named "Não Definido". Every command and
// LoadDLLFunctions throws, naming the procedure, and Inicializar refuses to run.
TEST(BindingAbstratoTest, ComandosNaoImplementados) {
  RelogioManual relogio;
  TFiscSAT sat(relogio, testing::TempDir());
  TFiscSATClass& b = sat.SAT();
  EXPECT_EQ(b.GetModeloStr(), "Não Definido");
  EXPECT_THAT([&] { b.EnviarDadosVenda("x"); },
              ThrowsMessage<Erro>(StrEq(
                  "Procedure: EnviarDadosVenda\r\nnão implementada para o SAT: Não Definido")));
  EXPECT_THAT([&] { b.LoadDLLFunctions(); },
              ThrowsMessage<Erro>(testing::StartsWith("Procedure: LoadDLLFunctions\r\n")));
  EXPECT_THAT([&] { sat.Inicializar(); },
              ThrowsMessage<Erro>(StrEq("Modelo de SAT não definido")));
  // A binding built without an owning TFiscSAT is rejected in its constructor.
  EXPECT_THAT([] { TFiscSATClass sem_dono(nullptr); },
              ThrowsMessage<Erro>(StrEq("Essa Classe deve ser instanciada por TFiscSAT")));
}

#ifdef TARVO_SATEMU
TEST(EmuladorTest, StatusPelaBibliotecaDoEmulador) {
  RelogioManual relogio;
  TFiscSAT sat(relogio, testing::TempDir());
  sat.OnGetcodigoDeAtivacao = [](std::string& chave) { chave = "12345678"; };
  sat.SetModelo(TFiscSATModelo::satDinamico_stdcall);
  sat.SetNomeDLL(TARVO_SATEMU);
  sat.Config().PaginaDeCodigo = 65001;
  sat.Inicializar();
  sat.ConsultarStatusOperacional();
  // The answer carries back the session the command was sent with.
  EXPECT_EQ(sat.Resposta().numeroSessao(), sat.numeroSessao());
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 10000) << sat.RespostaComando();
  // A 10000 status answer fills Status, so the serial and layout must be non-empty.
  EXPECT_FALSE(sat.Status().NSERIE.empty());
  EXPECT_FALSE(sat.Status().VER_LAYOUT.empty());
  // DesInicializar unloads the library and clears the initialized flag.
  sat.DesInicializar();
  EXPECT_FALSE(sat.Inicializado());
}

// A sale, its cancellation and the lookup of the sale's session, through
// the emulator with its default settings.
TEST(EmuladorTest, VendaCancelamentoEConsultaDeSessao) {
  RelogioManual relogio;
  const std::string pasta = testing::TempDir() + "sat_emulador_venda";
  TFiscSAT sat(relogio, pasta);
  sat.OnGetcodigoDeAtivacao = [](std::string& chave) { chave = "12345678"; };
  sat.SetModelo(TFiscSATModelo::satDinamico_stdcall);
  sat.SetNomeDLL(TARVO_SATEMU);
  sat.Config().PaginaDeCodigo = 65001;
  // With these set, the sale and the cancellation are written under pasta and their NomeArquivo is
  // filled.
  sat.ConfigArquivos().SalvarCFe = true;
  sat.ConfigArquivos().SalvarCFeCanc = true;
  sat.Inicializar();

  sat.EnviarDadosVenda(emulator::teste::VendaAmostra{}.Xml());
  // 6000 is the code this test expects for an accepted sale; ASSERT stops here because the steps
  // below need the sale.
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << sat.RespostaComando();
  const std::string chave = sat.CFe().infCFe.ID;
  // Kept so the lookup at the end can ask for the sale's session after the cancellation has run.
  const int sessao_venda = sat.numeroSessao();
  EXPECT_EQ(chave.size(), 44u);
  EXPECT_EQ(sat.CFe().Emit.CNPJ, emulator::teste::kCnpjEmitente);
  EXPECT_TRUE(ArquivoExiste(sat.CFe().NomeArquivo)) << sat.CFe().NomeArquivo;

  sat.CancelarUltimaVenda("CFe" + chave, emulator::teste::PedidoCancelamento("CFe" + chave));
  ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000) << sat.RespostaComando();
  EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, "CFe" + chave);
  // The cancellation takes the next CF-e number after the sale.
  EXPECT_EQ(sat.CFeCanc().ide.nCFe, sat.CFe().ide.nCFe + 1);
  EXPECT_TRUE(ArquivoExiste(sat.CFeCanc().NomeArquivo)) << sat.CFeCanc().NomeArquivo;

  // Cleared so the lookup must refill CFe from its own answer, not from the sale already held.
  sat.CFe().Clear();
  sat.ConsultarNumeroSessao(sessao_venda);
  EXPECT_EQ(sat.Resposta().numeroSessao(), sessao_venda);
  EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
  EXPECT_EQ(sat.CFe().infCFe.ID, chave);
}
#endif

}  // namespace
}  // namespace tarvo::sat
