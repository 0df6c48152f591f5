#include "screens/ordering/feditaritem.h"

#include "orders/linhas.h"
#include "orders/producao.h"
#include "platform/format.h"
#include "platform/log.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/fgrupos.h"
#include "screens/ordering/fmesa.h"
#include "screens/ordering/fnumerotransfereprod.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho_travado.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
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
    const auto linha = orders::leLinha(geral().conexaousuarios, chave);
    if (!linha) {
        // Deleted or moved by a colleague since the list was read.
        session().showMessage(Html{kNaoEncontrado});
        atualizaLista();
        close();
        return;
    }
    memodescricao.addLine("#" + linha->sequencia + " - Cód : " + linha->codigo);
    memodescricao.addLine("Descrição: " + linha->descricao);
    memodescricao.addLine("Unidade: " + linha->unidade + " x " + formatBr(linha->precoVenda, 2));
    memodescricao.addLine("Quantidade: " + formatBrShort(linha->quantidade));
    if (!linha->notas.empty()) memodescricao.addLine("Observações: " + linha->notas);
    std::string naoImpresso;
    for (const auto& f : geral().linhasNaoImpressas(std::to_string(chave.numero)))
        if (f.sequencia == chave.sequencia && f.ncontrole == linha->ncontrole && linha->ncontrole > 0)
            naoImpresso = f.setor;
    memodescricao.addLine("Situação: " + situacaoDaLinha(linha->produziu, linha->ncontrole, naoImpresso));
    breimprime.setVisible(linha->impressa);
}

void Tfeditaritem::breimprimeClick() {
    reimprimePedido(geral(), chave.numero, geral().modoComanda(), {chave}, false);
}

void Tfeditaritem::btransfereClick() {
    if (geral().modoComanda()) return;
    try {
        session().form<Tfnumerotransfereprod>().showModal();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar número de transferencia de mesa", e);
    }
}

void Tfeditaritem::bexcluiClick() {
    Tgeral& g = geral();
    // Without the permission the refusal is said as before; lines never sent delete at once.
    if (upper(trim(g.clientparam2.text("mesaac05"))) != "TRUE") {
        excluiAgora();
        return;
    }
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
    if (!previa.existe || !previa.enviada) {
        excluiAgora();
        return;
    }
    // A sent line's deletion cannot be taken back and reaches the kitchen: asked first.
    session().ask(perguntaExclusao(previa), [this](bool sim) {
        if (sim) excluiAgora();
    });
}

Html perguntaExclusao(const orders::PreviaExclusao& p) {
    auto junta = [](const std::vector<std::string>& nomes) {
        std::string s;
        for (std::size_t i = 0; i < nomes.size(); ++i)
            s += (i == 0 ? "" : i + 1 == nomes.size() ? " e " : ", ") + nomes[i];
        return s;
    };
    const std::string setores = junta(p.setores), telas = junta(p.telas);
    std::string texto = "<center>Excluir <b>" + html::escape(trim(p.descricao)) + "</b>?<br>";
    if (!setores.empty())
        texto += "O cancelamento será impresso em <b>" + html::escape(setores) + "</b>.";
    else if (telas.empty())
        texto += "Nenhum cancelamento será impresso.";
    if (!telas.empty())
        texto += std::string(setores.empty() ? "" : "<br>") + "O cancelamento aparece na tela <b>" +
                 html::escape(telas) + "</b>.";
    return Html{texto + "</center>"};
}

void Tfeditaritem::excluiAgora() {
    excluir();
    close();
    atualizaLista();
}

bool Tfeditaritem::excluir() {
    Tgeral& g = geral();
    if (upper(trim(g.clientparam2.text("mesaac05"))) != "TRUE") {
        session().showMessage("Você não tem permissão para excluir um ítem"_html);
        return false;
    }
    texto = "delete from orcamento where orcamento.numero=" + std::to_string(chave.numero) +
            " and orcamento.sequencia=" + std::to_string(chave.sequencia) +
            " and orcamento.codigo_produto=" + std::to_string(chave.codigo);
    const bool tab = g.modoComanda();
    orders::ResultadoExclusao r;
    try {
        auto contexto = contextoProducao(g);
        r = orders::apagaLinha(
            contexto, {chave.numero, chave.sequencia, chave.codigo}, tab,
            [&g](db::Transaction& t, const std::string& historico) { g.gravaAuditoria(t, historico); },
            session().now());
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao apagar ítem", e);
        voltaAoMapa(session());
        return false;
    } catch (const std::exception& e) {
        // Rolled back whole: the line, its audit entry and the subtotal are as they were, and no
        // cancellation went to the kitchen.
        log::warn(session().id(), "line not deleted (" + texto + "): " + e.what());
        avisaFalha(g, "Erro ao apagar ítem", e,
                   Html{html::escape("Erro ao apagar ítem: \r" + std::string(e.what()) +
                                     "\rO ítem continua na mesa, e nenhum cancelamento foi impresso.")});
        return false;
    }
    if (!r.apagada) {
        session().showMessage(
            "<center>Este ítem já foi apagado ou transferido por outro garçom.<br>Nenhum cancelamento foi "
            "impresso por este aparelho.</center>"_html);
        return false;
    }
    // The ticket routine's form closes after a run that built a ticket, as after a send.
    if (auto* grupos = session().findForm<Tfgrupos>(); grupos && r.tickets.construiu) grupos->close();
    avisaFalhasProducao(g, r.tickets.falhas, chave.numero, false);
    return true;
}

void Tfeditaritem::atualizaLista() {
    auto* escolhe = session().findForm<Tfescolhemesa>();
    if (geral().modoComanda()) {
        if (escolhe) escolhe->buscap();
        // Tab mode stays on.
        geral().gcomanda = model::kSim;
        return;
    }
    if (auto* mesa = session().findForm<Tfmesa>())
        mesa->buscaitens();
    else if (escolhe)
        escolhe->buscap();
}

}  // namespace quorvel
