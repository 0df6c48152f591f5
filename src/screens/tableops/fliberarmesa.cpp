#include "screens/tableops/fliberarmesa.h"

#include "orders/mesas.h"
#include "platform/format.h"
#include "screens/tableops/numero_mesa.h"
#include "screens/tableops/painel_numero.h"
#include "session/tgeral.h"

namespace quorvel {

Tfliberarmesa::Tfliberarmesa(ui::Session& session) : ui::Form(session, "fliberarmesa") {
    setTitleBar(false);
    setSize(320, 300);
    pintaPainelNumero(paineltransfere, labelnummesa, tnumerolibera);
    pintaBotoes(UnimPanel3, bconfirma, "Liberar Mesa", bsair, "Saindo ...");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bsair.onClick = [this] { bsairClick(); };
}

Tgeral& Tfliberarmesa::geral() const {
    return Tgeral::of(session());
}

void Tfliberarmesa::onCreate() {
    fitToScreen(64);
}

void Tfliberarmesa::onShow() {
    labelnummesa.setCaption("Digite o n° da mesa que será liberada da mesa " + geral().gnumeromesa);
    tnumerolibera.clear();
    tnumerolibera.setLimits(1, parseInteger(geral().gqtdmesas).value_or(0));
}

void Tfliberarmesa::bconfirmaClick() {
    Tgeral& g = geral();
    const auto lido = leNumeroMesa(tnumerolibera.text(), g.gqtdmesas);
    if (const Html* mensagem = std::get_if<Html>(&lido)) {
        session().showMessage(*mensagem);
        return;
    }
    try {
        if (auto recusa = orders::liberaMesa(g.conexaousuarios, std::get<std::int64_t>(lido), tmesadestino)) {
            session().showMessage(*recusa);
            if (tmesadestino.empty()) tnumerolibera.clear();
            return;
        }
    } catch (const orders::FalhaMesa& f) {
        relataFalha(session(), f);
        return;
    }
    close();
}

void Tfliberarmesa::bsairClick() {
    close();
}

}  // namespace quorvel
