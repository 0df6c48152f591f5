#pragma once
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace quorvel::db {

// A named query component of the session module: it keeps its SQL text and, once opened, the
// rows it read, walked with a cursor. Errors are DbError.
class Query {
  public:
    Query(Connection& conn, std::string name) : conn_(&conn), name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void close();
    void setSql(std::string sql);
    const std::string& sql() const { return sql_; }
    // Bound values for the "?" markers of the SQL text, in order. A marker compared with a column
    // takes the column's width: write "cast(? as varchar(N))" where typed text may be longer.
    void setParams(std::vector<Param> params) { params_ = std::move(params); }

    // Runs the statement and keeps its rows; the cursor stands on the first row.
    void open();
    // Runs a statement without rows.
    void execSql();

    bool active() const { return active_; }
    bool isEmpty() const { return rows_.rows.empty(); }
    bool eof() const { return pos_ >= rows_.rows.size(); }
    void next() {
        if (pos_ < rows_.rows.size()) ++pos_;
    }
    void first() { pos_ = 0; }
    std::size_t recordCount() const { return rows_.rows.size(); }

    // The field of the current row. On a closed query, an empty result or past the last row it is
    // null; a column the statement does not have raises DbError.
    const Value& field(std::string_view column) const;
    bool hasField(std::string_view column) const { return rows_.columnIndex(column) >= 0; }
    std::string text(std::string_view column) const { return field(column).asString(); }

  private:
    Connection* conn_;
    std::string name_;
    std::string sql_;
    std::vector<Param> params_;
    ResultSet rows_;
    std::size_t pos_ = 0;
    bool active_ = false;
};

}  // namespace quorvel::db
