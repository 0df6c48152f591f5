/*
 * Turns a caught exception into the one message the waiter sees, testing its dynamic type from the
 * most specific cause to the most general.
 */
#include "screens/avisa_falha.h"

#include "orders/cabecalho_travado.h"
#include "platform/db/error.h"
#include "platform/log.h"
#include "session/tgeral.h"

namespace quorvel {

void avisaFalha(Tgeral& g, std::string_view texto, const std::exception& e, std::optional<Html> outra) {
    ui::Session& s = g.session();
    if (auto m = dynamic_cast<const MesaMudou*>(&e)) {
        s.showMessage(Html{"<center>" + html::escape(m->what()) + "</center>"});
        return;
    }
    if (auto d = dynamic_cast<const db::DbError*>(&e); d && d->isConflict()) {
        log::warn(s.id(), std::string(texto) + ": " + d->what());
        s.showMessage(
            "<center>Outro garçom está alterando esta mesa agora. Tente de novo em instantes.</center>"_html);
        return;
    }
    // The two cases above win over `outra`, so a screen's own text never hides a changed table or
    // a conflict.
    if (outra)
        s.showMessage(std::move(*outra));
    else
        s.errorReport(texto, e);
}

}  // namespace quorvel
