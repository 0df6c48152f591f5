#include "screens/ordering/fgrupos.h"

#include "orders/cardapio.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/ordering/fprodutosmesa.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapamesas.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho_travado.h"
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
    grade.setMask("Aguarde ...");
    grade.onClick = [this] { gradeClick(); };

    benviar.setCaption(R"(<i class="fa fa-check fa-1x"></i> Enviar)"_html);
    benviar.setAlign(ui::Align::bottom);
    benviar.setStyleClass("BotaoVerde");
    benviar.setUi("action");
    benviar.setMask("Enviando ...");
    benviar.onClick = [this] { benviarClick(); };

    bsairm.setCaption("Sair"_html);
    bsairm.setAlign(ui::Align::bottom);
    bsairm.setStyleClass("BotaoVermelho");
    bsairm.setUi("action");
    bsairm.setMask("Saindo ...");  // a send to production may take a moment
    bsairm.onClick = [this] { bsairmClick(); };
    setBackButton(bsairm);
}

Tgeral& Tfgrupos::geral() const {
    return Tgeral::of(session());
}

void Tfgrupos::console(const std::string& texto) {
    session().consoleLog(texto);
}

void Tfgrupos::onShow() {
    Tgeral& g = geral();
    setCaption((g.gcomanda == model::kSim ? "Comanda " : "Mesa ") + g.gnumeromesa);
    if (!aoVivo_)
        aoVivo_ = segueMesa(
            g, [this] { return parseInteger(geral().gnumeromesa); }, [this] { atualizaEnviar(); });
    BuscaGrupos();
    atualizaEnviar();
}

void Tfgrupos::BuscaGrupos() {
    std::vector<orders::Grupo> grupos;
    try {
        grupos = orders::grupos(geral().conexaousuarios);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar Grupo de Produtos ", e);
        return;
    }
    grade.clear();
    for (const orders::Grupo& g : grupos)
        grade.add(Html{R"(<p><span style="color:  #3366ff;">Cód: )" + html::escape(g.grupo) +
                       R"(</span><br><span style="color:  #363636;">)" + html::escape(g.nome)});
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
    const std::int64_t mesa = toInteger(g.gnumeromesa);
    std::int64_t itemproducao = 0;
    try {
        itemproducao = orders::linhasNaoEnviadas(g.conexaousuarios, mesa);
    } catch (const std::exception& e) {
        console(std::string(" Erro ao pesquisar item produção: ") + e.what());
        return true;
    }
    const bool comanda = g.gcomanda == model::kSim;
    // Lines sent earlier whose tickets never reached the outbox go now, without a question: a
    // waiter already sent them.
    if (itemproducao == 0) return enviaProducao(comanda, false);
    if (!flagOn(g.mesaac29)) return pergunta();
    // A tab's tickets read "COMANDA" whether the waiter was asked or not.
    return enviaProducao(comanda, true);
}

bool Tfgrupos::pergunta() {
    const bool comanda = geral().gcomanda == model::kSim;
    return enviaProducao(comanda, session().ask("Deseja enviar para Produção?"_html));
}

bool Tfgrupos::enviaProducao(bool comanda, bool novas) {
    const EnvioPedido r = enviaPedido(geral(), comanda, novas);
    if (r.estado == EnvioPedido::naoEnviado) {
        atualizaEnviar();
        return false;
    }
    if (r.estado == EnvioPedido::enviado && r.construiu) close();
    return true;
}

void Tfgrupos::benviarClick() {
    enviaAgora();
}

bool Tfgrupos::enviaAgora() {
    // The waiter asked for it: no question, whatever mesaac29 says. Lines stamped earlier whose
    // tickets never reached the outbox go with them.
    const EnvioPedido r = enviaPedido(geral(), geral().gcomanda == model::kSim, true);
    // Nothing went (a colleague had sent it all, and the waiter was told who): the screen stays.
    if (r.estado == EnvioPedido::naoEnviado || r.estado == EnvioPedido::nada) {
        atualizaEnviar();
        return false;
    }
    if (!isClosed()) close();
    return true;
}

bool Tfgrupos::lateClick(std::string_view control) {
    return enviarJaFeito(geral(), control, benviar, parseInteger(geral().gnumeromesa));
}

void Tfgrupos::atualizaEnviar() {
    if (aoVivo_) aoVivo_->desenha();
    mostraEnviar(geral(), benviar, aoVivo_.get());
}

void Tfgrupos::onClose() {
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
