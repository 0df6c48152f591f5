/*
 * Builds a number-entry dialog from a `Desenho`: the constructor makes the controls first, then
 * aligns and paints them, and onCreate fits the form to the screen.
 */
#include "screens/painel_numero.h"

#include "screens/botao_vermelho.h"

namespace quorvel {

PainelNumero::PainelNumero(ui::Session& session, const Desenho& d) : ui::Form(session, d.form) {
    setTitleBar(false);
    setSize(d.largura, d.altura);
    // Parent of the label, and of the number when `numeroNoTopo`. Without a top panel it stays the
    // form itself, so both settings of `numeroNoTopo` then come to the same.
    ui::Control* dentro = this;
    if (d.topo) {
        topo_.emplace(this, d.topo);
        topo_->setAlign(ui::Align::top);
        dentro = &*topo_;
    }
    rotulo_.emplace(dentro, d.rotulo);
    numero_.emplace(d.numeroNoTopo ? dentro : this, d.numero);
    base_.emplace(this, d.base);
    confirma_.emplace(&*base_, d.confirma);
    sair_.emplace(&*base_, d.sair);

    rotulo_->setAlign(ui::Align::top);
    numero_->setAlign(ui::Align::top);
    if (d.topo) {
        rotulo_->setTextAlign("center");
        rotulo_->setFontColor("#ffffff");
        topo_->setStyleClass("TelaAzul");  // the white label reads on it
    }
    base_->setAlign(ui::Align::bottom);
    base_->setColor("#ffffff");
    confirma_->setCaption(Html{d.legendaConfirma});
    confirma_->setStyleClass("BotaoVerde");
    confirma_->setUi("action");
    confirma_->setMask("Aguarde ...");
    botaoVermelho(*sair_, "Cancelar"_html, d.mascaraSair, nullptr);
    // `azul` requires `topo`: the border goes on a panel that is made only when `topo` is set.
    if (d.azul) {
        topo_->setBorder(true);
        numero_->setFontSize(28);
        numero_->setMaxLength(9);
        base_->setBorder(true);
        base_->setLayout("column");
    }
}

void PainelNumero::onCreate() {
    fitToScreen(64);
}

}  // namespace quorvel
