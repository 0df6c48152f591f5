#include "orders/esgotados.h"

#include <string>

#include "orders/routines.h"

namespace quorvel::orders {
namespace {

// The lines of the table (of one line of it, with a second bound) that took from a mark: those of
// the mark's product ordered since it was set.
std::string linhasQueTiraram(bool umaLinha) {
    return std::string("from orcamento o where o.numero=?") + (umaLinha ? " and o.sequencia=?" : "") +
           " and o.codigoprincipal=QV_ESGOTADO.PRODUTO and o.data + o.hora >= QV_ESGOTADO.DESDE";
}

}  // namespace

bool marcaEsgotado(db::Connection& conn, bool permitido, std::int64_t produto, std::optional<Fixed> restam,
                   DateTime agora) {
    if (!permitido) return false;
    db::unitOfWork(conn, [&](db::Transaction& t) {
        // Yesterday's marks go with the first mark of the day.
        t.execute("delete from QV_ESGOTADO where DIA<>?", {dataSql(agora.date)});
        if (!restam) {
            t.execute("delete from QV_ESGOTADO where PRODUTO=?", {produto});
            return;
        }
        // To the second, as order lines keep their time: a line of this second counts as after.
        t.execute(
            "update or insert into QV_ESGOTADO (PRODUTO, RESTAM, DIA, DESDE) values (?, ?, ?, ?) "
            "matching (PRODUTO)",
            {produto, std::max(*restam, Fixed{}), dataSql(agora.date),
             dataSql(agora.date) + " " + timeText(agora.time)});
    });
    return true;
}

void tiraDoQueResta(db::Transaction& t, std::int64_t produto, Fixed quantidade, Date hoje) {
    // The lock makes a second phone wait for the first one's commit, and then read what it left.
    const db::ResultSet r = t.select("select RESTAM from QV_ESGOTADO where PRODUTO=? and DIA=? with lock",
                                     {produto, dataSql(hoje)});
    if (r.rows.empty()) return;
    const Fixed restam = r.rows[0][0].asFixed();
    if (restam < quantidade) throw Esgotou(restam);
    t.executeExactly(1, "update QV_ESGOTADO set RESTAM=RESTAM-? where PRODUTO=? and DIA=?",
                     {quantidade, produto, dataSql(hoje)});
}

void devolveAoQueResta(db::Transaction& t, std::int64_t numero, std::int64_t sequencia, Date hoje) {
    const bool umaLinha = sequencia != 0;
    std::vector<db::Param> p{numero};
    if (umaLinha) p.emplace_back(sequencia);
    std::vector<db::Param> params = p;
    params.emplace_back(dataSql(hoje));
    params.insert(params.end(), p.begin(), p.end());
    t.execute("update QV_ESGOTADO set RESTAM=RESTAM+(select coalesce(sum(o.quantidade),0) " +
                  linhasQueTiraram(umaLinha) + ") where DIA=? and exists (select 1 " +
                  linhasQueTiraram(umaLinha) + ")",
              params);
}

}  // namespace quorvel::orders
