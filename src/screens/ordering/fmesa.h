#pragma once
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/ordering/itens_mesa.h"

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
    ui::Button bconfirma{&UnimPanel3, "bconfirma"};
    ui::Button bsairm{&UnimPanel3, "bsairm"};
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

  protected:
    void onCreate() override;
    void onShow() override;
    void onClose() override;

  private:
    Tgeral& geral() const;
    ItensMesa itens_;  // the keys of the listed lines, in the list's order
};

}  // namespace quorvel
