/*
 * Builds the start menu and keeps its two badges and the operator's settings fresh. Showing the
 * form and uncovering it both run onshow, which copies limits and menu parameters into the
 * session's shared Tgeral and takes the counts from the shared table view. The two map buttons
 * open their screens over this one, while the exit button only closes the form, and the closing
 * itself signs the operator out.
 */
#include "screens/menu/fmain.h"

#include "orders/abertura.h"
#include "orders/model.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "orders/vista_mesas.h"
#include "screens/botao_vermelho.h"
#include "screens/selection/fmapacomandas.h"
#include "screens/selection/fmapamesas.h"
#include "session/entrada.h"
#include "session/tgeral.h"

namespace quorvel {
Tfmain::Tfmain(ui::Session& session) : ui::Form(session, "fmain") {
    setCaption("Comanda Eletrônica");
    setTitleBar(true);
    setColor("#ffffff");
    UnimScrollBox1.setAlign(ui::Align::client);
    UnimContainerPanel1.setAlign(ui::Align::top);
    UnimContainerPanel1.setLayout("center");

    bcomandas.setCaption(R"(<i class="fa fa-barcode fa-2x"></i><br> Comanda)"_html);
    bcomandas.setSize(130, 100);
    bcomandas.setBadge("0");
    bcomandas.setStyleClass("BotaoEscuro");
    bcomandas.setUi("action");
    bcomandas.onClick = [this] { bcomandasClick(); };

    bmapamesas.setCaption(R"(<i class="fa fa-cutlery fa-2x"></i><br>Mapa de <br> Mesas)"_html);
    bmapamesas.setSize(130, 100);
    bmapamesas.setBadge("?");
    bmapamesas.setStyleClass("BotaoAzul");
    bmapamesas.setUi("action");
    bmapamesas.setMask("Carregando mesas ...");
    bmapamesas.onClick = [this] { bmapamesasClick(); };

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    UnimPanel3.setBorder(true);
    botaoVermelho(bsairm, "Sair"_html, "Saindo ...", [this] { bsairmClick(); });
}

Tgeral& Tfmain::geral() const {
    return Tgeral::of(session());
}

void Tfmain::onCreate() {
    orders::apagaCabecalhosSemNumero(geral().conexaousuarios, session().id());
}

void Tfmain::onShow() {
    onshow();
}

void Tfmain::onUncovered() {
    onshow();
}

void Tfmain::onshow() {
    Tgeral& g = geral();
    aplicaLimites(g.parametros, leLimitesDoOperador(g.conexaousuarios, g.gusuario));

    // Both counters from the tables' shared view: every tab header, every open table that is not
    // a tab. A failed read stops here, as a failed statement would.
    const auto estado = g.vistaMesas()->estado();
    // If this throws, the new limits are already in place, but both badges and the menu parameters
    // keep their earlier values.
    estado->confirma();
    bcomandas.setBadge(std::to_string(estado->qtdComandas()));
    // With 7 open tables and a limit text of "40", the badge reads "7 / 40".
    bmapamesas.setBadge(std::to_string(estado->qtdMesasAbertas()) + " / " + g.parametros.qtdmesasTexto());

    aplicaMenu(g.parametros, leParametrosDoMenu(g.conexaousuarios, g.gusuario));
}

void Tfmain::bcomandasClick() {
    // The mode is switched before the map form is fetched, so the map finds it already set when it
    // is shown.
    geral().trabalhaComComandas();
    try {
        session().form<Tfmapacomandas>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela mapa de comandas", e);
    }
}

void Tfmain::bmapamesasClick() {
    try {
        session().form<Tfmapamesas>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela mapa de mesas", e);
    }
}

void Tfmain::bsairmClick() {
    // Signing out is left to onClose, so it also happens when the form is closed in another way.
    close();
}

void Tfmain::onClose() {
    // Signing out: this phone must not come back signed in.
    entrada::encerraTurno(Tgeral::of(session()));
    // Comes last because ending the shift still needs the session's Tgeral.
    session().end();
}

}  // namespace quorvel
