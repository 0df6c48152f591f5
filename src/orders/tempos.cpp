/*
 * Reads a table's unsent lines with their courses, decides which course a send takes, and records
 * the others as held in QV_TEMPO. divideTempos makes that decision without touching the database,
 * so the same rule serves a question asked beforehand and the send itself. retemTempos applies it
 * in the send's transaction, and proximoTempoRetido later finds what was held.
 */
#include "orders/tempos.h"

#include <algorithm>
#include <optional>

#include "orders/estado_linha.h"
#include "platform/format.h"

namespace quorvel::orders {
namespace {

// The left join keeps lines without a QV_TEMPO row, read as course 0 and not held. The text ends
// in "and", so a condition on alias o must follow.
const char* const kLinhasComTempo =
    "select o.sequencia, coalesce(QV_TEMPO.TEMPO,0), coalesce(QV_TEMPO.RETIDA,0) from orcamento o "
    "left join QV_TEMPO on QV_TEMPO.NUMERO=o.numero and QV_TEMPO.SEQUENCIA=o.sequencia "
    "where o.numero=? and ";

// Columns are taken by position, in the order kLinhasComTempo selects them.
std::vector<LinhaComTempo> lidas(const db::ResultSet& r) {
    std::vector<LinhaComTempo> out;
    for (const auto& row : r.rows)
        out.push_back({row[0].asInteger(), static_cast<int>(row[1].asInteger()), row[2].asInteger() != 0});
    return out;
}

}  // namespace

int Tempos::doGrupo(std::int64_t grupo) const {
    auto i = porGrupo.find(grupo);
    return i == porGrupo.end() ? 0 : i->second;
}

// Courses count from 1: course 2 is nomes[1]. The test for less than 1 comes first, since a
// negative number cast to size_t would become huge.
std::string Tempos::nome(int tempo) const {
    if (tempo < 1 || static_cast<std::size_t>(tempo) > nomes.size()) return {};
    return nomes[static_cast<std::size_t>(tempo - 1)];
}

std::string Tempos::titulo(int tempo) const {
    const std::string n = nome(tempo);
    return ordinal(tempo) + " TEMPO" + (n.empty() ? "" : " - " + upper(n));
}

// Unsent courses 0, 1, 2, 2 with none held give envia 1, enviadas 2 and both lines of course 2 in
// retem. If course 2 is already held and a new line of course 3 arrives, envia stays 0 and the new
// line is held too.
Divisao divideTempos(const std::vector<LinhaComTempo>& linhas) {
    std::optional<int> primeiroRetido, primeiroLivre;
    for (const LinhaComTempo& l : linhas) {
        if (l.tempo < 1) continue;
        auto& m = l.retida ? primeiroRetido : primeiroLivre;
        m = std::min(m.value_or(l.tempo), l.tempo);
    }
    Divisao d;
    // A course held earlier keeps its place: nothing at or after it goes before it is fired.
    if (primeiroLivre && (!primeiroRetido || *primeiroLivre < *primeiroRetido)) d.envia = *primeiroLivre;
    for (const LinhaComTempo& l : linhas) {
        // Lines held earlier are neither counted nor listed again.
        if (l.retida) continue;
        if (l.tempo < 1 || l.tempo == d.envia)
            ++d.enviadas;
        else
            d.retem.push_back(l.sequencia);
    }
    return d;
}

std::vector<LinhaComTempo> linhasComTempo(db::Transaction& t, std::int64_t mesa) {
    return lidas(t.select(kLinhasComTempo + linha_sql::naoEnviada("o"), {mesa}));
}

std::vector<LinhaComTempo> linhasComTempo(db::Connection& conn, std::int64_t mesa) {
    return lidas(conn.select(kLinhasComTempo + linha_sql::naoEnviada("o"), {mesa}));
}

void gravaTempo(db::Transaction& t, std::int64_t numero, std::int64_t sequencia, int tempo) {
    // Deleting first lets one path serve new and changed lines, and a rewritten line starts as not
    // held. With course 0 no row remains, which the reads take as no course.
    t.execute("delete from QV_TEMPO where NUMERO=? and SEQUENCIA=?", {numero, sequencia});
    if (tempo > 0)
        t.execute("insert into QV_TEMPO (NUMERO, SEQUENCIA, TEMPO, RETIDA) values (?, ?, ?, 0)",
                  {numero, sequencia, std::int64_t{tempo}});
}

int retemTempos(db::Transaction& t, std::int64_t mesa) {
    const Divisao d = divideTempos(linhasComTempo(t, mesa));
    // Lines in retem have a course of 1 or more, which can only come from a QV_TEMPO row, so each
    // update expects exactly one.
    for (std::int64_t s : d.retem)
        t.executeExactly(1, "update QV_TEMPO set RETIDA=1 where NUMERO=? and SEQUENCIA=?", {mesa, s});
    return d.envia;
}

int proximoTempoRetido(db::Connection& conn, std::int64_t mesa) {
    const db::ResultSet r = conn.select(
        "select min(QV_TEMPO.TEMPO) from orcamento join QV_TEMPO on QV_TEMPO.NUMERO=orcamento.numero and "
        "QV_TEMPO.SEQUENCIA=orcamento.sequencia where orcamento.numero=? and QV_TEMPO.RETIDA=1 and " +
            linha_sql::naoEnviada(),
        {mesa});
    // min over no lines still returns a row, holding null, hence the null test.
    return r.rows.empty() || r.rows[0][0].isNull() ? 0 : static_cast<int>(r.rows[0][0].asInteger());
}

}  // namespace quorvel::orders
