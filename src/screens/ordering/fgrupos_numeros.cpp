// The groups screen's control number (one per send to production) and the day's service number.
#include <algorithm>
#include <random>

#include "platform/format.h"
#include "screens/ordering/fgrupos.h"
#include "session/model.h"
#include "session/params.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

// Takes a number from the database generator and stamps it on the table's waiting lines. A
// generator is not rolled back, so a number whose update fails is spent and leaves a gap.
void Tfgrupos::aleteraGenerator() {
    Tgeral& g = geral();
    g.sqldiversos.close();
    g.sqldiversos.setSql(std::string("select gen_id(") + model::kGenOrcamento +
                         ",1) as generator FROM RDB$DATABASE");
    try {
        g.sqldiversos.open();
        generator = g.sqldiversos.text("generator");
    } catch (const std::exception& e) {
        session().errorReport("Erro ao selecionar/mudar generator ", e);
        // Without a fresh number the update must not run, as it would stamp the lines with
        // whatever generator held before.
        return;
    }
    g.sqldiversos.close();
    // Only lines with a null or 0 control number are touched: if the new number is 42, lines at
    // null and 0 become 42 and a line at 41 keeps its own.
    g.sqldiversos.setSql(" update orcamento set orcamento.ncontrole=" + generator +
                         " where coalesce(orcamento.ncontrole,0)=0 and orcamento.numero=" + g.gnumeromesa);
    try {
        g.sqldiversos.execSql();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao alterar ncontrole ", e);
    }
}

// Does nothing unless param77 is on. Errors end in the console, so a failure here does not stop
// the ticket being printed.
void Tfgrupos::gerasenhaatendimento(std::int64_t tmesa) {
    Tgeral& g = geral();
    if (g.clientparam2.isEmpty() || !flagOn(g.clientparam2.text("param77"))) return;
    try {
        // The sequence advances even when param105 replaces its value with a random one.
        std::int64_t numero = g.geraSequencia(model::kGenSenha);
        if (flagOn(g.clientparam2.text("param105")))
            numero = std::uniform_int_distribution<int>(0, 998)(sorteio_);
        senhaatendimento = static_cast<int>(numero);

        // The counter starts again on the first number of a new day.
        const std::string hoje = quoted(dataSql(session().now().date));
        g.sqlclientlojas.close();
        g.sqlclientlojas.setSql("select dataultimasenha from lojas where codigo=1");
        g.sqlclientlojas.open();
        const db::Value& ultima = g.sqlclientlojas.field("dataultimasenha");
        // With no date stored yet, only the date is written and the generator keeps its count.
        if (ultima.isNull()) {
            g.executaSql("update lojas set dataultimasenha=" + hoje);
        } else if (!(ultima.asDate() == session().now().date)) {
            g.executaSql(std::string("SET GENERATOR ") + model::kGenSenha + " TO 0");
            g.executaSql("update lojas set dataultimasenha=" + hoje);
        }

        g.senhaatendimento = senhaatendimento;
        // The condition on the stored value keeps a number the table already has from being
        // overwritten.
        if (senhaatendimento > 0)
            g.executaSql("update fecorca set senhaatendimento=" + std::to_string(senhaatendimento) +
                         " where numero=" + std::to_string(tmesa) + " and coalesce(senhaatendimento,0)=0");
    } catch (const std::exception& e) {
        console(std::string(" Erro ao gerar senha de atendimento: ") + e.what());
    }
}

// Looks in the open header first and in fec_saidas only when no header row exists; a header
// holding 0 still ends the search. Negative values become 0, which callers read as no number.
// Database errors pass to the caller.
std::int64_t Tfgrupos::pegasenhaatendimento(std::int64_t tmesa, std::int64_t numerovenda) {
    Tgeral& g = geral();
    std::int64_t senha = 0;
    g.sqldiversos.close();
    g.sqldiversos.setSql("select coalesce(senhaatendimento,0) as senha from fecorca where numero=" +
                         std::to_string(tmesa));
    g.sqldiversos.open();
    if (!g.sqldiversos.isEmpty()) {
        senha = std::max<std::int64_t>(0, g.sqldiversos.field("senha").asInteger());
    } else {
        g.sqldiversos.close();
        g.sqldiversos.setSql("select coalesce(senhaatendimento,0) as senha from fec_saidas where numero=" +
                             std::to_string(numerovenda));
        g.sqldiversos.open();
        if (!g.sqldiversos.isEmpty())
            senha = std::max<std::int64_t>(0, g.sqldiversos.field("senha").asInteger());
    }
    g.sqldiversos.close();
    return senha;
}

}  // namespace quorvel
