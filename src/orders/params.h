#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/connection.h"
#include "platform/format.h"

namespace quorvel {

// The three ways operator flags are compared. Anything else, null included, is off.
// Upper-case match: "true", "True" and "TRUE" are on.
inline bool flagOn(std::string_view v) {
    return upper(v) == "TRUE";
}
// Trimmed upper-case match: " true " is on too.
inline bool flagOnTrimmed(std::string_view v) {
    return upper(trim(v)) == "TRUE";
}
// Exact match: only "true" in lower case.
inline bool flagExact(std::string_view v) {
    return v == "true";
}

// One row of the operator's parameters as read, its columns by name. Before a read, or after one
// that failed, every column reads empty (every flag off); after a read that found no row, so does
// every column the statement has, and a column it does not have raises DbError.
class LinhaParametros {
  public:
    LinhaParametros() = default;
    explicit LinhaParametros(db::ResultSet lido) : lido_(std::move(lido)) {}
    bool isEmpty() const { return !lido_ || lido_->rows.empty(); }
    std::string text(std::string_view coluna) const;

  private:
    std::optional<db::ResultSet> lido_;
};

// The operator's parameters the sign-in loads into the session (param2): what the production
// tickets and the item deletion read. DbError when the database fails.
LinhaParametros leParametrosDeEntrada(db::Connection& conn, const std::string& usuario);

// What the main menu copies into the session each time it is shown: the operator's table count,
// idle limit and production flag (param2), and the whole parameter row with every flag "false"
// when null (param, param2, param3). DbError when the database fails.
LinhaParametros leLimitesDoOperador(db::Connection& conn, const std::string& usuario);
LinhaParametros leParametrosDoMenu(db::Connection& conn, const std::string& usuario);

}  // namespace quorvel
