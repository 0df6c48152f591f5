#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The product list: the table-sale products of one group, or those found by a search text or
// code. A tap opens the variant picker, or the quantity screen for a product without variants.
class Tfprodutosmesa : public ui::Form {
  public:
    explicit Tfprodutosmesa(ui::Session& session);

    ui::Label UnimLabel1{this, "UnimLabel1"};
    ui::Edit tdescricao{this, "tdescricao"};
    ui::Label labelnenhumproduto{this, "labelnenhumproduto"};
    ui::ListBox grade{this, "grade"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bsairm{&UnimPanel3, "bsairm"};

    // Group filter (a produtos.grupo value); empty for no filter.
    std::string tcodigo;
    // Code of the product last tapped.
    std::string tcodigograde;

    void buscaProdutos();
    void tdescricaoChange();
    void gradeClick();
    void buscagrade();
    void bsairmClick();
    // A search that found nothing shows an empty list that says so.
    void nenhumProduto();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
