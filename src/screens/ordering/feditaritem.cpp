/*
 * Shows one order line, read afresh from the database, and lets the waiter reprint, move or delete
 * it. The caller hands over the line's key through abre, and the actions work from that key rather
 * than from the text on screen. Deletion runs in two stages: bexcluiClick reads a preview and asks
 * when the line was already sent, then excluiAgora has excluir do the work and closes the form.
 * Since a colleague may change the table meanwhile, the line can be gone at either stage, and that
 * is reported as an outcome of its own.
 */
#include "screens/ordering/feditaritem.h"

#include "orders/cabecalho_travado.h"
#include "orders/linhas.h"
#include "orders/model.h"
#include "orders/params.h"
#include "orders/producao.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "platform/log.h"
#include "screens/avisa_falha.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/fnumerotransfereprod.h"
#include "screens/ordering/itens_mesa.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/selection/volta_mapa.h"
#include "session/tgeral.h"

namespace quorvel {

namespace {

const char* kNaoEncontrado = "<center>Ítem não encontrado</center>";

}  // namespace

Tfeditaritem::Tfeditaritem(ui::Session& session) : ui::Form(session, "feditaritem") {
    setCaption("Ítem");
    setTitleBar(true);
    setCloseButton("Voltar");
    setSize(320, 420);
    // The line's rows take what the buttons leave: its note may be long.
    UnimPanel2.setAlign(ui::Align::client);
    memodescricao.setAlign(ui::Align::client);
    memodescricao.setReadOnly(true);
    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    breimprime.setCaption(R"(<i class="fa fa-print fa-1x"></i> Reimprimir)"_html);
    breimprime.setStyleClass("BotaoAzul");
    breimprime.setUi("action");
    breimprime.setMask("Imprimindo ...");
    // Stays hidden until onShow has read the line and found that it was printed.
    breimprime.setVisible(false);
    breimprime.onClick = [this] { breimprimeClick(); };
    btransfere.setCaption("Transferir Produto"_html);
    btransfere.setStyleClass("BotaoVerde");
    btransfere.setUi("action");
    btransfere.setMask("Aguarde ...");
    btransfere.onClick = [this] { btransfereClick(); };
    botaoVermelho(bexclui, R"(Excluir ítem <i class="fa fa-trash-o fa1-x"></i>)"_html, "Excluindo ...",
                  [this] { bexcluiClick(); });
}

Tgeral& Tfeditaritem::geral() const {
    return Tgeral::of(session());
}

// The key must be stored before showModal, because onShow reads the line by it.
void Tfeditaritem::abre(const ChaveItem& linha) {
    chave = linha;
    tcodigo = std::to_string(linha.codigo);
    tsequencia = std::to_string(linha.sequencia);
    showModal();
}

void Tfeditaritem::onCreate() {
    fitToScreen(30);
}

void Tfeditaritem::onShow() {
    // Lines of a tab are not moved.
    btransfere.setVisible(!geral().modoComanda());
    memodescricao.clear();
    // The numbers of unprinted lines known to the session go along with the key, so the status
    // text further down can tell an unprinted line from a sent one.
    const auto linha =
        orders::leLinha(geral().conexaousuarios, chave, geral().linhasNaoImpressas(chave.numero));
    if (!linha) {
        // Deleted or moved by a colleague since the list was read.
        session().showMessage(Html{kNaoEncontrado});
        close();
        return;
    }
    memodescricao.addLine("#" + linha->sequencia + " - Cód : " + linha->codigo);
    memodescricao.addLine("Descrição: " + linha->descricao);
    memodescricao.addLine("Unidade: " + linha->unidade + " x " + formatBr(linha->precoVenda, 2));
    memodescricao.addLine("Quantidade: " + formatBrShort(linha->quantidade));
    if (!linha->notas.empty()) memodescricao.addLine("Observações: " + linha->notas);
    memodescricao.addLine("Situação: " + situacaoDaLinha(linha->estado, linha->naoImpresso));
    breimprime.setVisible(linha->impressa);
}

void Tfeditaritem::breimprimeClick() {
    // The braces make a list of one key, so the reprint is asked for this line alone.
    reimprimePedido(geral(), orders::Mesa{chave.numero, geral().tipoAtual()}, {chave}, false);
}

void Tfeditaritem::btransfereClick() {
    // The button is already hidden for tabs; the handler refuses as well, so the rule does not
    // rest on visibility.
    if (geral().modoComanda()) return;
    // Starts as none, so that a transfer screen that fails to open leaves the details showing.
    ui::ModalResult r = ui::ModalResult::none;
    try {
        auto& transfere = session().form<Tfnumerotransfereprod>();
        // The transfer screen gets its line through this field, which has to be filled before it
        // is shown.
        transfere.linha = chave;
        r = transfere.showModal();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar número de transferencia de mesa", e);
    }
    // Moved, or no longer there to move: the details are done with.
    if (r == ui::ModalResult::ok && !isClosed()) close();
}

// Reads what the deletion would do without deleting anything yet. If the preview fails, the waiter
// is told the line is still on the table and the details stay open.
void Tfeditaritem::bexcluiClick() {
    Tgeral& g = geral();
    orders::PreviaExclusao previa;
    try {
        auto contexto = contextoProducao(g);
        previa = orders::previaExclusao(contexto, chave, session().now());
    } catch (const std::exception& e) {
        log::warn(session().id(), std::string("line to delete not read: ") + e.what());
        session().showMessage(Html{
            html::escape("Erro ao apagar ítem: \r" + std::string(e.what()) + "\rO ítem continua na mesa.")});
        return;
    }
    // Without the permission the refusal is said by the deletion; lines never sent delete at once.
    if (!previa.permitida || !previa.existe || !previa.enviada) {
        // Covers three cases: no permission, a line already gone and a line never sent. The first
        // two delete nothing; excluir finds them again and gives each its own message.
        excluiAgora();
        return;
    }
    // A sent line's deletion cannot be taken back and reaches the kitchen: asked first.
    session().ask(perguntaExclusao(previa), [this](bool sim) {
        // Answering no leaves line and details as they are. On yes, apagaLinha checks the line
        // again, so one that a colleague removed while the question was open is reported, not
        // deleted twice.
        if (sim) excluiAgora();
    });
}

// Builds the question from two lists, printing sectors and kitchen screens. Sectors COZINHA and
// BAR with no screens give "impresso em COZINHA e BAR"; when both lists are filled, the screen
// sentence follows on a new line; when both are empty, the text says that no cancellation will be
// printed.
Html perguntaExclusao(const orders::PreviaExclusao& p) {
    auto junta = [](const std::vector<std::string>& nomes) {
        std::string s;
        // The first name gets no separator, the last gets " e " and those between get a comma: A,
        // B, C becomes "A, B e C". Testing for the first name before the last keeps a single name
        // free of the "e".
        for (std::size_t i = 0; i < nomes.size(); ++i)
            s += (i == 0 ? "" : i + 1 == nomes.size() ? " e " : ", ") + nomes[i];
        return s;
    };
    const std::string setores = junta(p.setores), telas = junta(p.telas);
    // Product, sector and screen names are data, so they are escaped before they go between the
    // tags.
    std::string texto = "<center>Excluir <b>" + html::escape(trim(p.descricao)) + "</b>?<br>";
    // With screens but no sectors, neither branch adds text, and the screen sentence below stands
    // alone.
    if (!setores.empty())
        texto += "O cancelamento será impresso em <b>" + html::escape(setores) + "</b>.";
    else if (telas.empty())
        texto += "Nenhum cancelamento será impresso.";
    if (!telas.empty())
        texto += std::string(setores.empty() ? "" : "<br>") + "O cancelamento aparece na tela <b>" +
                 html::escape(telas) + "</b>.";
    return Html{texto + "</center>"};
}

// The result of excluir is not looked at: it has already shown the reason for a failure, and the
// details close either way.
void Tfeditaritem::excluiAgora() {
    excluir();
    close();
}

bool Tfeditaritem::excluir() {
    Tgeral& g = geral();
    orders::ResultadoExclusao r;
    try {
        auto contexto = contextoProducao(g);
        // The audit entry is written by the callback on the transaction that apagaLinha passes in,
        // which ties it to the deletion: both are kept or both are undone.
        r = orders::apagaLinha(
            contexto, {chave.numero, chave.sequencia, chave.codigo}, g.tipoAtual(),
            [&g](db::Transaction& t, const std::string& historico) { g.gravaAuditoria(t, historico); },
            session().now());
    } catch (const MesaMudou& e) {
        // This case has its own handler because it also takes the waiter back to the map; the
        // general one below only reports.
        avisaFalha(g, "Erro ao apagar ítem", e);
        voltaAoMapa(session());
        return false;
    } catch (const std::exception& e) {
        // Rolled back whole: the line, its audit entry and the subtotal are as they were, and no
        // cancellation went to the kitchen.
        log::warn(session().id(), "line " + std::to_string(chave.sequencia) + " (product " +
                                      std::to_string(chave.codigo) + ") of " + std::to_string(chave.numero) +
                                      " not deleted: " + e.what());
        avisaFalha(g, "Erro ao apagar ítem", e,
                   Html{html::escape("Erro ao apagar ítem: \r" + std::string(e.what()) +
                                     "\rO ítem continua na mesa, e nenhum cancelamento foi impresso.")});
        return false;
    }
    // Tested ahead of apagada, so that a refusal is not explained as a colleague's deletion.
    if (r.semPermissao) {
        session().showMessage("Você não tem permissão para excluir um ítem"_html);
        return false;
    }
    if (!r.apagada) {
        session().showMessage(
            "<center>Este ítem já foi apagado ou transferido por outro garçom.<br>Nenhum cancelamento foi "
            "impresso por este aparelho.</center>"_html);
        return false;
    }
    // The line is deleted by now. Tickets that failed are reported, but they do not turn the
    // result into a failure.
    avisaFalhasProducao(g, r.tickets.falhas, chave.numero, false);
    return true;
}

}  // namespace quorvel
