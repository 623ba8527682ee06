// Settings of the emulated device: its identity, the registered issuer, the
// numbering start, the state file and the checks it makes. Read from a small
// key=value file named by the environment variable TARVO_SATEMU_CONFIG;
// every key has a working default.
#ifndef TARVO_EMULATOR_CONFIGURACAO_H_
#define TARVO_EMULATOR_CONFIGURACAO_H_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::emulator {

// Raised for a settings or script file that cannot be used; the message
// names the file line.
class ErroEmulador : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Configuracao {
  // Device serial (nserieSAT, nine digits); empty: the one kept in the state
  // file, or 900004019 for a new state file.
  std::string numero_serie;
  std::string codigo_ativacao = "12345678";
  std::string codigo_emergencia = "87654321";
  // Issuer registered in the device; the sale data must name the same.
  std::string cnpj_emitente = "11222333000181";
  std::string ie_emitente = "111111111111";
  std::string nome_emitente = "EMPRESA TESTE LTDA";
  std::string fantasia_emitente = "LOJA TESTE";
  std::string logradouro = "RUA DAS FLORES";
  std::string numero = "100";
  std::string complemento;
  std::string bairro = "CENTRO";
  std::string municipio = "SAO PAULO";
  std::string cep = "01001000";
  std::string c_reg_trib = "3";
  std::string cuf = "35";
  std::string tp_amb = "2";
  int64_t primeiro_ncfe = 1;
  // State file; relative paths are taken from the settings file's folder.
  std::string arquivo_estado;
  // Application binding: when on, ide/signAC must equal `sign_ac`; when
  // `cnpj_software_house` is set, ide/CNPJ must equal it.
  bool verificar_sign_ac = false;
  std::string sign_ac;
  std::string cnpj_software_house;
  // Fixed clock (YYYYMMDDhhmmss); empty: the computer's local time. The
  // environment variable TARVO_SATEMU_RELOGIO overrides it.
  std::string relogio;
  std::string versao_sb = "01.00.00";
  std::string versao_layout = "0.08";
  std::vector<std::string> versoes_aceitas = {"0.06", "0.07", "0.08", "0.09", "0.10"};
  int sessoes_guardadas = 1000;
  // Refuse (x099) a session number already used in the last 100 sessions.
  bool recusar_sessao_repetida = true;
  int minutos_cancelamento = 30;
  std::string cert_emissao = "20250101000000";
  std::string cert_vencimento = "20300101000000";
};

// Reads settings text ("key=value" lines, "#" or ";" comments, "[section]"
// lines ignored); `pasta` is the folder relative state-file paths start from.
// Throws ErroEmulador naming the line for an unknown key or a bad value.
Configuracao LeConfiguracao(std::string_view texto, const std::string& pasta);

// Reads the settings file at `caminho`; an empty path gives the defaults
// with the state file in the system's temporary folder. Throws ErroEmulador
// when the file cannot be read or is invalid.
Configuracao CarregaConfiguracao(const std::string& caminho);

}  // namespace tarvo::emulator

#endif  // TARVO_EMULATOR_CONFIGURACAO_H_
