#include "screens/ordering/fnumerotransfereprod.h"

#include "orders/linhas.h"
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

    orders::ResultadoTransferencia r;
    try {
        r = orders::moveLinha(g.conexaousuarios, linha, *destino, session().now());
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao realizar troca em fecorca ", e);
        voltaAoMapa(session());
        return;
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao realizar troca em fecorca ", e);
        return;
    }
    tmesadestino = r.mesadestino;
    tsequencia = r.sequencia;
    switch (r.como) {
        case orders::Transferencia::naoAberta:
            session().showMessage(
                "<center> A mesa não foi aberta ainda, não é possível transferir item. </center>"_html);
            return;  // the screen stays open for another number
        case orders::Transferencia::juntada:
            session().showMessage(Html{"<center>A mesa " + std::to_string(*destino) + " está junta à mesa " +
                                       std::to_string(r.juntaEm) + ": transfira para a mesa " +
                                       std::to_string(r.juntaEm) + ".</center>"});
            return;
        case orders::Transferencia::naoEncontrada:
            session().showMessage("<center>Ítem não encontrado</center>"_html);
            close();
            item->close();
            item->atualizaLista();
            return;
        case orders::Transferencia::movida:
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
