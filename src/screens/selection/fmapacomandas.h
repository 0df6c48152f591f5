#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/query.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/selection/legenda_mesa.h"

namespace quorvel {

class Tgeral;

// One open tab as the tab map shows it.
struct ComandaAberta {
    std::int64_t numero = 0;
    EstadoMesa estado = EstadoMesa::livre;
};

// The open tabs in number order with the state each one shows: free, or in closing. Read with
// one statement; every screen that draws tabs takes their state from here.
std::vector<ComandaAberta> leComandasAbertas(db::Query& q);

// The tab map: a new-tab button followed by one button per open tab, rebuilt from the database
// every 5 seconds like the table map. A tap leads to the chooser, where the tab's number is
// confirmed (or to the customer identification first, for a new tab when the operator asks it).
class Tfmapacomandas : public ui::Form {
  public:
    explicit Tfmapacomandas(ui::Session& session);

    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bvolta{&UnimPanel3, "bvolta"};
    ui::Timer timer{this, "timer"};

    // Rebuilds every button from the database; the chooser calls it when it is left.
    void criacomanda();
    // Tap on the button named `nome`: "teste" (new tab) or "teste" and the tab number.
    void acaoBotao(std::string nome);
    void bvoltaClick();

    static constexpr int kAlturaBotao = 50;

  protected:
    void onCreate() override;  // UnimFormCreate
    void onShow() override;    // UnimFormShow

  private:
    Tgeral& geral() const;
    void abreEscolha();
};

}  // namespace quorvel
