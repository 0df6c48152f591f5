/*
 * Asks for one table number in a small modal dialog and hands the answer back through the
 * session's `diversos` together with the modal result. Both buttons write `diversos` and the
 * result before they close, so the caller never reads a value left by an earlier use. A refused
 * number shows a message and leaves the dialog open with `diversos` unchanged.
 */
#include "screens/selection/fpeganumeromesa.h"

#include "platform/format.h"
#include "platform/ui/session.h"
#include "screens/botao_vermelho.h"
#include "session/tgeral.h"

namespace quorvel {

Tfpeganumeromesa::Tfpeganumeromesa(ui::Session& session) : ui::Form(session, "fpeganumeromesa") {
    setTitleBar(false);
    setColor("#ffffff");
    setSize(300, 190);
    lvalor.setAlign(ui::Align::top);
    lvalor.setCaption("Indique a Mesa :");
    tnumeromesa.setAlign(ui::Align::top);
    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    bconfirma.setCaption("Confirmar"_html);
    bconfirma.setStyleClass("BotaoVerde");
    bconfirma.setUi("action");
    bconfirma.setMask("Aguarde ...");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    botaoVermelho(bvolta, "Cancelar"_html, "Aguarde ...", [this] { bvoltaClick(); });
    setBackButton(bvolta);
}

Tgeral& Tfpeganumeromesa::geral() const {
    return Tgeral::of(session());
}

void Tfpeganumeromesa::onCreate() {
    fitToScreen(64);
}

void Tfpeganumeromesa::onShow() {
    tnumeromesa.clear();
}

void Tfpeganumeromesa::bconfirmaClick() {
    Tgeral& g = geral();
    // A table count that does not parse counts as 0, so no number is accepted. With a count of 12,
    // 1 and 12 pass while 0 and 13 are refused.
    const std::int64_t mesas = parseInteger(g.gqtdmesas).value_or(0);
    const auto n = parseInteger(tnumeromesa.text());
    if (!n || *n < 1 || *n > mesas) {
        session().showMessage(Html{"<center>Indique uma mesa de 1 a " + std::to_string(mesas) + "</center>"});
        return;
    }
    g.diversos = std::to_string(*n);
    setModalResult(ui::ModalResult::ok);
    close();
}

void Tfpeganumeromesa::bvoltaClick() {
    geral().diversos.clear();
    setModalResult(ui::ModalResult::cancel);
    close();
}

}  // namespace quorvel
