#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The release screen: a table joined into another gets its number back (its header goes; the
// lines it brought stay with the table it was joined into).
class Tfliberarmesa : public ui::Form {
  public:
    explicit Tfliberarmesa(ui::Session& session);

    ui::Panel paineltransfere{this, "paineltransfere"};
    ui::Label labelnummesa{&paineltransfere, "labelnummesa"};
    ui::NumberEdit tnumerolibera{&paineltransfere, "tnumerolibera"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bconfirma{&UnimPanel3, "bconfirma"};
    ui::Button bsair{&UnimPanel3, "bsair"};

    // The numeromesajunta read for the typed table; empty when it is not joined.
    std::string tmesadestino;

    void bconfirmaClick();
    void bsairClick();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
