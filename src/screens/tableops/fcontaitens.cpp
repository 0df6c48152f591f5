/*
 * Lets a waiter tick lines of the current table or tab and prints a partial bill of just those for
 * a typed number of people. Showing the form loads the lines into linhas_, one button per entry; a
 * tap flips the entry's flag, redraws its button and recounts the total. Printing first asks for
 * the number of people, then checks the table, reads the chosen lines again by key and prints. The
 * flags in linhas_ are what the captions, the total and the print all go by.
 */
#include "screens/tableops/fcontaitens.h"

#include "orders/cabecalho_travado.h"
#include "orders/conta.h"
#include "orders/mesas.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/avisa_falha.h"
#include "screens/botao_vermelho.h"
#include "screens/selection/volta_mapa.h"
#include "session/tgeral.h"

namespace quorvel {

Tfcontaitens::Tfcontaitens(ui::Session& session) : ui::Form(session, "fcontaitens") {
    setTitleBar(true);
    setColor("#ffffff");
    setSize(420, 640);
    labelinfo.setCaption("Toque nos itens desta conta");
    labelinfo.setAlign(ui::Align::top);
    labelinfo.setTextAlign("center");
    UnimScrollBox1.setAlign(ui::Align::client);
    UnimScrollBox1.setStyleClass("ItensConta");
    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    ltotal.setTextAlign("center");
    UnimPanelBotoes.setLayout("grid");
    UnimPanelBotoes.setColumns(2);
    UnimPanelBotoes.setStyleClass("LinhaBotoes");
    bimprimir.setCaption(R"(<i class="fa fa-print fa-1x"></i> Imprimir)"_html);
    bimprimir.setStyleClass("BotaoVerde");
    bimprimir.setUi("action");
    bimprimir.setMask("Imprimindo ...");
    bimprimir.setGridCell(1, 2);
    bimprimir.onClick = [this] { bimprimirClick(); };
    botaoVermelho(bvolta, "Voltar"_html, "Saindo ...", [this] { bvoltaClick(); });
    bvolta.setGridCell(1, 1);
    setBackButton(bvolta);
}

Tgeral& Tfcontaitens::geral() const {
    return Tgeral::of(session());
}

void Tfcontaitens::onCreate() {
    fitToScreen(30);
}

void Tfcontaitens::onShow() {
    setCaption("Parcial por item — " + std::string(geral().modoComanda() ? "Comanda " : "Mesa ") +
               geral().gnumeromesa());
    carrega();
}

// Old buttons and entries go together, since the entries point at buttons the scroll box owns.
// With no table chosen or a failed read the list stays empty, and mostraTotal then disables
// printing.
void Tfcontaitens::carrega() {
    Tgeral& g = geral();
    UnimScrollBox1.freeOwnedChildren();
    linhas_.clear();
    std::vector<orders::ItemDaMesa> itens;
    try {
        if (const auto& n = g.numeroEscolhido()) itens = orders::itensDaMesa(g.conexaousuarios, *n);
    } catch (const std::exception& e) {
        log::warn(session().id(), std::string("lines for a bill of chosen lines not read: ") + e.what());
        session().errorReport("Erro ao carregar os ítens da mesa", e);
    }
    for (orders::ItemDaMesa& i : itens) {
        Linha l;
        l.item = std::move(i);
        // The click handler keeps an index, not a pointer to the entry, because push_back may move
        // the entries as linhas_ grows.
        const std::size_t indice = linhas_.size();
        l.botao = &UnimScrollBox1.add<ui::Button>("i_" + std::to_string(indice));
        l.botao->onClick = [this, indice] { itemClick(indice); };
        linhas_.push_back(std::move(l));
        // Comes after push_back, because desenhaLinha looks the entry up in linhas_.
        desenhaLinha(indice);
    }
    mostraTotal();
}

void Tfcontaitens::desenhaLinha(std::size_t indice) {
    const Linha& l = linhas_[indice];
    const orders::ItemDaMesa& i = l.item;
    l.botao->setStyleClass(l.escolhida ? "ItemContaEscolhido" : "ItemConta");
    l.botao->setCaption(Html{std::string(l.escolhida ? R"(<i class="fa fa-check-square-o"></i> )"
                                                     : R"(<i class="fa fa-square-o"></i> )") +
                             "<b>" + html::escape(i.quantidade) + " × " + html::escape(i.descricao) + "</b>" +
                             R"(<span class="ValorItemConta">R$ )" + html::escape(formatBr(i.totalItem, 2)) +
                             "</span>"});
}

// Recounts from the flags instead of adjusting a running sum: chosen lines of 12.50 and 7.00 give
// n = 2 and a total of 19.50.
void Tfcontaitens::mostraTotal() {
    std::size_t n = 0;
    Fixed total;
    for (const Linha& l : linhas_)
        if (l.escolhida) {
            ++n;
            total += l.item.totalItem;
        }
    ltotal.setCaption(n == 0 ? "Nenhum item escolhido"
                             : std::to_string(n) + (n == 1 ? " item escolhido" : " itens escolhidos") +
                                   "   Total: R$ " + formatBr(total, 2));
    bimprimir.setEnabled(n > 0);
}

void Tfcontaitens::itemClick(std::size_t indice) {
    if (indice >= linhas_.size()) return;
    linhas_[indice].escolhida = !linhas_[indice].escolhida;
    desenhaLinha(indice);
    mostraTotal();
}

void Tfcontaitens::bimprimirClick() {
    session().prompt(
        "Informe o nº de pessoas destes itens:"_html, "",
        [this](bool ok, std::string text) { ImprimirContaDosItens(ok, text); }, ui::Keypad::numeric);
}

void Tfcontaitens::ImprimirContaDosItens(bool AResult, const std::string& AText) {
    // The answer arrives after the click that asked for it, so the form may have been closed in
    // between.
    if (!AResult || isClosed()) return;
    const auto pessoas = printing::pessoasDaConta(AText);
    if (!pessoas) {
        session().showMessage("Informe um valor entre 1 e 100"_html);
        return;
    }
    Tgeral& g = geral();
    // Only the keys are passed on; the bill's contents come from the database, not from the list
    // on screen.
    std::vector<orders::LinhaDaMesa> escolhidas;
    for (const Linha& l : linhas_)
        if (l.escolhida) escolhidas.push_back(l.item.chave);
    if (escolhidas.empty()) return;
    try {
        orders::confereMesa(g.conexaousuarios, g.mesaAtual());
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao imprimir a conta ", e);
        voltaAoMapa(session());
        return;
    }
    // One clock reading serves both the bill's query and its printed time.
    const DateTime agora = session().now();
    const auto conta =
        orders::leContaDosItens(g.conexaousuarios, g.gnumeromesa(), g.gcodatendente, agora, escolhidas);
    // No bill is printed in part: the list is loaded again so that the waiter chooses from the
    // current lines.
    if (!conta) {
        session().showMessage(
            "<center>Um dos itens escolhidos não está mais na mesa (apagado ou transferido). Confira a lista "
            "e escolha de novo.</center>"_html);
        carrega();
        return;
    }
    // Errors of the query, of the time and of the printer reach the waiter's message box.
    printing::PosPrinter impressora = g.novaImpressora();
    orders::imprimeConta(impressora, printing::linhasDaContaParcial(*conta, *pessoas, agora.time),
                         g.parametros.caminhoimpressaomesa, g.clientparam2.mesaac18, g.impressoras());
    // Reached only when printing did not throw, so after an error the ticks stay for another try.
    g.ExtAlerta("Conta", "Parcial dos itens impressa");
    // The next guest chooses his own.
    for (std::size_t i = 0; i < linhas_.size(); ++i)
        if (linhas_[i].escolhida) {
            linhas_[i].escolhida = false;
            desenhaLinha(i);
        }
    mostraTotal();
}

void Tfcontaitens::bvoltaClick() {
    close();
}

}  // namespace quorvel
