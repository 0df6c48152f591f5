#include "screens/selection/fmapamesas.h"

#include "orders/abertura.h"
#include "orders/cabecalho_travado.h"
#include "orders/model.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "orders/vista_mesas.h"
#include "platform/format.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/ordering/fmesa.h"
#include "screens/selection/fcliente.h"
#include "screens/selection/legenda_mesa.h"
#include "session/tgeral.h"

namespace quorvel {

Tfmapamesas::Tfmapamesas(ui::Session& session) : TelaMapa(session, "fmapamesas", "Mapa de Mesas") {
    timer.onTimer = [this] { timerTimer(); };
}

void Tfmapamesas::timerTimer() {
    tique();
}

std::string Tfmapamesas::parametrosDesenho() const {
    const Tgeral& g = geral();
    return g.parametros.qtdmesasTexto() + "|" + g.parametros.temposemconsumoTexto();
}

void Tfmapamesas::criabotao(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) {
    Tgeral& g = geral();
    auto grade = comecaDesenho(lerParametros);
    if (!grade) return;

    // The count comes from the session; a text that is not a number stops the map here.
    const std::int64_t mesas = toInteger(g.parametros.qtdmesasTexto());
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
    const DateTime agoraCompleto = session().now();
    const TimeOfDay agora = agoraCompleto.time;
    for (std::int64_t n = 1; n <= mesas; ++n) {
        auto& b = grade->botao("teste" + std::to_string(n), static_cast<int>(n - 1));

        const CabecalhoMapa* c = estado->mesa(n);
        Tile tile;
        tile.numero = n;
        if (c) {
            tile.junta = c->numeromesajunta;
            tile.estado = estadoNoMapa(*c, toInteger(g.parametros.temposemconsumoTexto()), agora);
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
    const std::int64_t numero = toInteger(somenteNumeros(nome));
    g.escolheNumero(numero);
    // Everything opened from the table map works on tables.
    g.trabalhaComMesas();
    // Not caught: without the answer no screen may be chosen, and the platform reports it.
    const auto situacao =
        orders::situacaoParaAbrir(g.conexaousuarios, orders::Mesa{numero, orders::Tipo::mesa});
    const bool livre = situacao.como == orders::ParaAbrir::livre;
    // An open tab holds the number: its lines are not shown as the table's. Opening the table judges
    // the number again under the header's lock.
    if (situacao.como == orders::ParaAbrir::outroTipo) {
        session().showMessage(Html{"<center>" + html::escape(mensagemOutroTipo(numero, true)) + "</center>"});
        return;
    }
    if (g.parametros.mesaac27) {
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
