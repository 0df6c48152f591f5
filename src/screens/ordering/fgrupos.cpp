/*
 * Lists the product groups of the chosen table or tab, opens the products of a tapped group, and
 * sends the order to production. There are two ways to send: the send button does it at once,
 * while the exit button first works out whether to ask, and both end in enviaPedido. Their results
 * decide whether the form closes or stays open. Local changes, live updates of the table and the
 * return from a covering screen all lead to atualizaEnviar, which keeps the send button in step
 * with the lines still to go.
 */
#include "screens/ordering/fgrupos.h"

#include "orders/cabecalho_travado.h"
#include "orders/cardapio.h"
#include "orders/model.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/ordering/fprodutosmesa.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/selection/volta_mapa.h"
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
    // Going back counts as a tap on the exit button, so it passes through the same production
    // check.
    setBackButton(bsairm);
}

Tgeral& Tfgrupos::geral() const {
    return Tgeral::of(session());
}

void Tfgrupos::console(const std::string& texto) {
    session().consoleLog(texto);
}

void Tfgrupos::onCreate() {
    // Under the product list, "Enviar" counts the lines it adds.
    ouve_ = geral().mudancas.escuta({.redesenha =
                                         [this](const Mudancas::Mudanca& m) {
                                             // Other kinds of change, and changes that arrive
                                             // after the form has closed, are answered with false
                                             // and leave the button alone.
                                             if (m.oque != Mudancas::Oque::aEnviar || isClosed())
                                                 return false;
                                             atualizaEnviar();
                                             return true;
                                         },
                                     .mostra = {}});
}

void Tfgrupos::onShow() {
    Tgeral& g = geral();
    setCaption((g.modoComanda() ? "Comanda " : "Mesa ") + g.gnumeromesa());
    // Created at the first showing and kept for later ones. The table number is fetched through a
    // callback rather than stored, so it is the one chosen at the time of the call.
    if (!aoVivo_)
        aoVivo_ = segueMesa(
            g, [this] { return geral().numeroEscolhido(); }, [this] { atualizaEnviar(); });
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
    // Cleared only after the read has succeeded, so a failure keeps the old list. Items and
    // grupos_ are replaced together, because gradeClick uses an item's index to look up the
    // group's code.
    grade.clear();
    grupos_ = grupos;
    for (const orders::Grupo& g : grupos)
        grade.add(Html{R"(<p><span style="color:  #3366ff;">Cód: )" + html::escape(g.grupo) +
                       R"(</span><br><span style="color:  #363636;">)" + html::escape(g.nome)});
}

void Tfgrupos::gradeClick() {
    // The group's code is kept beside its item, in the list's order.
    const int i = grade.itemIndex();
    const std::string grupo = i >= 0 && static_cast<std::size_t>(i) < grupos_.size()
                                  ? grupos_[static_cast<std::size_t>(i)].grupo
                                  : "";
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
    // With gproducao on, a false from pesquisaItem keeps the screen open because the send did not
    // go through. With it off, the form closes without a check.
    if (geral().parametros.gproducao && !pesquisaItem()) return;
    close();
}

// Returns whether the waiter may leave. The order's state, mesaac29 and whether courses are in use
// select one of three paths: send only what is pending, ask first, or send the new lines too.
bool Tfgrupos::pesquisaItem() {
    Tgeral& g = geral();
    const std::int64_t mesa = g.mesaAtual().numero;
    orders::AoSair como;
    try {
        como =
            orders::comoEnviarAoSair(g.conexaousuarios, mesa, g.parametros.mesaac29, g.tempos() != nullptr);
    } catch (const std::exception& e) {
        console(std::string(" Erro ao pesquisar item produção: ") + e.what());
        // A failed check does not hold the waiter here: true lets bsairmClick close the form, with
        // nothing sent by this call.
        return true;
    }
    // A tab's tickets read "COMANDA" whether the waiter was asked or not.
    switch (como) {
        case orders::AoSair::soPendentes:
            return enviaProducao(false);
        case orders::AoSair::pergunta:
            return pergunta();
        case orders::AoSair::enviaNovas:
            break;
    }
    return enviaProducao(true);
}

// With courses on and 3 lines held back, the question adds "3 itens ficam aguardando"; with one
// line it uses the singular, and with none it adds nothing.
bool Tfgrupos::pergunta() {
    std::string texto = "Deseja enviar para Produção?";
    // With courses the question says what the send holds back.
    if (geral().tempos()) {
        try {
            const auto d = orders::divideTempos(
                orders::linhasComTempo(geral().conexaousuarios, geral().mesaAtual().numero));
            if (!d.retem.empty())
                texto += "<br>" + std::to_string(d.retem.size()) +
                         (d.retem.size() == 1 ? " item fica aguardando" : " itens ficam aguardando") +
                         " o próximo tempo (Disparar).";
        } catch (const std::exception& e) {
            // The count is only extra information, so a failure to read it is logged and the
            // question is asked without it.
            log::warn(session().id(), std::string("held lines not counted: ") + e.what());
        }
    }
    // Answering no does not cancel the exit. It calls enviaProducao with novas false, which leaves
    // the new lines out of the request, and the form can still close.
    return enviaProducao(session().ask(Html{texto}));
}

// Only naoEnviado gives false and keeps the waiter on the screen. Having nothing to send counts as
// done here, unlike in enviaAgora, since the waiter was leaving anyway.
bool Tfgrupos::enviaProducao(bool novas) {
    const EnvioPedido r = enviaPedido(geral(), geral().tipoAtual(), novas);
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
    const EnvioPedido r = enviaPedido(geral(), geral().tipoAtual(), true);
    // Nothing went (a colleague had sent it all, and the waiter was told who): the screen stays.
    if (r.estado == EnvioPedido::naoEnviado || r.estado == EnvioPedido::nada) {
        atualizaEnviar();
        return false;
    }
    // The form may already be closed when enviaPedido returns, hence the test.
    if (!isClosed()) close();
    return true;
}

bool Tfgrupos::lateClick(std::string_view control) {
    return enviarJaFeito(geral(), control, benviar, geral().numeroEscolhido());
}

void Tfgrupos::atualizaEnviar() {
    // The listener set up in onCreate can call this before the first onShow has created aoVivo_,
    // so the pointer may be null here. The live view is redrawn first, then mostraEnviar receives
    // it to set the button.
    if (aoVivo_) aoVivo_->desenha();
    mostraEnviar(geral(), benviar, aoVivo_.get());
}

void Tfgrupos::onUncovered() {
    // Lines may have been added on the product screen that covered this one, so the button is
    // brought up to date on return.
    atualizaEnviar();
}

}  // namespace quorvel
