/*
 * Reads an operator's table count, ignoring letter case in the name.
 */
#include "orders/mapas.h"

namespace quorvel::orders {

std::int64_t numeroDeMesas(db::Connection& conn, const std::string& usuario) {
    // The cast gives upper() a typed parameter, which a bare ? is not.
    const auto r = conn.select(
        "select coalesce(param2.numerodemesas,0) as nmesas from param2 where upper(param2.usuario) = "
        "upper(cast(? as varchar(60)))",
        {usuario});
    return r.rows.empty() ? 0 : r.rows[0][0].asInteger();
}

}  // namespace quorvel::orders
