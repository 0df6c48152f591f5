#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/ordering/itens_mesa.h"
#include "screens/ordering/mesa_ao_vivo.h"

namespace quorvel {

class Tgeral;

// The table contents: the order lines of table gnumeromesa so far. "Confirmar Mesa" opens the
// table (its header row) and shows the table functions; a table in closing is offered for
// reopening first.
class Tfmesa : public ui::Form {
  public:
    explicit Tfmesa(ui::Session& session);

    ui::Panel UnimPanel1{this, "UnimPanel1"};
    ui::ListBox grade{&UnimPanel1, "grade"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    // The short road first: straight to ordering (the table opened first when free), and the
    // send of lines left unsent. Then "Confirmar Mesa" and "Voltar" side by side: two rows of
    // buttons leave the list its height.
    // With courses: sends the next course held ("Disparar 2º tempo"), while one is.
    ui::Button bdisparar{&UnimPanel3, "bdisparar"};
    ui::Panel UnimPanelPedido{&UnimPanel3, "UnimPanelPedido", "container"};
    ui::Button badicionar{&UnimPanelPedido, "badicionar"};
    ui::Button benviar{&UnimPanelPedido, "benviar"};
    ui::Panel UnimPanelMesa{&UnimPanel3, "UnimPanelMesa", "container"};
    ui::Button bconfirma{&UnimPanelMesa, "bconfirma"};
    ui::Button bsairm{&UnimPanelMesa, "bsairm"};
    // How many lines the list holds and their total.
    ui::Label ltotal{&UnimPanel3, "ltotal"};

    // The line opened last with a double tap, as the item details screen takes it: product code
    // and line number.
    std::string tcodigo;
    std::string tsequencia;

    void buscaitens();
    void gradeDblClick();
    // A single tap on a line opens it too.
    void gradeClick();
    void bconfirmaClick();
    // Reads the closing state, then opens the table or asks whether to reopen it. The customer
    // identification runs it too, without showing this screen.
    void situacaodaMesa();
    void insertFecorca();
    void perguntaMesaFechada();
    // Answer to the reopen question.
    void abrirMesaFechada(bool AResult);
    void liberarMesa();
    void bsairmClick();
    // Opens the table as "Confirmar Mesa" does, then the product groups instead of the functions.
    void badicionarClick();
    // Sends the table's unsent lines without a question.
    void benviarClick();
    void bdispararClick();

  protected:
    // "Enviar" tapped as a colleague's send left nothing to send: says who sent it.
    bool lateClick(std::string_view control) override;
    void onCreate() override;
    void onShow() override;
    // Back from a line's details: the lines again (one may be gone or moved).
    void onUncovered() override;

  private:
    Tgeral& geral() const;
    // situacaodaMesa, going on to the product groups when `pedir`, else to the table functions.
    void abreMesa(bool pedir);
    ItensMesa itens_;             // the keys of the listed lines, in the list's order
    int tempoRetido_ = 0;         // the course bdisparar fires, as shown
    std::shared_ptr<void> ouve_;  // the kitchen's news of the table's lines
    // Redraws the list and the badge when a colleague, the kitchen or the back office changes the
    // table.
    std::unique_ptr<MesaAoVivo> aoVivo_;
};

}  // namespace quorvel
