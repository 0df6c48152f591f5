#include "screens/tableops/fnumtrocarmesa.h"

#include "orders/mesas.h"
#include "platform/format.h"
#include "screens/tableops/ffuncoesmesa.h"
#include "screens/tableops/numero_mesa.h"
#include "session/tgeral.h"

namespace quorvel {

Tfnumtrocarmesa::Tfnumtrocarmesa(ui::Session& session)
    : PainelNumero(session, {.form = "fnumtrocarmesa",
                             .largura = 320,
                             .altura = 300,
                             .topo = "UnimPanel11",
                             .azul = true,
                             .rotulo = "lvalor",
                             .numero = "tnumerotrocamesa",
                             .numeroNoTopo = false,
                             .sair = "bvolta",
                             .mascaraSair = "Aguarde ..."}) {
    lvalor.setCaption("Trocar Para Mesa :");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bvolta.onClick = [this] { bvoltaClick(); };
}

Tgeral& Tfnumtrocarmesa::geral() const {
    return Tgeral::of(session());
}

void Tfnumtrocarmesa::onShow() {
    limpaNumeroMesa(tnumerotrocamesa, geral().gqtdmesas);
}

void Tfnumtrocarmesa::bconfirmaClick() {
    trocamesa();
}

void Tfnumtrocarmesa::trocamesa() {
    Tgeral& g = geral();
    const auto nova = numeroMesaDigitado(session(), tnumerotrocamesa, g.gqtdmesas);
    if (!nova) return;
    const std::int64_t atual = parseInteger(g.gnumeromesa).value_or(0);
    switch (executaOperacao(
        session(), [&] { return orders::trocamesa(g.conexaousuarios, atual, *nova, numtrocamesa); })) {
        case Desfecho::recusado:
            tnumerotrocamesa.clear();
            return;
        case Desfecho::falhou:
            return;
        case Desfecho::feito:
            break;
    }
    // Only now, with everything committed, do the session and the menu move to the new number.
    close();
    g.gnumeromesa = std::to_string(*nova);
    if (auto* menu = session().findForm<Tffuncoesmesa>()) menu->setCaption("Mesa " + g.gnumeromesa);
}

void Tfnumtrocarmesa::bvoltaClick() {
    close();
}

}  // namespace quorvel
