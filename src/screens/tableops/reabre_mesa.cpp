/*
 * Runs the reopening of the current table for a screen and turns each caught exception into a
 * message and a plain false.
 */
#include "screens/tableops/reabre_mesa.h"

#include "orders/abertura.h"
#include "orders/cabecalho_travado.h"
#include "screens/avisa_falha.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho.h"
#include "session/tgeral.h"

namespace quorvel {

bool reabreMesa(ui::Session& s) {
    Tgeral& g = Tgeral::of(s);
    try {
        orders::reabreMesa(g.conexaousuarios, g.mesaAtual());
        // Failure comes only as an exception, so reaching this line means success.
        return true;
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao Fechar Mesa ", e);
        voltaAoMapa(s);
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao Fechar Mesa ", e);
    }
    return false;
}

}  // namespace quorvel
