#pragma once
#include <string>

#include "orders/cardapio.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The variant picker: the variants of one product; a tap hands the variant to the quantity
// screen.
class Tfgrade : public ui::Form {
  public:
    explicit Tfgrade(ui::Session& session);

    ui::ListBox grade{this, "grade"};

    // The product whose variants are listed.
    std::string tcodgrade;

    void gradeClick();

  protected:
    void onShow() override;

  private:
    std::vector<orders::Variante> variantes_;  // the variants listed, in the list's order
};

}  // namespace quorvel
