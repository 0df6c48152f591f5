#pragma once
#include "screens/painel_numero.h"

namespace quorvel {

class Tgeral;

// The table a new tab belongs to. "Confirmar" takes a table number from 1 to the table count into
// the session's `diversos`; "Cancelar" leaves it empty, and the tab is not opened.
class Tfpeganumeromesa : public PainelNumero {
  public:
    explicit Tfpeganumeromesa(ui::Session& session);

    ui::Label& lvalor = rotulo();
    ui::NumberEdit& tnumeromesa = numero();
    ui::Panel& UnimPanel3 = base();
    ui::Button& bconfirma = confirma();
    ui::Button& bvolta = sair();

    void bconfirmaClick();
    void bvoltaClick();

  protected:
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
