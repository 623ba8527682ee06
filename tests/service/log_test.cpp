/*
 * Tests LogServico and GravaArquivoLog against a manual clock and a temporary home. They check the
 * daily file path LOG/<month><year>/TarvoSat<yymmdd>.log, the exact Windows-1252 bytes with CR LF
 * endings, the switch to a new file at midnight and at a new month, message text kept byte for
 * byte, and that folders which cannot be made cost the line without throwing. Expected paths are
 * written with "/" and converted by P.
 */
#include "service/log.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "apoio.h"
#include "platform/arquivos.h"

namespace tarvo::service {
namespace {

using teste::LinhasArquivo;
using teste::PastaTemporaria;

// A path written with "/" in this platform's separator.
std::string P(std::string caminho) {
  // Each '/' becomes kSeparadorPasta, which leaves the path as it is where that separator is '/'.
  for (char& c : caminho) {
    if (c == '/') c = kSeparadorPasta;
  }
  return caminho;
}

TEST(LogServicoTest, PrimeiraLinhaCriaPastasEArquivo) {
  PastaTemporaria home;
  // 9 Dec 2026 14:05:31 gives the folder DEZ2026, the file TarvoSat261209.log (yymmdd) and the
  // prefix "09/12/26 14:05:31 - ".
  RelogioManual relogio(EncodeDateTime(2026, 12, 9, 14, 5, 31));
  LogServico log(relogio, home.str());
  log.GravaLog("Iniciando Servico!");
  log.GravaLog("Versão: 300");

  const std::string arquivo = home.str() + P("LOG/DEZ2026/TarvoSat261209.log");
  EXPECT_EQ(log.ArquivoDoDia(), arquivo);
  // Exact bytes: Windows-1252 and CR LF.
  EXPECT_EQ(LeArquivo(arquivo),
            "09/12/26 14:05:31 - Iniciando Servico!\r\n"
            "09/12/26 14:05:31 - Vers\xE3o: 300\r\n");
  // The line writer also makes its own year-month folder.
  EXPECT_TRUE(PastaExiste(home.str() + P("LOG/2026DEZ")));
}

TEST(LogServicoTest, MeiaNoiteEViradaDoMes) {
  PastaTemporaria home;
  RelogioManual relogio(EncodeDateTime(2026, 1, 31, 23, 59, 59));
  LogServico log(relogio, home.str());
  log.GravaLog("antes");
  // 23:59:59 plus 1000 ms on 31 Jan is 00:00:00 on 1 Feb, so this line goes to a new file in a new
  // month folder.
  relogio.Avancar(1000);
  log.GravaLog("depois");
  relogio.Definir(EncodeDateTime(2026, 2, 1, 23, 59, 59, 999));
  log.GravaLog("ainda fevereiro 1");
  // One millisecond after 23:59:59.999 is the next day, so the rollover happens on the exact
  // boundary.
  relogio.Avancar(1);
  log.GravaLog("dia 2");

  EXPECT_EQ(LinhasArquivo(home.str() + P("LOG/JAN2026/TarvoSat260131.log")),
            std::vector<std::string>{"31/01/26 23:59:59 - antes"});
  EXPECT_EQ(LinhasArquivo(home.str() + P("LOG/FEV2026/TarvoSat260201.log")),
            (std::vector<std::string>{"01/02/26 00:00:00 - depois",
                                      "01/02/26 23:59:59 - ainda fevereiro 1"}));
  EXPECT_EQ(LinhasArquivo(home.str() + P("LOG/FEV2026/TarvoSat260202.log")),
            std::vector<std::string>{"02/02/26 00:00:00 - dia 2"});
}

TEST(LogServicoTest, QuebrasDoTextoFicamComoEstao) {
  PastaTemporaria home;
  RelogioManual relogio(EncodeDateTime(2026, 12, 9, 8, 0, 0));
  LogServico log(relogio, home.str());
  // A lone CR inside the message is written unchanged; only the line end is CR LF. An empty
  // message still writes its prefixed line.
  log.GravaLog("ERRO AO GRAVAR:\rInvalid column name 'x'.");
  log.GravaLog("");
  EXPECT_EQ(LeArquivo(log.ArquivoDoDia()),
            "09/12/26 08:00:00 - ERRO AO GRAVAR:\rInvalid column name 'x'.\r\n"
            "09/12/26 08:00:00 - \r\n");
}

TEST(LogServicoTest, PastaImpossivelPerdeALinhaSemFalhar) {
  PastaTemporaria home;
  RelogioManual relogio;
  // "LOG" is a file, so no folder can be made below it.
  GravaArquivo(home.str() + "LOG", "x");
  LogServico log(relogio, home.str());
  EXPECT_NO_THROW(log.GravaLog("perdida"));
  EXPECT_EQ(LeArquivo(home.str() + "LOG"), "x");

  // A 300-character name under folders that do not exist, so this path cannot be made either;
  // writing must still not throw.
  LogServico sem_pasta(relogio, home.str() + P("nao/existe/") + std::string(300, 'x'));
  EXPECT_NO_THROW(sem_pasta.GravaLog("perdida"));
}

TEST(LogServicoTest, GravaArquivoLogComCaminhoOuNome) {
  PastaTemporaria home;
  const TDateTime agora = EncodeDateTime(2026, 7, 1, 9, 30, 0);
  // A bare file name goes under home/<folder>/<year><month>/, here SAT/2026JUL. A full path, as in
  // the next call, is used as it is. The NomePastaMes check below shows that the month-first order
  // JUL2026 is a separate format.
  GravaArquivoLog(home.str(), "sat.log", "na pasta padrao", agora, "SAT");
  GravaArquivoLog(home.str(), home.str() + "completo.log", "caminho completo", agora);
  EXPECT_EQ(LinhasArquivo(home.str() + P("SAT/2026JUL/sat.log")),
            std::vector<std::string>{"01/07/26 09:30:00 - na pasta padrao"});
  EXPECT_EQ(LinhasArquivo(home.str() + "completo.log"),
            std::vector<std::string>{"01/07/26 09:30:00 - caminho completo"});
  EXPECT_EQ(NomePastaMes(agora), "JUL2026");
}

}  // namespace
}  // namespace tarvo::service
