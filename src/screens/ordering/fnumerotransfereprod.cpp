/*
 * Moves one order line to another table whose number the waiter types. The opener fills `linha`
 * first; the confirm tap then runs transferirproduto, which checks the number, leaves the move
 * itself to orders::moveLinha and turns the outcome into a message, a close or both. Closing with
 * the ok result tells the opener that the line is no longer where it was.
 */
#include "screens/ordering/fnumerotransfereprod.h"

#include "orders/cabecalho_travado.h"
#include "orders/linhas.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "screens/avisa_falha.h"
#include "screens/selection/volta_mapa.h"
#include "session/tgeral.h"

namespace quorvel {

Tfnumerotransfereprod::Tfnumerotransfereprod(ui::Session& session)
    : PainelNumero(session, {.form = "fnumerotransfereprod",
                             .largura = 300,
                             .altura = 220,
                             .topo = "paineltransfere",
                             .rotulo = "lvalor",
                             .numero = "tnumerotransfere",
                             .confirma = "btransfere",
                             .legendaConfirma = "Transferir Produto"}) {
    lvalor.setCaption("Transferir Para Mesa :");
    tnumerotransfere.setLimits(1, 2147483647);
    btransfere.onClick = [this] { btransfereClick(); };
    bsair.onClick = [this] { bsairClick(); };
}

Tgeral& Tfnumerotransfereprod::geral() const {
    return Tgeral::of(session());
}

void Tfnumerotransfereprod::onShow() {
    // Each showing starts with an empty number; `linha` is left alone, as the opener sets it.
    tnumerotransfere.clear();
}

void Tfnumerotransfereprod::btransfereClick() {
    transferirproduto();
}

void Tfnumerotransfereprod::transferirproduto() {
    Tgeral& g = geral();
    const auto destino = numeroValido(tnumerotransfere.text());
    if (!destino) {
        session().showMessage("<center>Informe o número da mesa de destino.</center>"_html);
        return;
    }

    orders::ResultadoTransferencia r;
    try {
        r = orders::moveLinha(g.conexaousuarios, linha, *destino, session().now(), g.tempos() != nullptr);
    } catch (const MesaMudou& e) {
        // Besides the message, this case leaves for the map; other failures keep this screen open
        // for another try.
        avisaFalha(g, "Erro ao realizar troca em fecorca ", e);
        voltaAoMapa(session());
        return;
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao realizar troca em fecorca ", e);
        return;
    }
    // Copied before the outcome is judged, so both fields are overwritten on a refusal too.
    tmesadestino = r.mesadestino;
    tsequencia = r.sequencia;
    switch (r.como) {
        case orders::Transferencia::naoAberta:
            session().showMessage(
                "<center> A mesa não foi aberta ainda, não é possível transferir item. </center>"_html);
            return;  // the screen stays open for another number
        case orders::Transferencia::juntada:
            // If 12 was typed and it is joined to 10, the message names 10 as the table to use,
            // and the screen stays open.
            session().showMessage(Html{"<center>A mesa " + std::to_string(*destino) + " está junta à mesa " +
                                       std::to_string(r.juntaEm) + ": transfira para a mesa " +
                                       std::to_string(r.juntaEm) + ".</center>"});
            return;
        case orders::Transferencia::naoEncontrada:
            // Leaves the switch instead of returning: with the line gone there is nothing to
            // retry, so the screen closes with ok as after a move.
            session().showMessage("<center>Ítem não encontrado</center>"_html);
            break;
        case orders::Transferencia::movida:
            break;
    }
    // The line is elsewhere now (or gone): the details it was opened from close as well.
    setModalResult(ui::ModalResult::ok);
    close();
}

void Tfnumerotransfereprod::bsairClick() {
    close();
}

}  // namespace quorvel
