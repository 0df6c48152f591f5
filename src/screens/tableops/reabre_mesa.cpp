/*
 * Takes the session's current number, has travaParaAbrir accept it for the session's kind, and
 * only then writes `mesafecha`. Failures end here as a notice and a false result, never as an
 * exception from the unit of work.
 */
#include "screens/tableops/reabre_mesa.h"

#include "platform/db/transaction.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho_travado.h"
#include "session/tgeral.h"

namespace quorvel {

bool reabreMesa(ui::Session& s) {
    Tgeral& g = Tgeral::of(s);
    try {
        const std::int64_t numero = numeroAtual(g);
        db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
            // Gone, or its number now held by the other kind: says which.
            if (!travaParaAbrir(t, numero, g.modoComanda())) throw MesaMudou();
            t.executeExactly(1, "update fecorca set mesafecha=? where numero=?", {std::string(), numero});
        });
        return true;
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao Fechar Mesa ", e);
        // Just this failure leaves the screen for the map; others stay where they are.
        voltaAoMapa(s);
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao Fechar Mesa ", e);
    }
    return false;
}

}  // namespace quorvel
