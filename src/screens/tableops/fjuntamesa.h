#pragma once
#include <cstdint>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The join screen: another table's lines and header join the current table (gnumeromesa). Shown
// modally by the table functions menu; after a join its modal result is ok and the menu closes.
class Tfjuntamesa : public ui::Form {
  public:
    explicit Tfjuntamesa(ui::Session& session);

    ui::Panel paineltransfere{this, "paineltransfere"};
    ui::Label labelnummesa{&paineltransfere, "labelnummesa"};
    ui::NumberEdit tnumerojunta{&paineltransfere, "tnumerojunta"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bconfirma{&UnimPanel3, "bconfirma"};
    ui::Button bsair{&UnimPanel3, "bsair"};

    // The highest line number of the current table, read inside the join.
    int tsequencia = 0;

    void bconfirmaClick();
    void bsairClick();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
