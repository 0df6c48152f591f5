#include "screens/ordering/fnumerotransfereprod.h"

#include "platform/format.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/feditaritem.h"
#include "screens/ordering/fmesa.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho_travado.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

Tfnumerotransfereprod::Tfnumerotransfereprod(ui::Session& session)
    : ui::Form(session, "fnumerotransfereprod") {
    setTitleBar(false);
    setSize(300, 220);
    paineltransfere.setAlign(ui::Align::top);
    lvalor.setCaption("Transferir Para Mesa :");
    lvalor.setTextAlign("center");
    lvalor.setFontColor("#ffffff");
    lvalor.setAlign(ui::Align::top);
    tnumerotransfere.setAlign(ui::Align::top);
    tnumerotransfere.setLimits(1, 2147483647);
    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    btransfere.setCaption("Transferir Produto"_html);
    btransfere.setStyleClass("BotaoVerde");
    btransfere.setUi("action");
    btransfere.setMask("Aguarde ...");
    btransfere.onClick = [this] { btransfereClick(); };
    botaoVermelho(bsair, "Cancelar"_html, "Saindo ...", [this] { bsairClick(); });
}

Tgeral& Tfnumerotransfereprod::geral() const {
    return Tgeral::of(session());
}

void Tfnumerotransfereprod::onCreate() {
    fitToScreen(64);
}

void Tfnumerotransfereprod::onShow() {
    tnumerotransfere.clear();
}

void Tfnumerotransfereprod::btransfereClick() {
    transferirproduto();
}

void Tfnumerotransfereprod::transferirproduto() {
    Tgeral& g = geral();
    auto* item = session().findForm<Tfeditaritem>();
    if (!item) {
        close();
        return;
    }
    const ChaveItem linha = item->chave;
    const auto destino = numeroValido(tnumerotransfere.text());
    if (!destino) {
        session().showMessage("<center>Informe o número da mesa de destino.</center>"_html);
        return;
    }

    // One unit of work: both headers locked (in ascending order), the destination checked inside
    // the transaction, its next line number taken under its lock, the line matched by its three
    // keys, both subtotals recomputed.
    enum class Resultado { movido, naoAberta, juntada, naoEncontrado } resultado = Resultado::movido;
    std::int64_t juntaEm = 0;
    try {
        db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
            resultado = Resultado::movido;
            tmesadestino.clear();
            auto cabs = travaCabecalhos(t, {linha.numero, *destino});
            if (!cabs[0] || cabs[0]->comanda) throw MesaMudou();
            if (cabs[0]->juntaEm != 0) throw MesaMudou(cabs[0]->juntaEm);
            if (!cabs[1]) {
                resultado = Resultado::naoAberta;
                return;
            }
            tmesadestino = std::to_string(cabs[1]->numero);
            // A joined table's lines live under the table it was joined into: a line moved
            // under its own number would be on no screen and no bill.
            if (cabs[1]->juntaEm != 0) {
                juntaEm = cabs[1]->juntaEm;
                resultado = Resultado::juntada;
                return;
            }
            tsequencia = proximaSequencia(t, *destino);
            const DateTime agora = session().now();
            const auto n = t.execute(
                "update orcamento set numero=?, sequencia=?, hora=? where numero=? and sequencia=? and "
                "codigo_produto=?",
                {*destino, tsequencia, timeText(agora.time), linha.numero, linha.sequencia, linha.codigo});
            if (n == 0) {
                resultado = Resultado::naoEncontrado;
                return;
            }
            if (n != 1) throw db::RowCountError(1, n);
            for (std::int64_t numero : {linha.numero, *destino}) {
                t.executeExactly(
                    1,
                    "update fecorca set fecorca.subtotal=(select coalesce(sum(orcamento.totalitem),0) "
                    "from orcamento where orcamento.numero=?) where fecorca.numero=?",
                    {numero, numero});
                if (*destino == linha.numero) break;
            }
        });
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao realizar troca em fecorca ", e);
        voltaAoMapa(session());
        return;
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao realizar troca em fecorca ", e);
        return;
    }
    switch (resultado) {
        case Resultado::naoAberta:
            session().showMessage(
                "<center> A mesa não foi aberta ainda, não é possível transferir item. </center>"_html);
            return;  // the screen stays open for another number
        case Resultado::juntada:
            session().showMessage(Html{"<center>A mesa " + std::to_string(*destino) + " está junta à mesa " +
                                       std::to_string(juntaEm) + ": transfira para a mesa " +
                                       std::to_string(juntaEm) + ".</center>"});
            return;
        case Resultado::naoEncontrado:
            session().showMessage("<center>Ítem não encontrado</center>"_html);
            close();
            item->close();
            item->atualizaLista();
            return;
        case Resultado::movido:
            break;
    }
    close();
    item->close();
    item->atualizaLista();
}

void Tfnumerotransfereprod::bsairClick() {
    close();
}

}  // namespace quorvel
