/*
 * Lets the waiter set the quantity, course and notes of one product and hands them over to be
 * written as an order line. The opener fills tcodigoProduto and tipograde before the screen shows,
 * because onShow looks the product up from them into produto_, and the confirm button writes from
 * that copy. The stepper, the half button and typing by hand all meet in the text of tquantidade,
 * which is parsed again each time a number is needed.
 */
#include "screens/ordering/fquantidadeproduto.h"

#include "orders/linhas.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "platform/html.h"
#include "screens/ordering/linha_sessao.h"
#include "screens/ordering/producao_sessao.h"
#include "session/tgeral.h"

namespace quorvel {

Tfquantidadeproduto::Tfquantidadeproduto(ui::Session& session) : ui::Form(session, "fquantidadeproduto") {
    setTitleBar(false);
    setSize(340, 540);
    UnimScrollBox1.setAlign(ui::Align::client);

    memodescricao.setAlign(ui::Align::top);
    memodescricao.setReadOnly(true);

    UnimPanel1.setAlign(ui::Align::top);
    UnimLabel2.setCaption("Quantidade:");
    UnimLabel2.setAlign(ui::Align::top);
    UnimContainerPanel1.setAlign(ui::Align::top);
    UnimContainerPanel1.setLayout("grid");
    UnimContainerPanel1.setColumns(3);

    bsoma1.setCaption(R"(<i class="fa fa-plus fa-1x"></i>)"_html);
    bsoma1.setStyleClass("BotaoAzul");
    bsoma1.setUi("round");
    bsoma1.setGridCell(1, 3);  // minus on the left, plus on the right, as on every stepper
    bsoma1.onClick = [this] { bsoma1Click(); };

    tquantidade.setText("1");
    tquantidade.setFontSize(28);
    tquantidade.setInputMode("decimal");
    tquantidade.setWidth(130);
    tquantidade.setGridCell(1, 2);

    bsubtrai1.setCaption(R"(<i class="fa fa-minus fa-1x"></i>)"_html);
    bsubtrai1.setStyleClass("BotaoVermelho");
    bsubtrai1.setUi("round");
    bsubtrai1.setGridCell(1, 1);
    bsubtrai1.onClick = [this] { bsubtrai1Click(); };

    UnimButton1.setCaption("0.5"_html);
    UnimButton1.setStyleClass("BotaoVermelho");
    UnimButton1.setUi("round");
    UnimButton1.setGridCell(2, 1);  // under the minus
    UnimButton1.onClick = [this] { UnimButton1Click(); };

    btempo.setAlign(ui::Align::top);
    btempo.setStyleClass("BotaoEscuro");
    btempo.setVisible(false);
    btempo.onClick = [this] { btempoClick(); };

    UnimPanel2.setAlign(ui::Align::top);
    UnimLabel1.setCaption("Observações");
    UnimLabel1.setAlign(ui::Align::top);
    memo.setAlign(ui::Align::top);
    memo.setMaxLength(kMaxObservacoes);

    UnimPanel3.setAlign(ui::Align::bottom);
    bconfirmaqtde.setStyleClass("BotaoVerde");
    bconfirmaqtde.setUi("action");
    bconfirmaqtde.setMask("Aguarde ...");
    bconfirmaqtde.onClick = [this] { bconfirmaqtdeClick(); };
    bvolta.setCaption("Voltar"_html);
    bvolta.setStyleClass("BotaoVermelho");
    bvolta.setUi("action");
    bvolta.onClick = [this] { bvoltaClick(); };
    setBackButton(bvolta);
}

Tgeral& Tfquantidadeproduto::geral() const {
    return Tgeral::of(session());
}

void Tfquantidadeproduto::onCreate() {
    fitToScreen(40);
}

void Tfquantidadeproduto::onShow() {
    // Set on each show and not in the constructor, as it depends on whether the session is working
    // on a table or a tab at that moment.
    bconfirmaqtde.setCaption(
        Html{std::string(geral().modoComanda() ? "Adicionar a Comanda" : "Adicionar a Mesa") +
             R"( <i class="fa fa-plus-square-o fa-1x"></i>)"});
    if (!carregaProduto()) {
        // Gone from the back office, or no longer sold at tables, since the list was shown.
        session().showMessage("<center>Produto não encontrado ou não vendido nas mesas.</center>"_html);
        close();
    }
}

bool Tfquantidadeproduto::carregaProduto() {
    // Emptied before anything can fail, so a code that is not a number or a product not found
    // leaves no earlier product behind for the confirm button to write.
    produto_.reset();
    memodescricao.clear();
    auto codigo = parseInteger(tcodigoProduto);
    if (!codigo) return false;
    // The code alone does not say whether it is a product or a variant; any tipograde other than
    // kSim has it looked up as a plain product.
    const bool variante = tipograde == model::kSim;
    produto_ = orders::produtoParaLinha(geral().conexaousuarios, *codigo, variante);
    if (!produto_) return false;
    memodescricao.addLine("Cód: " + produto_->codigoTexto);
    const orders::Tempos* tempos = geral().tempos();
    // Each show starts again from the group's course, whatever was chosen last time. With courses
    // off the 0 is only a filler: adicionaLinhaDaSessao drops it.
    tempo_ = tempos ? tempos->doGrupo(produto_->grupo) : 0;
    btempo.setVisible(tempos != nullptr);
    if (tempos) btempo.setCaption(Html{html::escape(tempos->legenda(tempo_))});
    memodescricao.addLine(produto_->descricao);
    if (!variante) return true;
    // The product's name above its variant, as the picker showed it ("G/CALABRESA").
    memodescricao.addLine(produto_->tipo2.empty() ? produto_->tipo1
                                                  : produto_->tipo1 + "/" + produto_->tipo2);
    return true;
}

// The choice stays in tempo_ until the line is confirmed; nothing is written here.
void Tfquantidadeproduto::btempoClick() {
    const orders::Tempos* tempos = geral().tempos();
    if (!tempos) return;
    tempo_ = tempos->seguinte(tempo_);
    btempo.setCaption(Html{html::escape(tempos->legenda(tempo_))});
}

std::optional<Fixed> Tfquantidadeproduto::leQuantidade() const {
    return orders::leQuantidadeDigitada(tquantidade.text());
}

// Starts from the text in the field, so a quantity typed by hand is where the next tap goes on
// from: 4 typed and one tap on plus gives 5.
void Tfquantidadeproduto::somaQuantidade(std::int64_t delta) {
    // What cannot be read counts as nothing; the stepper stops at 1 and at the largest quantity.
    tquantidade.setText(formatBrShort(orders::passoDoContador(leQuantidade().value_or(Fixed{}), delta)));
}

void Tfquantidadeproduto::bsoma1Click() {
    somaQuantidade(1);
}

void Tfquantidadeproduto::bsubtrai1Click() {
    somaQuantidade(-1);
}

void Tfquantidadeproduto::UnimButton1Click() {
    // Replaces the quantity, never adds to it: a field showing 3 becomes one half, not three and a
    // half. Half of the raw scale is exactly 0.5, with no floating point on the way.
    tquantidade.setText(formatBrShort(Fixed::fromRaw(Fixed::kScale / 2)));
}

void Tfquantidadeproduto::bconfirmaqtdeClick() {
    Tgeral& g = geral();
    auto quantidade = leQuantidade();
    // Two separate refusals: the text may not read as a quantity at all, or it may read as one
    // that quantidadeAceita turns down. Either way the screen stays open with the text as typed.
    if (!quantidade || !orders::quantidadeAceita(*quantidade)) {
        session().showMessage("Quantidade inválida"_html);
        return;
    }
    // Reached when the lookup on show found nothing: there is no product to write a line from.
    if (!produto_) {
        session().showMessage("<center>Produto não encontrado ou não vendido nas mesas.</center>"_html);
        close();
        return;
    }
    const orders::ProdutoDaLinha& p = *produto_;
    // Copied before any close(), because onClose empties tipograde and the notice of a written
    // line still needs it. For the same reason p, a reference into produto_, relies on onClose
    // leaving produto_ alone.
    const bool variante = tipograde == model::kSim;
    // The waiter has already been told of any refusal by the call itself; the cases only decide
    // whether this screen stays open.
    switch (adicionaLinhaDaSessao(g, p, variante, *quantidade, memo.text(), tempo_)) {
        case Adicao::quantidadeInvalida:
        case Adicao::observacoesLongas:
        case Adicao::esgotado:
            return;  // the waiter corrects it here
        case Adicao::mesaMudou:
            close();
            return;
        case Adicao::recusada:
            break;
        case Adicao::gravou:
            // The count is taken after the write, so it is the number waiting with this line in
            // it.
            close();
            avisaLinhaAdicionada(g, orders::descricaoDaLinha(p, variante), *quantidade, contaAEnviar(g));
            return;
    }
    close();
}

void Tfquantidadeproduto::bvoltaClick() {
    close();
}

void Tfquantidadeproduto::onClose() {
    // The next opening is then taken as a plain product unless the opener sets the variant mark
    // again.
    tipograde.clear();
}

}  // namespace quorvel
