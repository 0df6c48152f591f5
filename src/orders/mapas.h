#pragma once
// What the table and tab maps read beyond the tables' shared view (session/vista_mesas.h).
#include <cstdint>
#include <string>

#include "platform/db/connection.h"

namespace quorvel::orders {

// The operator's number of tables (param2.numerodemesas, 0 when unset or when the operator has no
// parameter row). DbError when the database fails.
std::int64_t numeroDeMesas(db::Connection& conn, const std::string& usuario);

}  // namespace quorvel::orders
