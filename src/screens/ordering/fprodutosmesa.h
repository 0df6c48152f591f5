#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orders/cardapio.h"
#include "orders/vista_esgotados.h"
#include "platform/fixed.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/ordering/mesa_ao_vivo.h"
#include "session/ao_vivo.h"

namespace quorvel {

class Tgeral;

// The product list: the table-sale products of one group, or those found by a search text or
// code. A tap opens the variant picker, or the quantity screen for a product without variants.
// Beside that road, the common round is short here: the groups side by side on top, a quantity
// stepper, an add button on each product that writes the line at once and keeps the list open,
// and "Enviar". With the sold-out marks on, each product shows its mark as it changes, and a
// waiter allowed to delete lines marks one from here.
class Tfprodutosmesa : public ui::Form {
  public:
    explicit Tfprodutosmesa(ui::Session& session);

    ui::ListBox gradegrupos{this, "gradegrupos"};
    ui::Panel UnimPanelQuantidade{this, "UnimPanelQuantidade", "container"};
    ui::Button bmenos{&UnimPanelQuantidade, "bmenos"};
    ui::Edit tquantidade{&UnimPanelQuantidade, "tquantidade"};
    ui::Button bmais{&UnimPanelQuantidade, "bmais"};
    // With courses on: the course of the next add, its group's until a tap chooses one.
    ui::Button btempo{this, "btempo"};
    ui::Label UnimLabel1{this, "UnimLabel1"};
    ui::Edit tdescricao{this, "tdescricao"};
    ui::Label labelnenhumproduto{this, "labelnenhumproduto"};
    ui::ListBox grade{this, "grade"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button benviar{&UnimPanel3, "benviar"};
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

    void gradegruposClick();
    void bmenosClick();
    void bmaisClick();
    void btempoClick();
    // The add button of a product: the line with the stepper's quantity, at once (a product with
    // variants opens the picker as a tap does).
    void adicionaDireto();
    // Sends the unsent lines at once and leaves the ordering screens.
    void benviarClick();

  protected:
    // "Enviar" tapped as a colleague's send left nothing to send: says who sent it.
    bool lateClick(std::string_view control) override;
    void onCreate() override;
    void onShow() override;
    void onUncovered() override;

  private:
    Tgeral& geral() const;
    void mostraGrupos();
    void somaQuantidade(std::int64_t delta);
    // Draws the products listed with their marks (those last read when `leMarcas` is false).
    void desenhaProdutos(bool leMarcas);
    void seguirEsgotados();

    std::vector<orders::Grupo> grupos_;             // the groups on top, in the list's order
    std::vector<orders::ProdutoDaLista> produtos_;  // the products listed, in the list's order
    // Redraws the badge of "Enviar" when a colleague adds or sends on the table.
    std::unique_ptr<MesaAoVivo> aoVivo_;
    std::shared_ptr<VistaEsgotados> esgotados_;  // null while the marks are off
    std::unique_ptr<AoVivo> aoVivoEsgotados_;
    std::optional<int> tempo_;  // chosen for the next add; none: the product's group's
    void mostraTempo();
};

}  // namespace quorvel
