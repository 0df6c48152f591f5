#pragma once
#include <string>

#include "screens/painel_numero.h"

namespace quorvel {

class Tgeral;

// The change of number: the whole current table (header, lines, tables joined into it, tabs tied
// to it) moves to a free number; the session and the functions menu go with it.
class Tfnumtrocarmesa : public PainelNumero {
  public:
    explicit Tfnumtrocarmesa(ui::Session& session);

    ui::Panel& UnimPanel11 = *topo();
    ui::Label& lvalor = rotulo();
    ui::NumberEdit& tnumerotrocamesa = numero();
    ui::Panel& UnimPanel3 = base();
    ui::Button& bconfirma = confirma();
    ui::Button& bvolta = sair();

    // The header number found for the typed number; empty when it is free.
    std::string numtrocamesa;

    void bconfirmaClick();
    void bvoltaClick();
    void trocamesa();

  protected:
    void onShow() override;

  private:
    Tgeral& geral() const;
};

}  // namespace quorvel
