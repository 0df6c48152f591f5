#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"

namespace quorvel::db {

// What a column must hold for the statements that use it to work.
enum class ColumnKind { integer, decimal, text, date, time, timestamp, other };

struct ColumnSpec {
    std::string name;  // upper case, as the database keeps it
    ColumnKind kind = ColumnKind::other;
    std::string type;  // as written in the script ("varchar(60)"), for messages
};

struct TableSpec {
    std::string name;  // upper case
    std::vector<ColumnSpec> columns;
};

struct SchemaSpec {
    std::vector<TableSpec> tables;
    std::vector<std::string> sequences;  // upper case
};

// The tables, columns and sequences a script of CREATE TABLE / CREATE SEQUENCE statements
// describes; other statements (indexes, inserts) are passed over.
SchemaSpec parseSchema(const std::string& script);

// One line for the installer: what is missing or of the wrong type, and what to do.
struct SchemaProblem {
    std::string table;
    std::string column;  // empty when the whole table (or a sequence) is missing
    std::string message;
};

// Compares the database behind `conn` with `spec` through the system tables. Types are
// compared by kind (a wider text, or a bigint for an integer, is fine). Throws DbError when
// the database cannot be read.
std::vector<SchemaProblem> checkSchema(Connection& conn, const SchemaSpec& spec);

}  // namespace quorvel::db
