/*
 * Moves the current table to another number. trocamesa checks the typed number, runs
 * orders::trocamesa inside executaOperacao and, only if that succeeded, points the session at the
 * new number and closes. The functions menu underneath then reads its caption from the session.
 */
#include "screens/tableops/fnumtrocarmesa.h"

#include "orders/mesas.h"
#include "platform/format.h"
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
    // Set once here rather than in onShow, as the text does not name the current table.
    lvalor.setCaption("Trocar Para Mesa :");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bvolta.onClick = [this] { bvoltaClick(); };
}

Tgeral& Tfnumtrocarmesa::geral() const {
    return Tgeral::of(session());
}

void Tfnumtrocarmesa::onShow() {
    limpaNumeroMesa(tnumerotrocamesa, geral().parametros.qtdmesasOuZero());
}

void Tfnumtrocarmesa::bconfirmaClick() {
    trocamesa();
}

// Until the operation reports success the session keeps the old number, so a refusal or a failure
// leaves the waiter on the table he had.
void Tfnumtrocarmesa::trocamesa() {
    Tgeral& g = geral();
    const auto nova = numeroMesaDigitado(session(), tnumerotrocamesa, g.parametros.qtdmesasOuZero());
    if (!nova) return;
    const std::int64_t atual = g.numeroEscolhido().value_or(0);
    switch (executaOperacao(session(), [&]() -> std::optional<Html> {
        // Any result other than trocada is shown as the number being in use.
        if (orders::trocamesa(g.conexaousuarios, atual, *nova, numtrocamesa, g.tempos() != nullptr) ==
            orders::Troca::trocada)
            return std::nullopt;
        return kMesaEmUso;
    })) {
        case Desfecho::recusado:
            // A refused number is wiped, since another one is needed; after a failure it stays, so
            // the same move can be tried again.
            tnumerotrocamesa.clear();
            return;
        case Desfecho::falhou:
            return;
        case Desfecho::feito:
            break;
    }
    // Only now, with everything committed, does the session move to the new number (and the
    // menu with it, as it comes back on top).
    g.escolheNumero(*nova);
    close();
}

void Tfnumtrocarmesa::bvoltaClick() {
    close();
}

}  // namespace quorvel
