#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orders/cardapio.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/ordering/mesa_ao_vivo.h"

namespace quorvel {

class Tgeral;

// The product groups: where the waiter starts adding products to the current table or tab, and
// where leaving sends the new lines to production (orders/producao.h).
class Tfgrupos : public ui::Form {
  public:
    explicit Tfgrupos(ui::Session& session);

    ui::Button UnimButton1{this, "UnimButton1"};
    ui::ListBox grade{this, "grade"};
    ui::Button benviar{this, "benviar"};
    ui::Button bsairm{this, "bsairm"};

    void BuscaGrupos();
    void gradeClick();
    void UnimButton1Click();
    void bsairmClick();
    // Counts the unsent lines and sends them (asking first unless mesaac29 says not to). False
    // when no control number could be taken: the screen then stays open.
    bool pesquisaItem();
    // The question and, on yes, the send. False as above.
    bool pergunta();
    // Sends the unsent lines at once, without the question of "Sair", and closes the screen
    // when something went.
    void benviarClick();
    // Sends as "Enviar" does; true when the ordering screens are done with (sent, or the table
    // is gone), false when the waiter stays to try again.
    bool enviaAgora();
    // Redraws the number of lines waiting on "Enviar" (after an add on the product list).
    void atualizaEnviar();

  protected:
    // "Enviar" tapped as a colleague's send left nothing to send: says who sent it.
    bool lateClick(std::string_view control) override;
    void onCreate() override;
    void onShow() override;
    // Back from the product list: the lines waiting may have grown.
    void onUncovered() override;

  private:
    Tgeral& geral() const;
    std::vector<orders::Grupo> grupos_;  // the groups listed, in the list's order
    std::shared_ptr<void> ouve_;         // lines added from the product list
    // Sends the table's waiting lines to production (the new ones too when `novas`) and tells
    // the waiter how it went. False when nothing could be sent: the screen then stays open.
    bool enviaProducao(bool novas);
    void console(const std::string& texto);

    // Redraws the badge of "Enviar" when a colleague adds or sends on the table.
    std::unique_ptr<MesaAoVivo> aoVivo_;
};

}  // namespace quorvel
