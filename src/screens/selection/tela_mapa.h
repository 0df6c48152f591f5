#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/selection/grade_mapa.h"
#include "screens/selection/mapa_ao_vivo.h"

namespace quorvel {

class Tgeral;
struct EstadoMesas;

// What the table map and the tab map share: the scroll box of buttons, the bottom panel with
// "Voltar", the 5-second timer and the rebuild whenever the tables' shared view changes. Each map
// draws its own buttons (`desenha`) and answers their taps (`acaoBotao`).
class TelaMapa : public ui::Form {
  public:
    TelaMapa(ui::Session& session, const char* form, const char* caption);

    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bvolta{&UnimPanel3, "bvolta"};
    ui::Timer timer{this, "timer"};

    // Tap on the button named `nome`.
    virtual void acaoBotao(std::string nome) = 0;
    void bvoltaClick();

  protected:
    // Rebuilds every button: `lerParametros` with the operator's parameter read first (the timer
    // and the shared view leave it out), `lido` the tables' states to draw (by default read from
    // the shared view).
    virtual void desenha(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) = 0;
    // The empty grid a drawing fills, after the operator's parameter read when asked; nullopt when
    // that read failed (the waiter was shown why).
    std::optional<GradeMapa> comecaDesenho(bool lerParametros);

    void onCreate() override;
    void onShow() override;
    Tgeral& geral() const;

  private:
    std::unique_ptr<MapaAoVivo> aoVivo_;
};

}  // namespace quorvel
