#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "screens/selection/tela_mapa.h"

namespace quorvel {

// The table map: one button per table of the establishment, coloured by the table's state and
// rebuilt every 5 seconds (and whenever the tables' shared view changes), so that what other
// waiters do shows up. A tap opens the table's contents.
class Tfmapamesas : public TelaMapa {
  public:
    explicit Tfmapamesas(ui::Session& session);

    // Rebuilds every table button from the server's shared view of the tables; other screens call
    // it to refresh the map. The timer leaves out the operator's parameter read, whose answer the
    // map does not use, so that a map on the screen costs the database nothing of its own.
    // `lido`: the tables' states to draw (by default read from the shared view).
    void criabotao(bool lerParametros = true, std::shared_ptr<const EstadoMesas> lido = nullptr);
    // Tap on the table button named `nome` ("teste" and the table number).
    void acaoBotao(std::string nome) override;
    void timerTimer();

  protected:
    void desenha(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) override {
        criabotao(lerParametros, std::move(lido));
    }
    std::string parametrosDesenho() const override;
};

}  // namespace quorvel
