#pragma once
#include <cstdint>
#include <string>

#include "orders/linhas.h"
#include "screens/painel_numero.h"

namespace quorvel {

class Tgeral;

// Moves the line open on the item details screen to another open table: it gets the
// destination's number, the next line number there and the time of the move, and keeps the rest.
class Tfnumerotransfereprod : public PainelNumero {
  public:
    explicit Tfnumerotransfereprod(ui::Session& session);

    ui::Panel& paineltransfere = *topo();
    ui::Label& lvalor = rotulo();
    ui::NumberEdit& tnumerotransfere = numero();
    ui::Panel& UnimPanel3 = base();
    ui::Button& btransfere = confirma();
    ui::Button& bsair = sair();

    // The line to move, as the item details hand it over.
    orders::LinhaDaMesa linha;
    // The destination as found in fecorca (empty when it has no header), and the line number the
    // moved line got there.
    std::string tmesadestino;
    std::int64_t tsequencia = 0;

    void btransfereClick();
    void transferirproduto();
    void bsairClick();

  protected:
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
