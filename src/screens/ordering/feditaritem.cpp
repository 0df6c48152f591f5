#include "screens/ordering/feditaritem.h"

#include "platform/format.h"
#include "platform/log.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/fgrupos.h"
#include "screens/ordering/fmesa.h"
#include "screens/ordering/fnumerotransfereprod.h"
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

// The line as the deletion reads it, by its three keys.
const char* kLeLinha =
    "select orcamento.codigo_produto,orcamento.descricao,coalesce(orcamento.quantidade,0) as "
    "quantidade,coalesce(orcamento.totalitem,0) as totalitem,coalesce(orcamento.vendedor,0) as "
    "vendedor,vendedor.nome as nomevendedor from orcamento left join vendedor on "
    "vendedor.codigo=orcamento.vendedor where orcamento.numero=? and orcamento.sequencia=? and "
    "orcamento.codigo_produto=?";

}  // namespace

Tfeditaritem::Tfeditaritem(ui::Session& session) : ui::Form(session, "feditaritem") {
    setCaption("Ítem");
    setTitleBar(true);
    setCloseButton("Voltar");
    setSize(320, 300);
    UnimPanel2.setAlign(ui::Align::top);
    memodescricao.setAlign(ui::Align::client);
    memodescricao.setReadOnly(true);
    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    btransfere.setCaption("Transferir Produto"_html);
    btransfere.setStyleClass("BotaoVerde");
    btransfere.setUi("action");
    btransfere.setMask("Aguarde ...");  // paletaTranferir
    btransfere.onClick = [this] { btransfereClick(); };
    botaoVermelho(bexclui, R"(Excluir ítem <i class="fa fa-trash-o fa1-x"></i>)"_html, "Excluindo ...",
                  [this] { bexcluiClick(); });  // paletaSair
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
    Tgeral& g = geral();
    g.sqldiversos.close();
    g.sqldiversos.setSql(
        "select numero,sequencia,codigo_produto,descricao,marca,unidade,preco_venda from orcamento where "
        "codigo_produto=? and numero=? and sequencia=?");
    g.sqldiversos.setParams({chave.codigo, chave.numero, chave.sequencia});
    g.sqldiversos.open();
    if (g.sqldiversos.isEmpty()) {
        // Deleted or moved by a colleague since the list was read.
        g.sqldiversos.close();
        session().showMessage(Html{kNaoEncontrado});
        atualizaLista();
        close();
        return;
    }
    memodescricao.addLine("#" + g.sqldiversos.text("sequencia") +
                          " - Cód : " + g.sqldiversos.text("codigo_produto"));
    memodescricao.addLine("Descrição: " + g.sqldiversos.text("descricao"));
    memodescricao.addLine("Unidade: " + g.sqldiversos.text("unidade") + " x " +
                          formatBr(g.sqldiversos.field("preco_venda").asFixed(), 2));
    g.sqldiversos.close();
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
    const std::vector<db::Param> chaves{chave.numero, chave.sequencia, chave.codigo};
    const bool tab = geral().modoComanda();

    // One unit of work: the line is read by its three keys, the cancellation ticket printed, and
    // under the header's lock the delete (of exactly that line), the audit entry and the subtotal
    // written together. A line that is not there as the waiter saw it prints nothing. The lock is
    // taken after the ticket: the ticket routine writes through statements of its own, which
    // would wait for it.
    bool impresso = false, naoEncontrado = false;
    try {
        db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
            impresso = naoEncontrado = false;
            confereCabecalho(t, chave.numero, tab, false);
            auto linha = t.select(kLeLinha, chaves);
            if (linha.rows.size() != 1) {
                naoEncontrado = true;
                return;
            }
            const auto& r = linha.rows.front();
            auto col = [&](const char* nome) -> const db::Value& {
                return r[static_cast<std::size_t>(linha.columnIndex(nome))];
            };
            const std::string historico =
                "Apagou item Nº: " + tsequencia + " codigo: " + col("codigo_produto").asString() + " - " +
                col("descricao").asString() + " " + "quant: " + formatBr(col("quantidade").asFixed(), 3) +
                " valor: " + formatBr(col("totalitem").asFixed(), 2) + "  " +
                "operador: " + std::to_string(col("vendedor").asInteger()) + "-" +
                leftChars(col("nomevendedor").asString(), 20) + " " +
                "nº comanda: " + std::to_string(chave.numero) + " (Quorvelmobile)";

            t.outsideDone();
            impresso = true;
            session().form<Tfgrupos>().imprimeproducao(chave.numero, chave.sequencia, "", 0, 0, true, false,
                                                       false, false);
            confereCabecalho(t, chave.numero, tab);
            t.executeExactly(1,
                             "delete from orcamento where orcamento.numero=? and orcamento.sequencia=? and "
                             "orcamento.codigo_produto=?",
                             chaves);
            g.gravaAuditoria(t, historico);
            t.executeExactly(
                1,
                "update fecorca set fecorca.subtotal=(select coalesce(sum(orcamento.totalitem),0) "
                "from orcamento where orcamento.numero=?) where fecorca.numero=?",
                {chave.numero, chave.numero});
        });
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao apagar ítem", e);
        voltaAoMapa(session());
        return false;
    } catch (const std::exception& e) {
        if (auto* grupos = session().findForm<Tfgrupos>()) grupos->close();
        log::warn(session().id(), "line not deleted (" + texto + "): " + e.what());
        std::string msg = "Erro ao apagar ítem: \r" + std::string(e.what());
        if (dynamic_cast<const db::RowCountError*>(&e))
            msg = "Erro ao apagar ítem: \rO ítem já não está na mesa (outro garçom o apagou ou transferiu).";
        else if (impresso)
            msg += "\rO ítem continua na mesa.";
        if (impresso) msg += "\rO cancelamento já foi impresso.";
        session().showMessage(Html{html::escape(msg)});
        return false;
    }
    if (auto* grupos = session().findForm<Tfgrupos>()) grupos->close();
    if (naoEncontrado) {
        session().showMessage(Html{kNaoEncontrado});
        return false;
    }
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
