#include "screens/menu/fmain.h"

#include "screens/botao_vermelho.h"
#include "screens/selection/fmapacomandas.h"
#include "screens/selection/fmapamesas.h"
#include "session/entrada.h"
#include "session/model.h"
#include "session/routines.h"
#include "session/tgeral.h"
#include "session/vista_mesas.h"

namespace quorvel {
namespace {
// The operator's full parameter row: every flag reads "false" when null.
std::string paramsSql() {
    std::string sql =
        "select     param.codigo,    param.usuario,    param.senha,    param2.numerodemesas,    "
        "param2.temposemconsumo,    param2.taxadecomissao,    param2.caminhoimpressaomesa,    "
        "param2.ondepreconta,    "
        "param2.caminhoimpressaomesaproducao,    param2.numeracaoiniciocomanda,    "
        "param2.numeroentregainicial,    ";
    std::vector<std::string> flags;
    auto add = [&](const char* table, int from, int to) {
        for (int i = from; i <= to; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "mesaac%02d", i);
            flags.push_back(std::string(table) + "." + name);
        }
    };
    add("param2", 1, 13);
    add("param3", 29, 29);
    add("param2", 14, 20);
    add("param3", 21, 28);
    add("param3", 30, 32);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        std::string name = flags[i].substr(flags[i].find('.') + 1);
        sql += "coalesce(" + flags[i] + "," + quoted("false") + ") as " + name;
        sql += i + 1 < flags.size() ? ",    " : " ";
    }
    sql +=
        "from param left join param2 on param2.codigo=param.codigo left join param3 on "
        "param3.codigo=param.codigo "
        // Equality, never LIKE: a "_" or "%" in a user name must not match another operator.
        "where param.usuario=cast(? as varchar(200))";
    return sql;
}
}  // namespace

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
    g.sqldiversos.close();
    g.sqldiversos.setSql(
        "select coalesce(param2.numerodemesas,0) as nmesas, coalesce(param2.temposemconsumo,0) as "
        "temposemconsumo, "
        "param2.mesaac13 from param2 where upper(param2.usuario) = upper(" +
        quoted(g.gusuario) + ")");
    g.sqldiversos.open();
    g.gqtdmesas = g.sqldiversos.text("nmesas");
    g.gtemposemconsumo = g.sqldiversos.text("temposemconsumo");
    g.gproducao = g.sqldiversos.text("mesaac13");

    // Both counters from the tables' shared view: every tab header, every open table that is not
    // a tab. A failed read stops here, as a failed statement would.
    const auto estado = g.vistaMesas()->estado();
    estado->confirma();
    g.gqtdcomandas = std::to_string(estado->qtdComandas());
    bcomandas.setBadge(g.gqtdcomandas);
    bmapamesas.setBadge(std::to_string(estado->qtdMesasAbertas()) + " / " + g.gqtdmesas);

    g.sqlparams.close();
    g.sqlparams.setSql(paramsSql());
    g.sqlparams.setParams({g.gusuario});
    g.sqlparams.open();
    g.mesaac27 = g.sqlparams.text("mesaac27");
    g.mesaac29 = g.sqlparams.text("mesaac29");
    g.mesaac32 = g.sqlparams.text("mesaac32");
    g.mesaac18 = g.sqlparams.text("mesaac18");
    g.mesaac07 = g.sqlparams.text("mesaac07");
    g.caminhoimpressao = g.sqlparams.text("caminhoimpressaomesaproducao");
    g.caminhoimpressaomesa = g.sqlparams.text("caminhoimpressaomesa");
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
