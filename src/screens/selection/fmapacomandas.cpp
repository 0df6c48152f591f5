#include "screens/selection/fmapacomandas.h"

#include <cmath>

#include "screens/kitchen/avisos_garcom.h"
#include "screens/menu/fmain.h"
#include "screens/selection/fcliente.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapamesas.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"
#include "session/vista_mesas.h"

namespace quorvel {
namespace {
constexpr int kColunas = 5;
constexpr int kPassoLinha = 60;
}  // namespace

std::vector<ComandaAberta> comandasAbertas(const EstadoMesas& estado) {
    estado.confirma();
    // Headers without a number are debris of the back office, not tabs a waiter can open.
    std::vector<ComandaAberta> comandas;
    for (const CabecalhoMapa* c : estado.comandas())
        comandas.push_back(
            {*c->numero, c->mesafecha == model::kSim ? EstadoMesa::fechamento : EstadoMesa::livre});
    return comandas;
}

Tfmapacomandas::Tfmapacomandas(ui::Session& session) : ui::Form(session, "fmapacomandas") {
    setCaption("Mapa de Comandas");
    setTitleBar(true);
    setColor("#ffffff");
    UnimScrollBox1.setAlign(ui::Align::client);
    UnimScrollBox1.setMask("Aguarde ...");  // paletagrade

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    UnimPanel3.setBorder(true);
    bvolta.setCaption("Voltar"_html);
    bvolta.setStyleClass("BotaoVermelho");
    bvolta.setUi("action");
    bvolta.setMask("Saindo ...");  // paletaVoltar
    bvolta.onClick = [this] { bvoltaClick(); };
    setBackButton(bvolta);

    timer.setInterval(5000);
    // Tabs opened or closed by colleagues show up without leaving the map.
    timer.onTimer = [this] { criacomanda(false); };
}

Tgeral& Tfmapacomandas::geral() const {
    return Tgeral::of(session());
}

void Tfmapacomandas::onCreate() {
    timer.setEnabled(true);
    // A change is drawn at once; a failed read is reported by the map's own timer, as before.
    aoVivo_ = std::make_unique<MapaAoVivo>(session(), geral().vistaMesas(), [this] {
        auto lido = geral().vistaMesas()->ultimo();
        if (isShown() && lido && !lido->erro) criacomanda(false, std::move(lido));
    });
}

void Tfmapacomandas::onShow() {
    criacomanda();
}

void Tfmapacomandas::criacomanda(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) {
    Tgeral& g = geral();
    UnimScrollBox1.freeOwnedChildren();

    const int passo = static_cast<int>(std::lround(session().screenWidth() / static_cast<double>(kColunas)));
    const int largura = passo - 15;

    if (lerParametros) {
        g.sqlpedidospendentes.close();
        g.sqlpedidospendentes.setSql(Tfmapamesas::mesasSql(g.gusuario));
        try {
            g.sqlpedidospendentes.open();
        } catch (const std::exception& e) {
            session().errorReport("Erro ao carregar Pedidos Pendentes ", e);
            return;
        }
    }
    std::vector<ComandaAberta> comandas;
    try {
        comandas = comandasAbertas(lido ? *lido : *g.vistaMesas()->estado());
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar estado da mesa", e);
        return;
    }

    auto posiciona = [&](ui::Button& b, int p) {
        b.setBounds(8 + passo * (p % kColunas), 10 + kPassoLinha * (p / kColunas), largura, kAlturaBotao);
        // The handler keeps the name, never the button: a rebuild while it waits frees the button.
        std::string nome = b.name();
        b.onClick = [this, nome] { acaoBotao(nome); };
    };
    auto& nova = UnimScrollBox1.add<ui::Button>("teste");
    nova.setCaption(R"(<span style="color: green;"><i class="fa fa-plus fa-2x"></i><br></span>)"_html);
    posiciona(nova, 0);
    int p = 1;
    for (const ComandaAberta& c : comandas) {
        auto& b = UnimScrollBox1.add<ui::Button>("teste" + std::to_string(c.numero));
        b.setCaption(legendaMesa(c.estado, c.numero));
        marcaProntos(g, b, c.numero);
        posiciona(b, p++);
    }
}

void Tfmapacomandas::acaoBotao(std::string nome) {
    Tgeral& g = geral();
    g.gnumeromesa = somenteNumeros(nome);
    g.gcomanda = model::kSim;
    // As on the table map, only "true" asks for the customer; any other value goes straight on.
    if (flagExact(g.mesaac27) && nome == "teste") {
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

void Tfmapacomandas::bvoltaClick() {
    close();
    if (auto* menu = session().findForm<Tfmain>()) menu->onshow();
}

}  // namespace quorvel
