#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/selection/mapa_ao_vivo.h"

namespace quorvel {

class Tgeral;

// The table map: one button per table of the establishment, coloured by the table's state and
// rebuilt every 5 seconds (and whenever the tables' shared view changes), so that what other
// waiters do shows up. A tap opens the table's contents.
class Tfmapamesas : public ui::Form {
  public:
    explicit Tfmapamesas(ui::Session& session);

    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bvolta{&UnimPanel3, "bvolta"};
    ui::Timer timer{this, "timer"};

    // Rebuilds every table button from the server's shared view of the tables; other screens call
    // it to refresh the map. The timer leaves out the operator's parameter read, whose answer the
    // map does not use, so that a map on the screen costs the database nothing of its own.
    // `lido`: the tables' states to draw (by default read from the shared view).
    void criabotao(bool lerParametros = true, std::shared_ptr<const EstadoMesas> lido = nullptr);
    // Tap on the table button named `nome` ("teste" and the table number).
    void acaoBotao(std::string nome);
    void timerTimer();
    void bvoltaClick();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
    // Rebuilds the map when the tables' shared view changes, while the map lives.
    std::unique_ptr<MapaAoVivo> aoVivo_;
};

}  // namespace quorvel
