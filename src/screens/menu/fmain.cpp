#include "screens/menu/fmain.h"

#include "screens/botao_vermelho.h"
#include "screens/selection/fmapacomandas.h"
#include "screens/selection/fmapamesas.h"
#include "session/entrada.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"
#include "session/vista_mesas.h"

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
    geral().executaSql("delete from fecorca where coalesce(numero,0)=0");
}

void Tfmain::onShow() {
    onshow();
}

void Tfmain::onshow() {
    Tgeral& g = geral();
    const LinhaParametros limites = leLimitesDoOperador(g.conexaousuarios, g.gusuario);
    g.gqtdmesas = limites.text("nmesas");
    g.gtemposemconsumo = limites.text("temposemconsumo");
    g.gproducao = limites.text("mesaac13");

    // Both counters from the tables' shared view: every tab header, every open table that is not
    // a tab. A failed read stops here, as a failed statement would.
    const auto estado = g.vistaMesas()->estado();
    estado->confirma();
    g.gqtdcomandas = std::to_string(estado->qtdComandas());
    bcomandas.setBadge(g.gqtdcomandas);
    bmapamesas.setBadge(std::to_string(estado->qtdMesasAbertas()) + " / " + g.gqtdmesas);

    const LinhaParametros params = leParametrosDoMenu(g.conexaousuarios, g.gusuario);
    g.mesaac27 = params.text("mesaac27");
    g.mesaac29 = params.text("mesaac29");
    g.mesaac32 = params.text("mesaac32");
    g.mesaac18 = params.text("mesaac18");
    g.mesaac07 = params.text("mesaac07");
    g.caminhoimpressao = params.text("caminhoimpressaomesaproducao");
    g.caminhoimpressaomesa = params.text("caminhoimpressaomesa");
}

void Tfmain::bcomandasClick() {
    geral().gcomanda = model::kSim;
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
    close();
}

void Tfmain::onClose() {
    // Signing out: this phone must not come back signed in.
    entrada::encerraTurno(Tgeral::of(session()));
    session().end();
}

}  // namespace quorvel
