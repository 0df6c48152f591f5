#pragma once
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The table a new tab belongs to. "Confirmar" takes a table number from 1 to the table count into
// the session's `diversos`; "Cancelar" leaves it empty, and the tab is not opened.
class Tfpeganumeromesa : public ui::Form {
  public:
    explicit Tfpeganumeromesa(ui::Session& session);

    ui::Label lvalor{this, "lvalor"};
    ui::NumberEdit tnumeromesa{this, "tnumeromesa"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bconfirma{&UnimPanel3, "bconfirma"};
    ui::Button bvolta{&UnimPanel3, "bvolta"};

    void bconfirmaClick();
    void bvoltaClick();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
