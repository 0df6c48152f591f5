#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/ordering/itens_mesa.h"
#include "screens/ordering/mesa_ao_vivo.h"

namespace quorvel {

class Tgeral;

// The chooser: the waiter types the number of a tab (or a table), sees its lines, and confirms;
// a tab that is not open yet gets its header, then the table functions menu opens. A number in
// closing is offered for reopening.
class Tfescolhemesa : public ui::Form {
  public:
    explicit Tfescolhemesa(ui::Session& session);

    ui::Label labelinfo{this, "labelinfo"};
    ui::Panel painelcima{this, "painelcima"};
    ui::NumberEdit tnumeromesa{&painelcima, "tnumeromesa"};
    ui::ListBox grade{this, "grade"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bconfirma{&UnimPanel3, "bconfirma"};
    // The lines of this number not sent yet (after "Não" at "Sair"), sent without a question.
    ui::Button benviar{&UnimPanel3, "benviar"};
    ui::Button bsairm{&UnimPanel3, "bsairm"};

    // The first tab number the operator may use (0 without a parameter row).
    std::int64_t inicialnumcomanda = 0;

    void tnumeromesaExit();
    // Fills the list with the lines of the number in the field; other screens call it to refresh.
    void buscap();
    void benviarClick();
    void bconfirmaClick();
    void situacaoMesa();
    // Opens the header of the tab; false when it was not opened (refused, failed or given up), in
    // which case the waiter has been told why.
    bool adicionaprodutosM();
    void perguntaMesaFecha();
    void ReabrirMesa(bool AResult);
    void liberaMesa();
    void gradeDblClick();
    // A single tap on a line opens it too.
    void gradeClick();
    void bsairmClick();

    // The number in the field when it is one a header may have (1 to 500000).
    std::optional<std::int64_t> numeroDigitado() const;

  protected:
    // "Enviar" tapped as a colleague's send left nothing to send: says who sent it.
    bool lateClick(std::string_view control) override;
    void onCreate() override;
    void onShow() override;
    // Back from the table functions, the ordering or a line's details: the lines again.
    void onUncovered() override;
    void onClose() override;

  private:
    Tgeral& geral() const;
    void limpa();
    void recusa(const std::string& texto);

    ItensMesa itens_;             // the keys of the listed lines, in the list's order
    std::shared_ptr<void> ouve_;  // the kitchen's news of the tab's lines
    // Redraws the list when the number shown changes elsewhere.
    std::unique_ptr<MesaAoVivo> aoVivo_;
};

}  // namespace quorvel
