/*
 * Reads a whole result into memory on open() and serves fields from the row under the cursor.
 * Changing the SQL clears the parameters, so they must be set after it.
 */
#include "platform/db/query.h"

namespace quorvel::db {
namespace {
const Value kNull{};
}

void Query::close() {
    rows_ = ResultSet{};
    pos_ = 0;
    active_ = false;
}

void Query::setSql(std::string sql) {
    close();
    sql_ = std::move(sql);
    params_.clear();
}

void Query::open() {
    close();
    rows_ = conn_->select(sql_, params_);
    // Reached only if the select succeeded; after an error the query stays closed.
    active_ = true;
}

void Query::execSql() {
    close();
    conn_->execute(sql_, params_);
}

const Value& Query::field(std::string_view column) const {
    if (!active_) return kNull;
    int i = rows_.columnIndex(column);
    if (i < 0) throw DbError(name_ + ": Field '" + std::string(column) + "' not found");
    if (pos_ >= rows_.rows.size()) return kNull;
    return rows_.rows[pos_][static_cast<std::size_t>(i)];
}

}  // namespace quorvel::db
