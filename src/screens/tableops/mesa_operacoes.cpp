/*
 * Reports a failed table operation on the session, and answers a join, a release or a change of
 * number with one fixed message. Those three functions use none of their arguments, so their
 * reference parameters keep their values.
 */
#include "screens/tableops/mesa_operacoes.h"

#include "platform/db/connection.h"
#include "platform/ui/session.h"

namespace quorvel {

void relataFalha(ui::Session& s, const FalhaMesa& f) {
    try {
        // Rethrown so that the handler can pass the original exception to the report.
        std::rethrow_exception(f.causa);
    } catch (const std::exception& e) {
        s.errorReport(f.texto, e);
    }
}

std::optional<Html> juntamesa(db::Connection&, std::int64_t, std::int64_t, const DateTime&, int&) {
    return Html{"<center>Função ainda não disponível nesta versão.</center>"};
}

std::optional<Html> liberaMesa(db::Connection&, std::int64_t, std::string&) {
    return Html{"<center>Função ainda não disponível nesta versão.</center>"};
}

std::optional<Html> trocamesa(db::Connection&, std::int64_t, std::int64_t, std::string&) {
    return Html{"<center>Função ainda não disponível nesta versão.</center>"};
}

}  // namespace quorvel
