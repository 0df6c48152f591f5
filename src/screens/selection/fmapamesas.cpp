#include "screens/selection/fmapamesas.h"

#include <cmath>

#include "platform/format.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/menu/fmain.h"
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
namespace {
constexpr int kColunas = 5;
constexpr int kPassoLinha = 60;
}  // namespace

std::string Tfmapamesas::mesasSql(const std::string& usuario) {
    return "select coalesce(param2.numerodemesas,0) as nmesas from param2 where upper(param2.usuario) = "
           "upper(" +
           quoted(usuario) + ")";
}

// The state of the table bound to "?": its header (numero 0 when there is none), the table it is
// joined into, whether it is in closing, and the time of its last line (of the header without
// lines). The number is bound so that one prepared statement serves every table and rebuild.
std::string Tfmapamesas::estadoSql() {
    return "select coalesce(fecorca.numero,0) as numero,coalesce(fecorca.numeromesajunta,0) as "
           "numeromesajunta,"
           "coalesce(fecorca.mesafecha," +
           quoted(model::kNao) +
           ") as mesafecha,"
           "coalesce((select max(orcamento.hora) from orcamento where "
           "orcamento.numero=fecorca.numero and orcamento.sequencia="
           "(select max(orc.sequencia) from orcamento orc where orc.numero=orcamento.numero))"
           ",fecorca.hora) as hora from fecorca where fecorca.numero>0 and fecorca.numero=?";
}

Tfmapamesas::Tfmapamesas(ui::Session& session) : ui::Form(session, "fmapamesas") {
    setCaption("Mapa de Mesas");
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
    timer.onTimer = [this] { timerTimer(); };
}

Tgeral& Tfmapamesas::geral() const {
    return Tgeral::of(session());
}

void Tfmapamesas::onCreate() {
    timer.setEnabled(true);
    // A change is drawn at once; a failed read is reported by the map's own timer, as before.
    aoVivo_ = std::make_unique<MapaAoVivo>(session(), geral().vistaMesas(), [this] {
        auto lido = geral().vistaMesas()->ultimo();
        if (isShown() && lido && !lido->erro) criabotao(false, std::move(lido));
    });
}

void Tfmapamesas::onShow() {
    criabotao();
}

void Tfmapamesas::timerTimer() {
    criabotao(false);
}

void Tfmapamesas::criabotao(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) {
    Tgeral& g = geral();
    UnimScrollBox1.freeOwnedChildren();

    const int passo = static_cast<int>(std::lround(session().screenWidth() / static_cast<double>(kColunas)));
    const int largura = passo - 15;

    if (lerParametros) {
        g.sqlpedidospendentes.close();
        g.sqlpedidospendentes.setSql(mesasSql(g.gusuario));
        try {
            g.sqlpedidospendentes.open();
        } catch (const std::exception& e) {
            session().errorReport("Erro ao carregar Pedidos Pendentes ", e);
            return;
        }
    }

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
    const long agora = session().now().time.msSinceMidnight();
    for (std::int64_t n = 1; n <= mesas; ++n) {
        const auto i = static_cast<int>(n - 1);
        auto& b = UnimScrollBox1.add<ui::Button>("teste" + std::to_string(n));
        b.setBounds(8 + passo * (i % kColunas), 10 + kPassoLinha * (i / kColunas), largura, kAlturaBotao);
        // The handler keeps the name, never the button: a rebuild while it waits frees the button.
        std::string nome = b.name();
        b.onClick = [this, nome] { acaoBotao(nome); };

        const CabecalhoMapa* c = estado->mesa(n);
        if (!c) {
            b.setCaption(legendaMesa(EstadoMesa::livre, n));
            continue;
        }
        const bool fechando = c->mesafecha == model::kSim;
        const std::int64_t junta = c->numeromesajunta;
        if (junta != 0) {
            b.setEnabled(false);
            b.setCaption(legendaMesa(EstadoMesa::junta, n, junta));
        } else {
            b.setCaption(legendaMesa(fechando ? EstadoMesa::fechamento : EstadoMesa::ocupada, n));
        }
        const std::int64_t limite = toInteger(g.gtemposemconsumo);
        const long ultimo = c->hora.asTime().msSinceMidnight();
        if (ultimo + limite * 60000 < agora && !fechando && junta == 0)
            b.setCaption(legendaMesa(EstadoMesa::ociosa, n));
        marcaProntos(g, b, n);
    }
}

void Tfmapamesas::acaoBotao(std::string nome) {
    Tgeral& g = geral();
    g.gnumeromesa = somenteNumeros(nome);
    // Everything opened from the table map works on tables.
    g.gcomanda.clear();
    g.sqldiversos.close();
    g.sqldiversos.setSql("select numero, coalesce(comanda,'') as comanda from fecorca where numero=?");
    g.sqldiversos.setParams({toInteger(g.gnumeromesa)});
    // Not caught: without the answer no screen may be chosen, and the platform reports it.
    g.sqldiversos.open();
    const bool livre = g.sqldiversos.isEmpty();
    // An open tab holds the number: its lines are not shown as the table's. Opening the table judges
    // the number again under the header's lock.
    if (!livre && upper(trim(g.sqldiversos.text("comanda"))) == model::kSim) {
        g.sqldiversos.close();
        session().showMessage(
            Html{"<center>" + html::escape(mensagemOutroTipo(toInteger(g.gnumeromesa), true)) + "</center>"});
        return;
    }
    g.sqldiversos.close();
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

void Tfmapamesas::bvoltaClick() {
    close();
    if (auto* menu = session().findForm<Tfmain>()) menu->onshow();
}

void Tfmapamesas::onClose() {
    geral().sqlpedidospendentes.close();
}

}  // namespace quorvel
