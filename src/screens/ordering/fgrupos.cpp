#include "screens/ordering/fgrupos.h"

#include "platform/format.h"
#include "platform/json.h"
#include "screens/ordering/fprodutosmesa.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapamesas.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

Tfgrupos::Tfgrupos(ui::Session& session) : ui::Form(session, "fgrupos") {
    setTitleBar(true);
    UnimButton1.setCaption("Busca produto"_html);
    UnimButton1.setAlign(ui::Align::top);
    UnimButton1.setStyleClass("BotaoLaranja");
    UnimButton1.setUi("action");
    UnimButton1.onClick = [this] { UnimButton1Click(); };

    grade.setAlign(ui::Align::client);
    grade.setMask("Aguarde ...");  // paletaGrade
    grade.onClick = [this] { gradeClick(); };

    bsairm.setCaption("Sair"_html);
    bsairm.setAlign(ui::Align::bottom);
    bsairm.setStyleClass("BotaoVermelho");
    bsairm.setUi("action");
    bsairm.setMask("Saindo ...");  // paletaSair: a send to production may take a moment
    bsairm.onClick = [this] { bsairmClick(); };
    setBackButton(bsairm);
}

Tgeral& Tfgrupos::geral() const {
    return Tgeral::of(session());
}

void Tfgrupos::console(const std::string& texto) {
    session().script("console.log(" + jsonQuote(texto) + ");");
}

void Tfgrupos::onShow() {
    Tgeral& g = geral();
    setCaption((g.gcomanda == model::kSim ? "Comanda " : "Mesa ") + g.gnumeromesa);
    BuscaGrupos();
}

void Tfgrupos::BuscaGrupos() {
    Tgeral& g = geral();
    g.sqlgrupos.close();
    g.sqlgrupos.setSql("select codigo,grupo,nome_grupo from grupos");
    try {
        g.sqlgrupos.open();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar Grupo de Produtos ", e);
        return;
    }
    grade.clear();
    if (g.sqlgrupos.isEmpty()) {
        g.sqlgrupos.close();
        return;
    }
    for (; !g.sqlgrupos.eof(); g.sqlgrupos.next()) {
        grade.add(Html{
            R"(<p><span style="color:  #3366ff;">Cód: )" + html::escape(g.sqlgrupos.text("grupo")) +
            R"(</span><br><span style="color:  #363636;">)" + html::escape(g.sqlgrupos.text("nome_grupo"))});
    }
}

void Tfgrupos::gradeClick() {
    std::string grupo = textoEntre(grade.selectedText(), "Cód: ", "</");
    try {
        auto& produtos = session().form<Tfprodutosmesa>();
        produtos.tcodigo = grupo;
        produtos.show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Produtos", e);
    }
}

void Tfgrupos::UnimButton1Click() {
    try {
        session().form<Tfprodutosmesa>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Produtos", e);
    }
}

void Tfgrupos::bsairmClick() {
    if (flagOn(geral().gproducao) && !pesquisaItem()) return;
    close();
}

bool Tfgrupos::pesquisaItem() {
    Tgeral& g = geral();
    g.sqldiversos.close();
    g.sqldiversos.setSql(
        "select count(orcamento.numero) as itens from orcamento where coalesce(orcamento.ncontrole,0) = 0  "
        "and "
        "orcamento.numero=" +
        g.gnumeromesa);
    try {
        g.sqldiversos.open();
    } catch (const std::exception& e) {
        console(std::string(" Erro ao pesquisar item produção: ") + e.what());
        return true;
    }
    itemproducao = g.sqldiversos.text("itens");
    if (itemproducao == "0") {
        close();
        return true;
    }
    if (!flagOn(g.mesaac29)) return pergunta();
    // A tab's tickets read "COMANDA" whether the waiter was asked or not.
    enviaProducao(g.gcomanda == model::kSim);
    if (generator.empty()) return false;
    close();
    return true;
}

bool Tfgrupos::pergunta() {
    if (!session().ask("Deseja enviar para Produção?"_html)) return true;
    enviaProducao(geral().gcomanda == model::kSim);
    return !generator.empty();
}

void Tfgrupos::enviaProducao(bool comanda) {
    // A number left from an earlier send must not pass for this one's.
    generator.clear();
    aleteraGenerator();
    if (generator.empty()) return;
    imprimeproducao(toInteger(geral().gnumeromesa), 0, "", 0, toInteger(generator), false, false, false,
                    comanda);
}

void Tfgrupos::onClose() {
    generator.clear();
    Tgeral& g = geral();
    if (g.gcomanda == model::kSim) {
        if (auto* escolha = session().findForm<Tfescolhemesa>()) escolha->buscap();
        // Tab mode stays on.
        g.gcomanda = model::kSim;
        return;
    }
    try {
        if (auto* mapa = session().findForm<Tfmapamesas>()) mapa->criabotao();
    } catch (const std::exception& e) {
        session().showMessage(
            Html{html::escape(std::string("Erro ao carregar ultima sequência \r") + e.what())});
    }
}

}  // namespace quorvel
