#pragma once
#include <string>

#include "screens/painel_numero.h"

namespace quorvel {

class Tgeral;

// The release screen: a table joined into another gets its number back (its header goes; the
// lines it brought stay with the table it was joined into).
class Tfliberarmesa : public PainelNumero {
  public:
    explicit Tfliberarmesa(ui::Session& session);

    ui::Panel& paineltransfere = *topo();
    ui::Label& labelnummesa = rotulo();
    ui::NumberEdit& tnumerolibera = numero();
    ui::Panel& UnimPanel3 = base();
    ui::Button& bconfirma = confirma();
    ui::Button& bsair = sair();

    // The numeromesajunta read for the typed table; empty when it is not joined.
    std::string tmesadestino;

    void bconfirmaClick();
    void bsairClick();

  protected:
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
