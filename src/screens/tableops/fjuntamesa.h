#pragma once
#include <cstdint>

#include "screens/painel_numero.h"

namespace quorvel {

class Tgeral;

// The join screen: another table's lines and header join the current table (gnumeromesa). Shown
// modally by the table functions menu; after a join its modal result is ok and the menu closes.
class Tfjuntamesa : public PainelNumero {
  public:
    explicit Tfjuntamesa(ui::Session& session);

    ui::Panel& paineltransfere = *topo();
    ui::Label& labelnummesa = rotulo();
    ui::NumberEdit& tnumerojunta = numero();
    ui::Panel& UnimPanel3 = base();
    ui::Button& bconfirma = confirma();
    ui::Button& bsair = sair();

    // The highest line number of the current table, read inside the join.
    int tsequencia = 0;

    void bconfirmaClick();
    void bsairClick();

  protected:
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
