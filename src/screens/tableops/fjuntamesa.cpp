#include "screens/tableops/fjuntamesa.h"

#include "orders/mesas.h"
#include "platform/format.h"
#include "screens/tableops/numero_mesa.h"
#include "screens/tableops/painel_numero.h"
#include "session/tgeral.h"

namespace quorvel {

Tfjuntamesa::Tfjuntamesa(ui::Session& session) : ui::Form(session, "fjuntamesa") {
    setTitleBar(false);
    setSize(320, 300);
    pintaPainelNumero(paineltransfere, labelnummesa, tnumerojunta);
    pintaBotoes(UnimPanel3, bconfirma, "Juntar Mesa", bsair, "Saindo ...");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bsair.onClick = [this] { bsairClick(); };
}

Tgeral& Tfjuntamesa::geral() const {
    return Tgeral::of(session());
}

void Tfjuntamesa::onCreate() {
    fitToScreen(64);
}

void Tfjuntamesa::onShow() {
    labelnummesa.setCaption("Digite o n° da mesa que se unirá a mesa " + geral().gnumeromesa);
    tnumerojunta.clear();
    tnumerojunta.setLimits(1, parseInteger(geral().gqtdmesas).value_or(0));
}

void Tfjuntamesa::bconfirmaClick() {
    Tgeral& g = geral();
    const auto lido = leNumeroMesa(tnumerojunta.text(), g.gqtdmesas);
    if (const Html* mensagem = std::get_if<Html>(&lido)) {
        session().showMessage(*mensagem);
        return;
    }
    const std::int64_t outra = std::get<std::int64_t>(lido);
    const std::int64_t atual = parseInteger(g.gnumeromesa).value_or(0);
    if (outra == atual) {
        session().showMessage(orders::kMesaComElaMesma);
        return;
    }
    try {
        if (auto recusa = orders::juntamesa(g.conexaousuarios, atual, outra, session().now(), tsequencia)) {
            session().showMessage(*recusa);
            return;
        }
    } catch (const orders::FalhaMesa& f) {
        relataFalha(session(), f);
        return;
    }
    // The functions menu closes after a join (it waits for this result).
    setModalResult(ui::ModalResult::ok);
    close();
}

void Tfjuntamesa::bsairClick() {
    close();
}

}  // namespace quorvel
