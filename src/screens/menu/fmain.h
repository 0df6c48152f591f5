#pragma once
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The main menu: the tab map and the table map with their counters, and "Sair", which ends the
// session.
class Tfmain : public ui::Form {
  public:
    explicit Tfmain(ui::Session& session);

    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Panel UnimContainerPanel1{&UnimScrollBox1, "UnimContainerPanel1", "container"};
    ui::Button bcomandas{&UnimContainerPanel1, "bcomandas"};
    ui::Button bmapamesas{&UnimContainerPanel1, "bmapamesas"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bsairm{&UnimPanel3, "bsairm"};

    // Loads the operator's parameters into the session and refreshes both counters.
    void onshow();
    void bcomandasClick();
    void bmapamesasClick();
    void bsairmClick();

  protected:
    void onCreate() override;
    void onShow() override;
    // Back from a map: the counters and the parameters again, as when it is shown.
    void onUncovered() override;
    void onClose() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
