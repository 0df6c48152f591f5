#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "orders/linhas.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

namespace quorvel {

class Tgeral;

// The partial bill of chosen lines, from the table functions: the lines of the current table or
// tab, each a tap to choose or drop; "Imprimir" asks how many people those lines are for and
// prints their bill alone (the table's partial bill divides the whole table equally).
class Tfcontaitens : public ui::Form {
  public:
    explicit Tfcontaitens(ui::Session& session);

    ui::Label labelinfo{this, "labelinfo"};
    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Label ltotal{&UnimPanel3, "ltotal"};
    ui::Panel UnimPanelBotoes{&UnimPanel3, "UnimPanelBotoes", "container"};
    ui::Button bimprimir{&UnimPanelBotoes, "bimprimir"};
    ui::Button bvolta{&UnimPanelBotoes, "bvolta"};

    // Chooses line `indice` of the list, or drops it.
    void itemClick(std::size_t indice);
    void bimprimirClick();
    // Callback of the prompt for the number of people: prints the bill of the chosen lines.
    void ImprimirContaDosItens(bool AResult, const std::string& AText);
    void bvoltaClick();

  protected:
    void onCreate() override;
    void onShow() override;

  private:
    Tgeral& geral() const;
    // Reads the table's lines again; nothing chosen.
    void carrega();
    void desenhaLinha(std::size_t indice);
    void mostraTotal();

    struct Linha {
        orders::ItemDaMesa item;
        bool escolhida = false;
        ui::Button* botao = nullptr;  // owned by the scroll box; freed with its run-time controls
    };
    std::vector<Linha> linhas_;
};

}  // namespace quorvel
