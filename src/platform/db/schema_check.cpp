/*
 * Turns a creation script into a list of expected tables, columns and sequences, and compares that
 * list with the system tables of a live database. parseSchema() splits the script into statements
 * and reduces each column's type to a broad kind; checkSchema() reduces the stored type codes to
 * the same kinds, and usable() decides whether the two fit. Names are upper-cased on the script's
 * side, because they are looked up exactly as the database returns them. Problems are collected
 * rather than thrown, so one run reports them all.
 */
#include "platform/db/schema_check.h"

#include <cctype>
#include <map>
#include <set>

#include "platform/db/script.h"
#include "platform/format.h"

namespace quorvel::db {
namespace {

// Splits at the commas that are not inside parentheses: "numeric(18,4)" stays whole.
std::vector<std::string> splitTopLevel(std::string_view body) {
    std::vector<std::string> out;
    // Only a comma at depth 0 separates items: "a integer, b numeric(18,4)" gives two, since the
    // second comma is met at depth 1.
    int depth = 0;
    std::string cur;
    for (char c : body) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // An empty tail is dropped here; an empty item between two commas is kept, and parseSchema()
    // passes over it for having fewer than two words.
    if (!trim(cur).empty()) out.push_back(trim(cur));
    return out;
}

std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!cur.empty()) out.push_back(std::move(cur));
            // The string may have just been moved from, so it is cleared to a known state before
            // it is filled again.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// Length and precision are cut off before the comparison: "varchar(60)" becomes VARCHAR, thus
// text. A type not listed, such as blob, becomes `other`, which usable() accepts against any
// column.
ColumnKind kindOfType(const std::string& type) {
    std::string t = upper(type.substr(0, type.find('(')));
    if (t == "INTEGER" || t == "INT" || t == "SMALLINT" || t == "BIGINT") return ColumnKind::integer;
    if (t == "NUMERIC" || t == "DECIMAL" || t == "DOUBLE" || t == "FLOAT") return ColumnKind::decimal;
    if (t == "VARCHAR" || t == "CHAR" || t == "CHARACTER") return ColumnKind::text;
    if (t == "DATE") return ColumnKind::date;
    if (t == "TIME") return ColumnKind::time;
    if (t == "TIMESTAMP") return ColumnKind::timestamp;
    return ColumnKind::other;
}

// The kind of a column as the system tables describe it (RDB$FIELDS).
ColumnKind kindInDatabase(std::int64_t type, std::int64_t scale, std::int64_t subType) {
    // Firebird stores numeric and decimal columns as scaled integers with a negative scale:
    // numeric(18,4) is a bigint with scale -4, so the scale has to be looked at before calling it
    // whole.
    switch (type) {
        case 7:   // smallint
        case 8:   // integer
        case 16:  // bigint
            return scale < 0 ? ColumnKind::decimal : ColumnKind::integer;
        case 10:  // float
        case 27:  // double precision
            return ColumnKind::decimal;
        case 14:  // char
        case 37:  // varchar
            return ColumnKind::text;
        case 12:
            return ColumnKind::date;
        case 13:
            return ColumnKind::time;
        case 35:
            return ColumnKind::timestamp;
        case 261:  // blob: only the text kind serves as text
            return subType == 1 ? ColumnKind::text : ColumnKind::other;
        default:
            return ColumnKind::other;
    }
}

// Whether a column of kind `have` takes the values written for kind `want`.
bool usable(ColumnKind want, ColumnKind have) {
    // The test is one-way: a wanted integer may find a decimal column, but a wanted decimal does
    // not accept an integer column, which would lose the fraction. Likewise a timestamp can stand
    // in for a date, not the reverse.
    if (want == ColumnKind::other || want == have) return true;
    if (want == ColumnKind::integer) return have == ColumnKind::decimal;  // numeric(x,n) holds them
    if (want == ColumnKind::date) return have == ColumnKind::timestamp;
    return false;
}

const char* kindName(ColumnKind k) {
    switch (k) {
        case ColumnKind::integer:
            return "a whole number";
        case ColumnKind::decimal:
            return "a number with decimals";
        case ColumnKind::text:
            return "a text";
        case ColumnKind::date:
            return "a date";
        case ColumnKind::time:
            return "a time";
        case ColumnKind::timestamp:
            return "a timestamp";
        case ColumnKind::other:
            break;
    }
    return "another type";
}

}  // namespace

// Works on words and parentheses, not on a full grammar. A statement that does not fit the
// expected shape is skipped without an error, so its table is not checked.
SchemaSpec parseSchema(const std::string& script) {
    SchemaSpec spec;
    for (const std::string& stmt : splitScript(script)) {
        auto w = words(stmt);
        if (w.size() >= 3 && upper(w[0]) == "CREATE" &&
            (upper(w[1]) == "SEQUENCE" || upper(w[1]) == "GENERATOR")) {
            spec.sequences.push_back(upper(w[2]));
            continue;
        }
        if (w.size() < 3 || upper(w[0]) != "CREATE" || upper(w[1]) != "TABLE") continue;
        auto open = stmt.find('(');
        // The last parenthesis closes the column list; the first one found could belong to a type
        // such as varchar(60).
        auto close = stmt.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        TableSpec table;
        table.name = upper(trim(stmt.substr(0, open)).substr(std::string("create table").size()));
        table.name = trim(table.name);
        for (const std::string& item :
             splitTopLevel(std::string_view(stmt).substr(open + 1, close - open - 1))) {
            auto iw = words(item);
            // A column needs at least a name and a type.
            if (iw.size() < 2) continue;
            // Table-level constraints stand in the same list as the columns and are told apart by
            // their first word.
            std::string first = upper(iw[0]);
            if (first == "CONSTRAINT" || first == "PRIMARY" || first == "UNIQUE" || first == "FOREIGN" ||
                first == "CHECK")
                continue;
            // "amount numeric(18,4) not null" gives AMOUNT, decimal and "numeric(18,4)"; the words
            // after the type are not compared.
            table.columns.push_back({first, kindOfType(iw[1]), lower(iw[1])});
        }
        spec.tables.push_back(std::move(table));
    }
    return spec;
}

std::vector<SchemaProblem> checkSchema(Connection& conn, const SchemaSpec& spec) {
    struct Found {
        std::int64_t type, scale, subType;
    };
    std::map<std::string, std::map<std::string, Found>> tables;
    // The names are trimmed because the system tables pad them with blanks, which would defeat the
    // lookups below. The scale and subtype may be null and count as 0; the flag condition leaves
    // out the system's own tables.
    auto rows = conn.select(
        "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, "
        "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$field_sub_type, 0) "
        "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where coalesce(rf.rdb$system_flag, 0) = 0");
    for (const auto& r : rows.rows)
        tables[r[0].asString()][r[1].asString()] = {r[2].asInteger(), r[3].asInteger(), r[4].asInteger()};
    std::set<std::string> sequences;
    for (const auto& r : conn.select("select trim(rdb$generator_name) from rdb$generators").rows)
        sequences.insert(r[0].asString());

    std::vector<SchemaProblem> problems;
    for (const auto& t : spec.tables) {
        auto it = tables.find(t.name);
        if (it == tables.end()) {
            problems.push_back({t.name, "",
                                "table " + lower(t.name) +
                                    " is missing: this is not the back office's database, or its version "
                                    "is older than Quorvel needs"});
            // One problem stands for the whole table, instead of another for each of its columns.
            continue;
        }
        for (const auto& c : t.columns) {
            auto col = it->second.find(c.name);
            std::string where = lower(t.name) + "." + lower(c.name);
            if (col == it->second.end()) {
                problems.push_back(
                    {t.name, c.name,
                     "column " + where + " is missing: add it as " + c.type + " or update the back office"});
                continue;
            }
            ColumnKind have = kindInDatabase(col->second.type, col->second.scale, col->second.subType);
            if (!usable(c.kind, have))
                problems.push_back({t.name, c.name,
                                    "column " + where + " holds " + kindName(have) + " where Quorvel needs " +
                                        kindName(c.kind) + " (" + c.type + ")"});
        }
    }
    // Table and column stay empty for a sequence, so only the message names it.
    for (const auto& s : spec.sequences)
        if (!sequences.contains(s))
            problems.push_back({"", "",
                                "sequence " + lower(s) + " is missing: create it with \"create sequence " +
                                    lower(s) + "\""});
    return problems;
}

}  // namespace quorvel::db
