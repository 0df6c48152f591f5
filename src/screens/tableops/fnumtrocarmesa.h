#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The change of number: the whole current table (header, lines, tables joined into it, tabs tied
// to it) moves to a free number; the session and the functions menu go with it.
class Tfnumtrocarmesa : public ui::Form {
  public:
    explicit Tfnumtrocarmesa(ui::Session& session);

    ui::Panel UnimPanel11{this, "UnimPanel11"};
    ui::Label lvalor{&UnimPanel11, "lvalor"};
    ui::NumberEdit tnumerotrocamesa{this, "tnumerotrocamesa"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bconfirma{&UnimPanel3, "bconfirma"};
    ui::Button bvolta{&UnimPanel3, "bvolta"};

    // The header number found for the typed number; empty when it is free.
    std::string numtrocamesa;

    void bconfirmaClick();
    void bvoltaClick();
    void trocamesa();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
