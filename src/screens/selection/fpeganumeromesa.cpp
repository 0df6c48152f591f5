/*
 * Modal number prompt that answers through two channels: the modal result says whether a table was
 * chosen, and the session's `diversos` carries which one.
 */
#include "screens/selection/fpeganumeromesa.h"

#include "platform/format.h"
#include "platform/ui/session.h"
#include "session/tgeral.h"

namespace quorvel {

Tfpeganumeromesa::Tfpeganumeromesa(ui::Session& session)
    : PainelNumero(session, {.form = "fpeganumeromesa",
                             .largura = 300,
                             .altura = 190,
                             .rotulo = "lvalor",
                             .numero = "tnumeromesa",
                             .sair = "bvolta",
                             .mascaraSair = "Aguarde ..."}) {
    setColor("#ffffff");
    lvalor.setCaption("Indique a Mesa :");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bvolta.onClick = [this] { bvoltaClick(); };
    setBackButton(bvolta);
}

Tgeral& Tfpeganumeromesa::geral() const {
    return Tgeral::of(session());
}

void Tfpeganumeromesa::onShow() {
    tnumeromesa.clear();
}

void Tfpeganumeromesa::bconfirmaClick() {
    Tgeral& g = geral();
    const std::int64_t mesas = g.parametros.qtdmesasOuZero();
    const auto n = parseInteger(tnumeromesa.text());
    // Empty or non-numeric text fails first, so `*n` is read only when there is a value. With a
    // count of 0 no number passes, and only bvolta leaves.
    if (!n || *n < 1 || *n > mesas) {
        session().showMessage(Html{"<center>Indique uma mesa de 1 a " + std::to_string(mesas) + "</center>"});
        return;
    }
    // Set before closing: the chooser reads `diversos` once showModal returns ok.
    g.diversos = *n;
    setModalResult(ui::ModalResult::ok);
    close();
}

void Tfpeganumeromesa::bvoltaClick() {
    // Any result but ok makes adicionaprodutosM stop before a header is written.
    geral().diversos.reset();
    setModalResult(ui::ModalResult::cancel);
    close();
}

}  // namespace quorvel
