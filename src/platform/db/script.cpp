/*
 * Cuts a script into statements with a single scan that knows comments and quoted text, then runs
 * them one after another. A failing statement stops the run, and those before it stay committed.
 */
#include "platform/db/script.h"

#include "platform/format.h"

namespace quorvel::db {

std::vector<std::string> splitScript(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    // Called at each ";" and once at the end, so the last statement needs no terminator. Empty
    // pieces vanish here.
    auto flush = [&] {
        std::string t = trim(cur);
        cur.clear();
        if (t.empty()) return;
        std::string u = upper(t);
        if (u == "COMMIT" || u == "COMMIT WORK" || u.rfind("SET TERM", 0) == 0 ||
            u.rfind("SET SQL DIALECT", 0) == 0 || u.rfind("SET NAMES", 0) == 0 ||
            u.rfind("SET AUTODDL", 0) == 0)
            return;
        out.push_back(std::move(t));
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t end = s.find("*/", i + 2);
            // An unclosed comment swallows the rest of the script.
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == c) {
                    // A doubled quote is part of the text: 'it''s; ok' is copied whole, and its
                    // semicolon does not split the statement.
                    if (j + 1 < s.size() && s[j + 1] == c)
                        j += 2;
                    else
                        break;
                } else {
                    ++j;
                }
            }
            cur.append(s, i, j + 1 - i);
            i = j + 1;
        } else if (c == ';') {
            flush();
            ++i;
        } else {
            cur += c;
            ++i;
        }
    }
    flush();
    return out;
}

void runScript(Connection& conn, const std::string& script) {
    for (const std::string& stmt : splitScript(script)) {
        try {
            conn.execute(stmt);
        } catch (const DbError& e) {
            // The SQLSTATE and engine code are carried over, so callers can still test for a
            // unique violation.
            throw DbError(std::string(e.what()) + "\nin statement: " + stmt.substr(0, 200), e.sqlState(),
                          e.gdsCode());
        }
    }
}

}  // namespace quorvel::db
