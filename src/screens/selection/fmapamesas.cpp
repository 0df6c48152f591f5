#include "screens/selection/fmapamesas.h"

#include "orders/abertura.h"
#include "platform/format.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/ordering/fmesa.h"
#include "screens/selection/fcliente.h"
#include "screens/selection/legenda_mesa.h"
#include "session/cabecalho_travado.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"
#include "session/vista_mesas.h"

namespace quorvel {

Tfmapamesas::Tfmapamesas(ui::Session& session) : TelaMapa(session, "fmapamesas", "Mapa de Mesas") {
    timer.onTimer = [this] { timerTimer(); };
}

void Tfmapamesas::timerTimer() {
    criabotao(false);
}

void Tfmapamesas::criabotao(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) {
    Tgeral& g = geral();
    auto grade = comecaDesenho(lerParametros);
    if (!grade) return;

    // The count comes from the session; a text that is not a number stops the map here.
    const std::int64_t mesas = toInteger(g.gqtdmesas);
    if (mesas < 1) return;
    // Every table's state from the server's shared view, read once for the whole map.
    std::shared_ptr<const EstadoMesas> estado;
    try {
        estado = lido ? std::move(lido) : g.vistaMesas()->estado();
        estado->confirma();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar estado da mesa", e);
        return;
    }
    // Times of day only: a line from before midnight is not idle just after it.
    const DateTime agoraCompleto = session().now();
    const long agora = agoraCompleto.time.msSinceMidnight();
    for (std::int64_t n = 1; n <= mesas; ++n) {
        auto& b = grade->botao("teste" + std::to_string(n), static_cast<int>(n - 1));

        const CabecalhoMapa* c = estado->mesa(n);
        Tile tile;
        tile.numero = n;
        if (c) {
            const bool fechando = c->mesafecha == model::kSim;
            tile.junta = c->numeromesajunta;
            tile.estado = tile.junta != 0 ? EstadoMesa::junta
                          : fechando      ? EstadoMesa::fechamento
                                          : EstadoMesa::ocupada;
            const std::int64_t limite = toInteger(g.gtemposemconsumo);
            const long ultimo = c->hora.asTime().msSinceMidnight();
            if (ultimo + limite * 60000 < agora && !fechando && tile.junta == 0)
                tile.estado = EstadoMesa::ociosa;
            tile.naoEnviadas = c->naoEnviadas;
            if (tile.junta == 0) tile.minutos = minutosDesdeUltima(*c, agoraCompleto);
        }
        b.setEnabled(tile.estado != EstadoMesa::junta);
        b.setStyleClass(classeTile(tile.estado));
        b.setCaption(legendaTile(tile));
        if (c) marcaProntos(g, b, n);
    }
}

void Tfmapamesas::acaoBotao(std::string nome) {
    Tgeral& g = geral();
    g.gnumeromesa = somenteNumeros(nome);
    // Everything opened from the table map works on tables.
    g.gcomanda.clear();
    // Not caught: without the answer no screen may be chosen, and the platform reports it.
    const auto situacao = orders::situacaoMesa(g.conexaousuarios, toInteger(g.gnumeromesa));
    const bool livre = !situacao;
    // An open tab holds the number: its lines are not shown as the table's. Opening the table judges
    // the number again under the header's lock.
    if (!livre && upper(trim(situacao->comanda)) == model::kSim) {
        session().showMessage(
            Html{"<center>" + html::escape(mensagemOutroTipo(toInteger(g.gnumeromesa), true)) + "</center>"});
        return;
    }
    if (flagExact(g.mesaac27)) {
        if (livre) {
            // A free table asks for the customer first.
            session().form<Tfcliente>().showModal();
            return;
        }
        session().form<Tfmesa>().show();
        return;
    }
    try {
        session().form<Tfmesa>().showModal();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela confirmação de mesa", e);
    }
}

}  // namespace quorvel
