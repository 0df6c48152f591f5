#include "screens/tableops/fnumtrocarmesa.h"

#include "orders/mesas.h"
#include "platform/format.h"
#include "screens/tableops/ffuncoesmesa.h"
#include "screens/tableops/numero_mesa.h"
#include "screens/tableops/painel_numero.h"
#include "session/tgeral.h"

namespace quorvel {

Tfnumtrocarmesa::Tfnumtrocarmesa(ui::Session& session) : ui::Form(session, "fnumtrocarmesa") {
    setTitleBar(false);
    setSize(320, 300);
    pintaPainelNumero(UnimPanel11, lvalor, tnumerotrocamesa);
    lvalor.setCaption("Trocar Para Mesa :");
    pintaBotoes(UnimPanel3, bconfirma, "Confirmar", bvolta, "Aguarde ...");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bvolta.onClick = [this] { bvoltaClick(); };
}

Tgeral& Tfnumtrocarmesa::geral() const {
    return Tgeral::of(session());
}

void Tfnumtrocarmesa::onCreate() {
    fitToScreen(64);
}

void Tfnumtrocarmesa::onShow() {
    tnumerotrocamesa.clear();
    tnumerotrocamesa.setLimits(1, parseInteger(geral().gqtdmesas).value_or(0));
}

void Tfnumtrocarmesa::bconfirmaClick() {
    trocamesa();
}

void Tfnumtrocarmesa::trocamesa() {
    Tgeral& g = geral();
    const auto lido = leNumeroMesa(tnumerotrocamesa.text(), g.gqtdmesas);
    if (const Html* mensagem = std::get_if<Html>(&lido)) {
        session().showMessage(*mensagem);
        return;
    }
    const std::int64_t nova = std::get<std::int64_t>(lido);
    const std::int64_t atual = parseInteger(g.gnumeromesa).value_or(0);
    try {
        if (auto recusa = orders::trocamesa(g.conexaousuarios, atual, nova, numtrocamesa)) {
            session().showMessage(*recusa);
            tnumerotrocamesa.clear();
            return;
        }
    } catch (const orders::FalhaMesa& f) {
        relataFalha(session(), f);
        return;
    }
    // Only now, with everything committed, do the session and the menu move to the new number.
    close();
    g.gnumeromesa = std::to_string(nova);
    if (auto* menu = session().findForm<Tffuncoesmesa>()) menu->setCaption("Mesa " + g.gnumeromesa);
}

void Tfnumtrocarmesa::bvoltaClick() {
    close();
}

}  // namespace quorvel
