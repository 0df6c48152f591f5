/*
 * Runs the menu of actions on the table or tab currently chosen in the session. The constructor
 * lays the buttons out from one list and binds each to its handler; the handlers open a further
 * screen, print the partial bill, cancel, close or leave. Number and mode are read from Tgeral at
 * each use and not kept here, so a new number set by another screen is picked up. When printing,
 * cancelling or closing meets MesaMudou, the waiter is told and sent to the map; after another
 * failure of cancelling or closing, the menu stays open.
 */
#include "screens/tableops/ffuncoesmesa.h"

#include "orders/cabecalho_travado.h"
#include "orders/conta.h"
#include "orders/mesas.h"
#include "orders/model.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "platform/log.h"
#include "screens/avisa_falha.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/fgrupos.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/selection/volta_mapa.h"
#include "screens/tableops/fcontaitens.h"
#include "screens/tableops/fjuntamesa.h"
#include "screens/tableops/fliberarmesa.h"
#include "screens/tableops/fnumtrocarmesa.h"
#include "session/cabecalho.h"
#include "session/tgeral.h"

namespace quorvel {

namespace {
// Shared by the check before the question and by the refusal that can still come from the
// cancellation itself, so both read the same.
const Html kSemPermissaoParaCancelar{"Você não possui permissão para cancelar"};
}  // namespace

Tffuncoesmesa::Tffuncoesmesa(ui::Session& session) : ui::Form(session, "ffuncoesmesa") {
    setCaption("Mesas");
    setTitleBar(true);
    setColor("#ffffff");
    setSize(270, 560);
    UnimScrollBox1.setAlign(ui::Align::client);
    UnimContainerPanel1.setAlign(ui::Align::client);
    UnimContainerPanel1.setLayout("grid");
    UnimContainerPanel1.setColumns(2);

    // One row per button: its look, its grid cell (rows and columns count from 1) and the member
    // function it runs. A new action needs a row here with a cell of its own.
    struct Item {
        ui::Button& button;
        const char* caption;
        const char* style;
        int row, column;
        void (Tffuncoesmesa::*handler)();
    };
    const Item items[] = {
        {bnovoorcamentom, R"(<i class="fa fa-plus-square-o fa-2x"></i><br> Adicionar <br> Produtos)",
         "BotaoVerde", 1, 1, &Tffuncoesmesa::bnovoorcamentomClick},
        {bliberar, R"(<i class="fa fa-share fa-2x"></i><br> Liberar<br>Mesa )", "BotaoAzulEscuro", 1, 2,
         &Tffuncoesmesa::bliberarClick},
        {btrocamesa, R"(<i class="fa fa-exchange fa-2x"></i><br> Trocar <br>Mesa)", "BotaoLaranja", 2, 1,
         &Tffuncoesmesa::btrocamesaClick},
        {bjuntarmesa, R"(<i class="fa fa-sitemap fa-2x"></i><br> Juntar <br> Mesa)", "BotaoAquarine", 2, 2,
         &Tffuncoesmesa::bjuntarmesaClick},
        {bcancelamesa, R"(<i class="fa fa-ban fa-2x "></i><br> Cancelar<br>Mesa )", "BotaoVermelho", 3, 1,
         &Tffuncoesmesa::bcancelamesaClick},
        {bfecharmesa, R"(<i class="fa fa-check-square-o fa-2x "></i><br> Fechar<br>Mesa )", "BotaoAzul", 3, 2,
         &Tffuncoesmesa::bfecharmesaClick},
        {bparcialitens, R"(<i class="fa fa-list-ul fa-2x "></i><br>Parcial<br>por item)", "BotaoEscuro", 4, 1,
         &Tffuncoesmesa::bparcialitensClick},
        {brelatoriosm, R"(<i class="fa fa-print fa-2x "></i><br>Parcial )", "BotaoEscuro", 4, 2,
         &Tffuncoesmesa::brelatoriosmClick},
    };
    for (const Item& it : items) {
        it.button.setCaption(Html{it.caption});
        it.button.setStyleClass(it.style);
        // Before any spacing, two columns of 115 take 230 of the form's 270 width, and four rows
        // of 95 take 380 of its 560 height, 50 of which belong to the bottom panel.
        it.button.setSize(115, 95);
        it.button.setUi("action");
        it.button.setGridCell(it.row, it.column);
        // The rows hold references, so comparing addresses tells which button this is; the two
        // partial bill buttons go without the waiting mask.
        if (&it.button != &brelatoriosm && &it.button != &bparcialitens) it.button.setMask("Aguarde ...");
        // Copied out of the row because items is local to the constructor, while onClick runs long
        // after it has returned.
        auto handler = it.handler;
        it.button.onClick = [this, handler] { (this->*handler)(); };
    }

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    UnimPanel3.setBorder(true);
    UnimPanel3.setHeight(50);
    UnimPanel3.setStyleClass("TelaAzul");
    botaoVermelho(bsairm, "Sair"_html, "Saindo ...", [this] { bsairmClick(); });
    setBackButton(bsairm);
}

Tgeral& Tffuncoesmesa::geral() const {
    return Tgeral::of(session());
}

void Tffuncoesmesa::onCreate() {
    fitToScreen(20);
}

// Only the caption is rebuilt; button texts and enabled states stay as onShow left them.
// Tfnumtrocarmesa sets the new number before it closes, so gnumeromesa is already the new one
// here.
void Tffuncoesmesa::onUncovered() {
    // A change of number is seen here.
    setCaption((geral().modoComanda() ? "Comanda " : "Mesa ") + geral().gnumeromesa());
}

// For a table the caption is enough, since the constructor's button texts already speak of a
// table. A tab gets its own wording for cancel and close, and loses three actions.
void Tffuncoesmesa::onShow() {
    if (!geral().modoComanda()) {
        setCaption("Mesa " + geral().gnumeromesa());
        return;
    }
    setCaption("Comanda " + geral().gnumeromesa());
    bcancelamesa.setCaption(R"(<i class="fa fa-ban fa-2x "></i><br> Cancelar<br>Comanda)"_html);
    bfecharmesa.setCaption(R"(<i class="fa fa-check-square-o fa-2x "></i><br> Fechar<br>Comanda )"_html);
    // A tab cannot be changed, joined or released.
    btrocamesa.setEnabled(false);
    bjuntarmesa.setEnabled(false);
    bliberar.setEnabled(false);
}

// The menu closes only once the groups screen has opened; if opening throws, the return keeps the
// waiter on the menu instead of leaving no way on.
void Tffuncoesmesa::bnovoorcamentomClick() {
    try {
        session().form<Tfgrupos>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Grupos", e);
        return;
    }
    close();
}

// The menu stays open beneath this screen, and onUncovered renews its caption on the way back.
void Tffuncoesmesa::btrocamesaClick() {
    try {
        session().form<Tfnumtrocarmesa>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de troca de mesa", e);
    }
}

void Tffuncoesmesa::bliberarClick() {
    try {
        session().form<Tfliberarmesa>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de liberação de mesa", e);
    }
}

void Tffuncoesmesa::bjuntarmesaClick() {
    // Declared outside the try so that the result outlives it. Leaving the join screen without a
    // join does not give ok, and the menu then stays.
    ui::ModalResult juntou = ui::ModalResult::none;
    try {
        juntou = session().form<Tfjuntamesa>().showModal();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de junção de mesa", e);
        return;
    }
    // After a join the table's functions are done with.
    if (juntou == ui::ModalResult::ok) close();
}

// Nothing is printed yet: the answer arrives as text in ImprimirContaParcial, which checks it
// again whatever the keypad let through.
void Tffuncoesmesa::brelatoriosmClick() {
    session().prompt(
        "Informe o nº de ocupantes da mesa:"_html, "",
        [this](bool ok, std::string text) { ImprimirContaParcial(ok, text); }, ui::Keypad::numeric);
}

void Tffuncoesmesa::bparcialitensClick() {
    try {
        session().form<Tfcontaitens>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de conta parcial", e);
    }
}

// Works in a fixed order: the number of people, then the table, then the lines, then the printer.
// Each step can end the call, so nothing reaches the paper for a wrong count or a table that has
// changed.
void Tffuncoesmesa::ImprimirContaParcial(bool AResult, const std::string& AText) {
    if (!AResult) return;
    const auto pessoas = printing::pessoasDaConta(AText);
    if (!pessoas) {
        session().showMessage("Informe um valor entre 1 e 100"_html);
        return;
    }
    Tgeral& g = geral();
    // A table that is gone (cancelled, joined, renumbered) has no bill to print.
    try {
        // Called for its exception alone. Just MesaMudou is handled here; any other error leaves
        // this method.
        orders::confereMesa(g.conexaousuarios, g.mesaAtual());
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao imprimir a conta ", e);
        voltaAoMapa(session());
        return;
    }
    MemoImprimirConta.clear();
    // Errors of the query, of the time and of the printer reach the waiter's message box.
    MemoImprimirConta =
        orders::linhasDaConta(g.conexaousuarios, g.gnumeromesa(), g.gcodatendente, *pessoas, session().now());
    // Taken only after the bill's lines are complete, so a failed query ends the call before a
    // printer is involved.
    printing::PosPrinter ACBrPosPrinter1 = g.novaImpressora();
    orders::imprimeConta(ACBrPosPrinter1, MemoImprimirConta, g.parametros.caminhoimpressaomesa,
                         g.clientparam2.mesaac18, g.impressoras());
    // Reached only if imprimeConta did not throw.
    g.ExtAlerta("Conta", "Parcial impressa");
}

// Checks the permission before asking, so a waiter without it never sees the question. The
// cancellation can still refuse later, which deleteM handles through semPermissao.
void Tffuncoesmesa::bcancelamesaClick() {
    if (!orders::podeCancelar(contextoProducao(geral()))) {
        session().showMessage(kSemPermissaoParaCancelar);
        return;
    }
    perguntacancelamento();
}

// First step of the cancellation: a yes goes on to CancelarMesa, and from there to deleteM. The
// callback holds the session rather than this, because the form may be gone by the time the answer
// comes.
void Tffuncoesmesa::perguntacancelamento() {
    Html pergunta = geral().modoComanda() ? "Deseja realmente Cancelar esta comanda?"_html
                                          : "Deseja realmente Cancelar esta mesa?"_html;
    // The answer comes later: it goes to the menu only if the menu is still open then.
    ui::Session& s = session();
    s.ask(pergunta, [&s](bool yes) {
        if (auto* menu = s.findForm<Tffuncoesmesa>()) menu->CancelarMesa(yes);
    });
}

// A false from deleteM needs nothing more here: the waiter has been told, and if the table had
// changed, deleteM has already gone to the map.
void Tffuncoesmesa::CancelarMesa(bool AResult) {
    if (!AResult) return;
    if (!deleteM()) return;
    // The menu, and a tab's chooser under it, served the table or tab that is gone: the map.
    voltaAoMapa(session());
}

// True means the cancellation was done, even if some of its tickets failed to print. False covers
// a changed table, an error and a missing permission.
bool Tffuncoesmesa::deleteM() {
    Tgeral& g = geral();
    const bool comanda = g.modoComanda();
    // One unit of work: the stamp, the cancellation ticket of every line not produced, the lines
    // and the headers. The ticket is printed only once the deletion has committed; a failure
    // anywhere leaves the table as it was and prints nothing.
    orders::ResultadoCancelamento r;
    try {
        const orders::Mesa mesa = g.mesaAtual();
        auto contexto = contextoProducao(g);
        r = orders::cancela(contexto, mesa, session().now());
    } catch (const MesaMudou& e) {
        // A colleague cancelled, joined or renumbered it meanwhile.
        avisaFalha(g, "Erro ao cancelar ", e);
        // Staying would leave the menu acting on a table that is no longer what it shows; the
        // general handler below keeps the menu, as the table is still open.
        voltaAoMapa(session());
        return false;
    } catch (const std::exception& e) {
        log::warn(session().id(), "cancellation of " + g.gnumeromesa() + " not done: " + e.what());
        avisaFalha(g, "Erro ao cancelar ", e);
        // The number is escaped because it is joined into markup. For table 12 the text says that
        // "a mesa 12" is still open, for tab 12 "a comanda 12".
        session().showMessage(Html{"<center>Cancelamento não concluído: " +
                                   html::escape((comanda ? "a comanda " : "a mesa ") + g.gnumeromesa()) +
                                   " continua aberta, e nenhum cancelamento foi impresso.</center>"});
        return false;
    }
    // A refusal comes back as a value and not as an exception, so it must be looked at before
    // success is announced.
    if (r.semPermissao) {
        session().showMessage(kSemPermissaoParaCancelar);
        return false;
    }
    // Ticket failures are reported after the fact: they do not undo the cancellation, so the
    // success message and true still follow.
    avisaFalhasProducao(g, r.tickets.falhas, g.numeroEscolhido().value_or(0), false);
    session().showMessage("Cancelada com sucesso"_html);
    return true;
}

void Tffuncoesmesa::bfecharmesaClick() {
    fechaMesa();
}

// Closes the table at once, with no question asked, unlike the cancellation. Success closes just
// this menu; a changed table leads to the map, and any other error leaves the menu open for
// another try.
void Tffuncoesmesa::fechaMesa() {
    Tgeral& g = geral();
    try {
        orders::fechaMesa(g.conexaousuarios, g.mesaAtual());
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao Fechar Mesa ", e);
        voltaAoMapa(session());
        return;
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao Fechar Mesa ", e);
        return;
    }
    close();
}

void Tffuncoesmesa::bsairmClick() {
    close();
}

}  // namespace quorvel
