#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screens/selection/legenda_mesa.h"
#include "screens/selection/tela_mapa.h"

namespace quorvel {

struct EstadoMesas;

// One open tab as the tab map shows it.
struct ComandaAberta {
    std::int64_t numero = 0;
    EstadoMesa estado = EstadoMesa::livre;
    std::int64_t naoEnviadas = 0;              // lines not sent yet
    const CabecalhoMapa* cabecalho = nullptr;  // in the view it was read from
};

// The open tabs in number order with the state each one shows: free, or in closing, from the
// tables' shared view; every screen that draws tabs takes their state from here. Raises the
// view's error when its read failed.
std::vector<ComandaAberta> comandasAbertas(const EstadoMesas& estado);

// The tab map: a new-tab button followed by one button per open tab, rebuilt every 5 seconds
// (and whenever the tables' shared view changes) like the table map. A tap leads to the chooser, where the
// tab's number is confirmed (or to the customer identification first, for a new tab when the operator asks
// it).
class Tfmapacomandas : public TelaMapa {
  public:
    explicit Tfmapacomandas(ui::Session& session);

    // Rebuilds every button from the tables' shared view; the chooser calls it when it is left. The
    // timer leaves out the operator's parameter read, as on the table map.
    // `lido`: the tables' states to draw (by default read from the shared view).
    void criacomanda(bool lerParametros = true, std::shared_ptr<const EstadoMesas> lido = nullptr);
    // Tap on the button named `nome`: "teste" (new tab) or "teste" and the tab number.
    void acaoBotao(std::string nome) override;

  protected:
    void desenha(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) override {
        criacomanda(lerParametros, std::move(lido));
    }

  private:
    void abreEscolha();
};

}  // namespace quorvel
