#include "screens/selection/fmapacomandas.h"

#include "orders/model.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "orders/vista_mesas.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/selection/fcliente.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapamesas.h"
#include "session/tgeral.h"

namespace quorvel {

std::vector<ComandaAberta> comandasAbertas(const EstadoMesas& estado) {
    estado.confirma();
    // Headers without a number are debris of the back office, not tabs a waiter can open.
    std::vector<ComandaAberta> comandas;
    for (const CabecalhoMapa* c : estado.comandas())
        comandas.push_back({*c->numero,
                            c->mesafecha == model::kSim ? EstadoMesa::fechamento : EstadoMesa::livre,
                            c->naoEnviadas, c});
    return comandas;
}

Tfmapacomandas::Tfmapacomandas(ui::Session& session)
    : TelaMapa(session, "fmapacomandas", "Mapa de Comandas") {
    // Tabs opened or closed by colleagues show up without leaving the map.
    timer.onTimer = [this] { tique(); };
}

void Tfmapacomandas::criacomanda(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) {
    Tgeral& g = geral();
    auto grade = comecaDesenho(lerParametros);
    if (!grade) return;
    std::vector<ComandaAberta> comandas;
    // Kept while the buttons are drawn: the tabs point into it.
    std::shared_ptr<const EstadoMesas> estado;
    try {
        estado = lido ? std::move(lido) : g.vistaMesas()->estado();
        comandas = comandasAbertas(*estado);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar estado da mesa", e);
        return;
    }

    grade->botao("teste", 0)
        .setCaption(R"(<span style="color: green;"><i class="fa fa-plus fa-2x"></i><br></span>)"_html);
    int p = 1;
    const DateTime agora = session().now();
    for (const ComandaAberta& c : comandas) {
        auto& b = grade->botao("teste" + std::to_string(c.numero), p++);
        // An open tab is an open order: its tile looks like an open table's, its caption stays the
        // free one.
        b.setStyleClass(classeTile(c.estado == EstadoMesa::livre ? EstadoMesa::ocupada : c.estado));
        Tile tile;
        tile.estado = c.estado;
        tile.numero = c.numero;
        tile.naoEnviadas = c.naoEnviadas;
        if (c.cabecalho) tile.minutos = minutosDesdeUltima(*c.cabecalho, agora);
        b.setCaption(legendaTile(tile));
        marcaProntos(g, b, c.numero);
    }
}

void Tfmapacomandas::acaoBotao(std::string nome) {
    Tgeral& g = geral();
    g.escolheNumero(parseInteger(somenteNumeros(nome)));
    g.trabalhaComComandas();
    // As on the table map, only "true" asks for the customer; any other value goes straight on.
    if (g.parametros.mesaac27 && nome == "teste") {
        session().form<Tfcliente>().showModal();
        return;
    }
    abreEscolha();
}

void Tfmapacomandas::abreEscolha() {
    try {
        session().form<Tfescolhemesa>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela confirmação de mesa", e);
    }
}

}  // namespace quorvel
