#include "screens/tableops/ffuncoesmesa.h"

#include "platform/log.h"
#include "printing/bill_query.h"
#include "printing/corta_papel.h"
#include "printing/printer_error.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/fgrupos.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/fmapacomandas.h"
#include "screens/selection/fmapamesas.h"
#include "screens/selection/volta_mapa.h"
#include "screens/tableops/fjuntamesa.h"
#include "screens/tableops/fliberarmesa.h"
#include "screens/tableops/fnumtrocarmesa.h"
#include "session/cabecalho_travado.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

Tffuncoesmesa::Tffuncoesmesa(ui::Session& session) : ui::Form(session, "ffuncoesmesa") {
    setCaption("Mesas");
    setTitleBar(true);
    setColor("#ffffff");
    setSize(270, 560);
    UnimScrollBox1.setAlign(ui::Align::client);
    UnimContainerPanel1.setAlign(ui::Align::client);
    UnimContainerPanel1.setLayout("grid");
    UnimContainerPanel1.setColumns(2);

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
        {brelatoriosm, R"(<i class="fa fa-print fa-2x "></i><br>Parcial )", "BotaoEscuro", 4, 2,
         &Tffuncoesmesa::brelatoriosmClick},
    };
    for (const Item& it : items) {
        it.button.setCaption(Html{it.caption});
        it.button.setStyleClass(it.style);
        it.button.setSize(115, 95);
        it.button.setUi("action");
        it.button.setGridCell(it.row, it.column);
        if (&it.button != &brelatoriosm) it.button.setMask("Aguarde ...");
        auto handler = it.handler;
        it.button.onClick = [this, handler] { (this->*handler)(); };
    }

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    UnimPanel3.setBorder(true);
    UnimPanel3.setHeight(50);
    UnimPanel3.setStyleClass("TelaAzul");
    botaoVermelho(bsairm, "Sair"_html, "Saindo ...", [this] { bsairmClick(); });  // paletaSair
    setBackButton(bsairm);
}

Tgeral& Tffuncoesmesa::geral() const {
    return Tgeral::of(session());
}

void Tffuncoesmesa::onCreate() {
    fitToScreen(20);
}

void Tffuncoesmesa::onShow() {
    if (!geral().modoComanda()) {
        setCaption("Mesa " + geral().gnumeromesa);
        return;
    }
    setCaption("Comanda " + geral().gnumeromesa);
    bcancelamesa.setCaption(R"(<i class="fa fa-ban fa-2x "></i><br> Cancelar<br>Comanda)"_html);
    bfecharmesa.setCaption(R"(<i class="fa fa-check-square-o fa-2x "></i><br> Fechar<br>Comanda )"_html);
    // A tab cannot be changed, joined or released.
    btrocamesa.setEnabled(false);
    bjuntarmesa.setEnabled(false);
    bliberar.setEnabled(false);
}

void Tffuncoesmesa::bnovoorcamentomClick() {
    try {
        session().form<Tfgrupos>().show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Grupos", e);
        return;
    }
    close();
}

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

void Tffuncoesmesa::brelatoriosmClick() {
    session().prompt(
        "Informe o nº de ocupantes da mesa:"_html, "",
        [this](bool ok, std::string text) { ImprimirContaParcial(ok, text); }, ui::Keypad::numeric);
}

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
        const std::int64_t numero = numeroAtual(g);
        db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
            confereCabecalho(t, numero, geral().modoComanda(), false);
        });
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao imprimir a conta ", e);
        voltaAoMapa(session());
        return;
    }
    MemoImprimirConta.clear();
    // Errors of the query, of the time and of the printer reach the waiter's message box.
    const DateTime agora = session().now();
    const printing::ContaParcial conta =
        printing::leContaParcial(g.sqlImprimirConta, g.gnumeromesa, g.gcodatendente, agora);
    MemoImprimirConta = printing::linhasDaContaParcial(conta, *pessoas, agora.time);
    std::string texto;
    for (const std::string& linha : MemoImprimirConta) texto += linha + "\r\n";

    printing::PosPrinter ACBrPosPrinter1 = g.novaImpressora();
    try {
        ACBrPosPrinter1.setPorta(g.caminhoimpressaomesa);
        ACBrPosPrinter1.Ativar();
        ACBrPosPrinter1.setModelo(printing::Modelo::ppTexto);
        ACBrPosPrinter1.Imprimir(texto, false, true, true, 1);
    } catch (const printing::PrinterError& e) {
        throw printing::PrinterError(e.kind(), std::string("A conta parcial não foi impressa. ") + e.what());
    }
    try {
        printing::CortaPapel("DARUMA", g.caminhoimpressaomesa, g.clientparam2.text("mesaac18"),
                             g.impressoras());
    } catch (const printing::PrinterError& e) {
        throw printing::PrinterError(
            e.kind(), std::string("A conta parcial foi impressa, mas o papel não foi cortado. ") + e.what());
    }
    g.ExtAlerta("Conta", "Parcial impressa");
}

void Tffuncoesmesa::bcancelamesaClick() {
    if (!flagOn(geral().mesaac07)) {
        session().showMessage("Você não possui permissão para cancelar"_html);
        return;
    }
    perguntacancelamento();
}

void Tffuncoesmesa::perguntacancelamento() {
    Html pergunta = geral().modoComanda() ? "Deseja realmente Cancelar esta comanda?"_html
                                          : "Deseja realmente Cancelar esta mesa?"_html;
    // The answer comes later: it goes to the menu only if the menu is still open then.
    ui::Session& s = session();
    s.ask(pergunta, [&s](bool yes) {
        if (auto* menu = s.findForm<Tffuncoesmesa>()) menu->CancelarMesa(yes);
    });
}

void Tffuncoesmesa::CancelarMesa(bool AResult) {
    if (!AResult) return;
    Tgeral& g = geral();
    // The control-number and ticket routines live on the groups screen: its instance is used
    // without being shown, and closed afterwards whatever happens.
    auto fechaGrupos = [this] {
        if (auto* grupos = session().findForm<Tfgrupos>()) grupos->close();
    };
    try {
        Tfgrupos& grupos = session().form<Tfgrupos>();
        grupos.aleteraGenerator();
        if (grupos.mesaMudou()) {
            // A colleague cancelled, joined or renumbered it meanwhile: the waiter was told.
            fechaGrupos();
            voltaAoMapa(session());
            return;
        }
        grupos.imprimeproducao(toInteger(g.gnumeromesa), 0, "", 0, 0, true, false, false, false);
    } catch (const std::exception& e) {
        // Without its ticket the kitchen would go on cooking: nothing is deleted, and the table
        // can be cancelled again.
        fechaGrupos();
        log::warn(session().id(),
                  "cancellation of " + g.gnumeromesa + " stopped, its ticket not built: " + e.what());
        session().showMessage(
            Html{"<center><b>Cancelamento não feito!</b></center>" +
                 html::escape((g.modoComanda() ? "Comanda " : "Mesa ") + g.gnumeromesa) +
                 "<br><br>O pedido de cancelamento não pôde ser lido no banco de dados, e nada "
                 "foi apagado. Tente de novo; se não der certo, chame o responsável."});
        return;
    }
    const bool comanda = geral().modoComanda();
    deleteM();
    close();
    fechaGrupos();
    if (!comanda) {
        if (auto* mapa = session().findForm<Tfmapamesas>()) mapa->criabotao();
        return;
    }
    // The chooser under the menu served the cancelled tab: the tab map takes its place.
    if (auto* escolha = session().findForm<Tfescolhemesa>()) escolha->close();
    session().form<Tfmapacomandas>().show();
}

void Tffuncoesmesa::deleteM() {
    Tgeral& g = geral();
    // One unit of work, lines before headers: a failure anywhere leaves the table as it was,
    // never a free number still holding the old lines for the next party.
    try {
        const std::int64_t numero = numeroAtual(g);
        db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
            confereCabecalho(t, numero, geral().modoComanda());
            t.execute("delete from orcamento where numero=?", {numero});
            if (t.execute("delete from fecorca where numero=? or numeromesajunta=?", {numero, numero}) == 0)
                throw db::RowCountError(1, 0);
        });
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao cancelar ", e);
        return;
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao cancelar ", e);
        session().showMessage(
            Html{"<center>Cancelamento não concluído: " +
                 html::escape((geral().modoComanda() ? "a comanda " : "a mesa ") + g.gnumeromesa) +
                 " continua aberta.</center>"});
        return;
    }
    session().showMessage("Cancelada com sucesso"_html);
}

void Tffuncoesmesa::bfecharmesaClick() {
    fechaMesa();
}

void Tffuncoesmesa::fechaMesa() {
    Tgeral& g = geral();
    try {
        const std::int64_t numero = numeroAtual(g);
        db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
            confereCabecalho(t, numero, geral().modoComanda());
            t.executeExactly(1, "update fecorca set mesafecha=? where numero=?",
                             {std::string(model::kSim), numero});
        });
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

void Tffuncoesmesa::onClose() {
    if (geral().modoComanda()) return;
    if (auto* mapa = session().findForm<Tfmapamesas>()) mapa->criabotao();
}

}  // namespace quorvel
