/*
 * Joins another table to the current one. The typed number is checked first, then
 * orders::juntamesa runs inside executaOperacao, which shows a refusal or a failure and leaves the
 * screen open. Only a completed join sets the modal result to ok, which tells the functions menu
 * to close too.
 */
#include "screens/tableops/fjuntamesa.h"

#include "orders/mesas.h"
#include "platform/format.h"
#include "screens/tableops/numero_mesa.h"
#include "session/tgeral.h"

namespace quorvel {

Tfjuntamesa::Tfjuntamesa(ui::Session& session)
    : PainelNumero(session, {.form = "fjuntamesa",
                             .largura = 320,
                             .altura = 300,
                             .topo = "paineltransfere",
                             .azul = true,
                             .rotulo = "labelnummesa",
                             .numero = "tnumerojunta",
                             .legendaConfirma = "Juntar Mesa"}) {
    bconfirma.onClick = [this] { bconfirmaClick(); };
    bsair.onClick = [this] { bsairClick(); };
}

Tgeral& Tfjuntamesa::geral() const {
    return Tgeral::of(session());
}

void Tfjuntamesa::onShow() {
    labelnummesa.setCaption("Digite o n° da mesa que se unirá a mesa " + geral().gnumeromesa());
    limpaNumeroMesa(tnumerojunta, geral().parametros.qtdmesasOuZero());
}

void Tfjuntamesa::bconfirmaClick() {
    Tgeral& g = geral();
    const auto outra = numeroMesaDigitado(session(), tnumerojunta, g.parametros.qtdmesasOuZero());
    if (!outra) return;
    // With no number chosen in the session the operation gets 0, a number that the typed field
    // itself never yields.
    const std::int64_t atual = g.numeroEscolhido().value_or(0);
    // The lambda answers nullopt for success and a message for a refusal. Capturing by reference
    // works because it runs before executaOperacao returns.
    if (executaOperacao(session(), [&]() -> std::optional<Html> {
            const auto r = orders::juntamesa(g.conexaousuarios, atual, *outra, session().now(), tsequencia,
                                             g.tempos() != nullptr);
            if (r.como == orders::Juncao::juntou) return std::nullopt;
            return mensagemDaJuncao(r, *outra);
        }) != Desfecho::feito)
        return;
    // The functions menu closes after a join (it waits for this result).
    setModalResult(ui::ModalResult::ok);
    // The result is set before closing, so the waiting showModal can hand it to the menu.
    close();
}

void Tfjuntamesa::bsairClick() {
    close();
}

}  // namespace quorvel
