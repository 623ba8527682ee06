// What start-up asks of the SAT device component: choose its library,
// receive the service's configuration and folders, initialise, and run the
// first status query. The service holds one Dispositivo for its whole life;
// the component behind it calls the service's nfSat* handlers for its events.
#ifndef TARVO_SERVICE_DISPOSITIVO_H_
#define TARVO_SERVICE_DISPOSITIVO_H_

#include <string>

namespace tarvo::service {

// The configuration values start-up gives the component.
struct ConfiguracaoDispositivo {
  int ide_numeroCaixa = 0;
  std::string ide_CNPJ;   // the software house
  std::string emit_CNPJ;  // the store
  std::string emit_IE;
  bool operator==(const ConfiguracaoDispositivo&) const = default;
};

class Dispositivo {
 public:
  virtual ~Dispositivo() = default;

  // Selects the stdcall library binding and the library path; returns the
  // component's resulting NomeDLL. Throws tarvo::Erro when the binding
  // cannot change.
  virtual std::string DefineBiblioteca(const std::string& nome_dll) = 0;
  // Sets the sale and cancellation CF-e folders.
  virtual void DefinePastasCFe(const std::string& pasta) = 0;
  // Applies the configuration, with the fixed settings of the service
  // (homologation, Simples Nacional, UTF-8, layout 0.07).
  virtual void Configura(const ConfiguracaoDispositivo& config) = 0;
  // Loads and binds the library. Throws tarvo::Erro with the component's
  // message when it cannot.
  virtual void Inicializa() = 0;
  // Runs ConsultarStatusOperacional; returns the raw answer. Throws
  // tarvo::Erro with the component's message.
  virtual std::string ConsultarStatusOperacional() = 0;
};

// A component not connected to any device: it keeps what it is given, loads
// nothing, and every status query answers with an empty text.
class DispositivoAusente final : public Dispositivo {
 public:
  std::string DefineBiblioteca(const std::string& nome_dll) override {
    nome_dll_ = nome_dll;
    return nome_dll_;
  }
  void DefinePastasCFe(const std::string& pasta) override { pasta_cfe_ = pasta; }
  void Configura(const ConfiguracaoDispositivo& config) override { config_ = config; }
  void Inicializa() override {}
  std::string ConsultarStatusOperacional() override { return {}; }

  const std::string& nome_dll() const { return nome_dll_; }
  const std::string& pasta_cfe() const { return pasta_cfe_; }
  const ConfiguracaoDispositivo& config() const { return config_; }

 private:
  std::string nome_dll_;
  std::string pasta_cfe_;
  ConfiguracaoDispositivo config_;
};

}  // namespace tarvo::service

#endif  // TARVO_SERVICE_DISPOSITIVO_H_
