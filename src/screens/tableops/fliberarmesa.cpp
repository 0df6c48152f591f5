/*
 * Releases a table from the one it was joined into. The typed number passes the same check as on
 * the join and change screens, then orders::liberaMesa runs inside executaOperacao. The screen
 * closes only on success; otherwise it stays for another try.
 */
#include "screens/tableops/fliberarmesa.h"

#include "orders/mesas.h"
#include "screens/tableops/numero_mesa.h"
#include "session/tgeral.h"

namespace quorvel {

Tfliberarmesa::Tfliberarmesa(ui::Session& session)
    : PainelNumero(session, {.form = "fliberarmesa",
                             .largura = 320,
                             .altura = 300,
                             .topo = "paineltransfere",
                             .azul = true,
                             .rotulo = "labelnummesa",
                             .numero = "tnumerolibera",
                             .legendaConfirma = "Liberar Mesa"}) {
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bsair.onClick = [this] { bsairClick(); };
}

Tgeral& Tfliberarmesa::geral() const {
    return Tgeral::of(session());
}

void Tfliberarmesa::onShow() {
    labelnummesa.setCaption("Digite o n° da mesa que será liberada da mesa " + geral().gnumeromesa());
    limpaNumeroMesa(tnumerolibera, geral().parametros.qtdmesasOuZero());
}

void Tfliberarmesa::bconfirmaClick() {
    Tgeral& g = geral();
    const auto liberada = numeroMesaDigitado(session(), tnumerolibera, g.parametros.qtdmesasOuZero());
    if (!liberada) return;
    // The operation also fills tmesadestino, which is needed twice afterwards: for the text of the
    // refusal and for the choice made under recusado.
    switch (executaOperacao(session(), [&]() -> std::optional<Html> {
        const auto r = orders::liberaMesa(g.conexaousuarios, *liberada, tmesadestino, g.tempos() != nullptr);
        if (r == orders::Liberacao::liberada) return std::nullopt;
        return mensagemDaLiberacao(r, *liberada, tmesadestino);
    })) {
        case Desfecho::recusado:
            // An empty destination means the typed table is not joined to any, so the number is
            // wiped for a new one. If it is joined but the release was refused, the digits stay.
            if (tmesadestino.empty()) tnumerolibera.clear();
            return;
        case Desfecho::falhou:
            return;
        case Desfecho::feito:
            break;
    }
    close();
}

void Tfliberarmesa::bsairClick() {
    close();
}

}  // namespace quorvel
