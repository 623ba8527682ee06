/*
 * Adapts the SAT device component to the Dispositivo interface that start-up uses. The constructor
 * puts the component's load-time settings and CF-e file layout in place, and ConectaEventos routes
 * the component's callbacks to the service's handlers. Start-up's DefineBiblioteca,
 * DefinePastasCFe, Configura and Inicializa each map onto a few component settings, and
 * ConsultarStatusOperacional forwards the query and returns its answer.
 */
#include "service/dispositivo_sat.h"

#include "service/tarvo_sat.h"

namespace tarvo::service {

DispositivoSat::DispositivoSat(sat::TFiscSAT& nfSat) : nfSat_(nfSat) {
  // The component keeps no log file of its own: its lines go to the service
  // log through nfSatGravarLog when "Gravalog" is on.
  nfSat_.ArqLOG.clear();
  sat::TFiscSATConfig& c = nfSat_.Config();
  // These are defaults until Configura runs. It sets the layout to 0.07 and sets the environment,
  // tax regimes and code page again, so the values here last only for a component that is never
  // configured.
  c.infCFe_versaoDadosEnt = 0.05;
  c.ide_numeroCaixa = 0;
  c.ide_tpAmb = cfe::TfiscTipoAmbiente::taHomologacao;
  c.emit_cRegTrib = cfe::TfiscRegTrib::RTSimplesNacional;
  c.emit_cRegTribISSQN = cfe::TfiscRegTribISSQN::RTISSMicroempresaMunicipal;
  c.emit_indRatISSQN = cfe::TfiscindRatISSQN::irSim;
  c.PaginaDeCodigo = 65001;
  c.XmlSignLib = sat::TFiscSATXmlSignLib::xsNone;
  sat::TFiscSATConfigArquivos& a = nfSat_.ConfigArquivos();
  a.SalvarCFe = true;
  a.SalvarCFeCanc = true;
  a.SepararPorModelo = true;
  a.SepararPorAno = true;
  a.SetSepararPorMes(true);
  a.PrefixoArqCFe = "CFe-";
  a.PrefixoArqCFeCanc = "CancCFe-";
}

void DispositivoSat::ConectaEventos(TTarvoSat& servico) {
  // Each handler captures servico by reference and forwards the component's arguments,
  // out-parameters included, so the service fills the activation code, signature and session
  // number in place.
  nfSat_.OnGravarLog = [&servico](const std::string& linha, bool& tratado) {
    servico.nfSatGravarLog(linha, tratado);
  };
  nfSat_.OnGetcodigoDeAtivacao = [&servico](std::string& chave) {
    servico.nfSatGetcodigoDeAtivacao(chave);
  };
  nfSat_.OnGetsignAC = [&servico](std::string& chave) { servico.nfSatGetsignAC(chave); };
  nfSat_.OnGetNumeroSessao = [&servico](int& numero) { servico.nfSatGetNumeroSessao(numero); };
  nfSat_.OnConsultaStatusOperacional = [&servico](std::string& retorno) {
    servico.nfSatConsultaStatusOperacional(retorno);
  };
  nfSat_.OnMensagemSEFAZ = [&servico](int codigo, const std::string& mensagem) {
    servico.nfSatMensagemSEFAZ(codigo, mensagem);
  };
}

std::string DispositivoSat::DefineBiblioteca(const std::string& nome_dll) {
  // The binding is chosen before the library name is set; the name returned is the one the
  // component reports after both.
  nfSat_.SetModelo(sat::TFiscSATModelo::satDinamico_stdcall);
  nfSat_.SetNomeDLL(nome_dll);
  return nfSat_.NomeDLL();
}

void DispositivoSat::DefinePastasCFe(const std::string& pasta) {
  // Sales and cancellations get the same folder; the separation by model, year and month chosen in
  // the constructor stays as it was set.
  nfSat_.ConfigArquivos().SetPastaCFeVenda(pasta);
  nfSat_.ConfigArquivos().SetPastaCFeCancelamento(pasta);
}

void DispositivoSat::Configura(const ConfiguracaoDispositivo& config) {
  sat::TFiscSATConfig& c = nfSat_.Config();
  c.ide_numeroCaixa = config.ide_numeroCaixa;
  c.ide_tpAmb = cfe::TfiscTipoAmbiente::taHomologacao;
  c.ide_CNPJ = config.ide_CNPJ;
  c.emit_CNPJ = config.emit_CNPJ;
  c.emit_IE = config.emit_IE;
  c.emit_cRegTrib = cfe::TfiscRegTrib::RTSimplesNacional;
  c.emit_cRegTribISSQN = cfe::TfiscRegTribISSQN::RTISSMicroempresaMunicipal;
  c.emit_indRatISSQN = cfe::TfiscindRatISSQN::irSim;
  c.PaginaDeCodigo = 65001;
  c.SetEhUTF8(true);
  c.infCFe_versaoDadosEnt = 0.07;
}

// Initialising is only the component's SetInicializado(true); nothing here catches what it throws,
// so start-up sees it directly.
void DispositivoSat::Inicializa() { nfSat_.SetInicializado(true); }

std::string DispositivoSat::ConsultarStatusOperacional() {
  return nfSat_.ConsultarStatusOperacional();
}

}  // namespace tarvo::service
