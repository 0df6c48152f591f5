#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// Moves the line open on the item details screen to another open table: it gets the
// destination's number, the next line number there and the time of the move, and keeps the rest.
class Tfnumerotransfereprod : public ui::Form {
  public:
    explicit Tfnumerotransfereprod(ui::Session& session);

    ui::Panel paineltransfere{this, "paineltransfere"};
    ui::Label lvalor{&paineltransfere, "lvalor"};
    ui::NumberEdit tnumerotransfere{&paineltransfere, "tnumerotransfere"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button btransfere{&UnimPanel3, "btransfere"};
    ui::Button bsair{&UnimPanel3, "bsair"};

    // The destination as found in fecorca (empty when it has no header), and the line number the
    // moved line got there.
    std::string tmesadestino;
    std::int64_t tsequencia = 0;

    void btransfereClick();
    void transferirproduto();
    void bsairClick();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
