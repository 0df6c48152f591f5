/*
 * Turns a TOML file and a map of environment variables into a checked Settings, and works out from
 * it the file paths, printer paths and connection parameters the server uses. One Source is asked
 * for each setting in turn: the environment comes first and the file second, while tables of texts
 * merge both. The same pass serves a strict load that throws at the first bad value and a
 * reporting load that gathers them. Checks that compare settings run after the values they
 * compare, and the search for unknown keys runs last, because it relies on the keys asked for
 * until then. The environment is passed in as a map, so a caller can supply another one or none.
 */
#include "server/settings.h"

#include "server/settings_check.h"

#include <toml++/toml.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "platform/format.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespace, or it would
// name a different variable, quorvel::environ.
extern char** environ;

namespace quorvel {
namespace {

// What a file node holds, for messages that must not repeat the value (it may be a secret).
std::string kindOf(const toml::node& n) {
    // Date, time and date-time are the TOML kinds left once these tests have failed, so the last
    // return needs no test.
    if (n.is_string()) return "a text";
    if (n.is_integer()) return "a whole number";
    if (n.is_floating_point()) return "a decimal number";
    if (n.is_boolean()) return "true or false";
    if (n.is_table()) return "a table";
    if (n.is_array()) return "a list";
    return "a date or time";
}

// Reads each setting from the environment or the file. Every key it is asked for is known;
// a bad value is thrown, or collected when `problems` is given so that all of them are told.
struct Source {
    // The table, the environment and the problem list are borrowed, so they must outlive the
    // Source. A null `file` means there is no settings file, and the environment alone is asked.
    const toml::table* file;
    const std::map<std::string, std::string>& env;
    std::vector<std::string>* problems = nullptr;
    // Filled as "section.key" by raw() and node() as a side effect of each lookup, whether or not
    // a value is found. unknownKeys() compares the file against it.
    std::set<std::string> known;

    // Returns normally when problems are collected, so a caller has to leave its output untouched
    // and stop by itself. That is why the readers write `return fail(...)`: the default then stays
    // in place.
    void fail(const std::string& message) const {
        if (!problems) throw std::runtime_error(message);
        problems->push_back(message);
    }
    // Whether the environment or the file gives this setting at all.
    bool given(const std::string& section, const std::string& key) {
        // When the environment has the setting, node() is not reached, but raw() has already
        // recorded the key as known.
        return raw(section, key).has_value() || node(section, key) != nullptr;
    }
    // A variable set to an empty text still counts as given: QUORVEL_SERVER_LISTEN="" replaces the
    // file's value with nothing instead of falling back to it.
    std::optional<std::string> raw(const std::string& section, const std::string& key) {
        known.insert(section + "." + key);
        // For example, section "server" and key "tls_root" give QUORVEL_SERVER_TLS_ROOT.
        std::string var = "QUORVEL_" + upper(section) + "_" + upper(key);
        if (auto it = env.find(var); it != env.end()) return it->second;
        return std::nullopt;
    }
    const toml::node* node(const std::string& section, const std::string& key) {
        known.insert(section + "." + key);
        if (!file) return nullptr;
        // The path is followed through nested tables, so "printers.map" finds [printers.map]. The
        // node is null when any part of the path is absent.
        return file->at_path(section + "." + key).node();
    }
    static std::string name(const std::string& s, const std::string& k) { return "setting " + s + "." + k; }
    // The value is kept exactly as written, spaces included; callers that want it trimmed do so
    // themselves. When neither source has the key, `out` keeps its default.
    void text(const std::string& s, const std::string& k, std::string& out) {
        if (auto e = raw(s, k)) {
            out = *e;
        } else if (auto n = node(s, k)) {
            if (!n->is_string()) return fail(name(s, k) + " must be a text in quotes, not " + kindOf(*n));
            out = n->as_string()->get();
        }
    }
    // A whole number from `min` to `max`; anything outside is told, never wrapped or clamped.
    void integer(const std::string& s, const std::string& k, int& out, std::int64_t min, std::int64_t max) {
        // Held in 64 bits until the range is checked, so a value too large for int is refused
        // instead of being cut down by the cast at the end.
        std::optional<std::int64_t> v;
        if (auto e = raw(s, k)) {
            v = parseInteger(*e);
            if (!v)
                return fail(name(s, k) + " must be a whole number (QUORVEL_" + upper(s) + "_" + upper(k) +
                            " is not one)");
        } else if (auto n = node(s, k)) {
            if (!n->is_integer()) return fail(name(s, k) + " must be a whole number, not " + kindOf(*n));
            v = n->as_integer()->get();
        }
        // Empty here means that neither source gave the setting, which is no error: the default
        // stays.
        if (!v) return;
        if (*v < min || *v > max)
            return fail(name(s, k) + " must lie between " + std::to_string(min) + " and " +
                        std::to_string(max));
        out = static_cast<int>(*v);
    }
    // A list of texts: in the file `key = ["A", "B"]`; in the environment QUORVEL_SECTION_KEY="A,B".
    // Blank entries are dropped; an empty list is allowed.
    void texts(const std::string& s, const std::string& k, std::vector<std::string>& out) {
        std::vector<std::string> v;
        if (auto e = raw(s, k)) {
            std::size_t i = 0;
            // The `<=` lets the last entry through. "A,B" has size 3: the first round takes "A"
            // and sets i to 2, the second finds no comma, takes "B" up to 3 and sets i to 4, which
            // ends the loop. An empty variable yields one blank entry, dropped below, and so an
            // empty list.
            while (i <= e->size()) {
                const std::size_t comma = std::min(e->find(',', i), e->size());
                v.push_back(e->substr(i, comma - i));
                i = comma + 1;
            }
        } else if (auto n = node(s, k)) {
            auto list = n->as_array();
            if (!list)
                return fail(name(s, k) + " must be a list of texts, e.g. [\"A\", \"B\"], not " + kindOf(*n));
            for (const auto& item : *list) {
                if (!item.is_string())
                    return fail(name(s, k) + " must be a list of texts in quotes; one entry is " +
                                kindOf(item));
                v.push_back(item.as_string()->get());
            }
        } else {
            return;
        }
        // The default list is cleared only now, when each entry has proved to be a text. An error
        // above returns earlier and leaves the list whole.
        out.clear();
        for (const auto& t : v)
            if (!trim(t).empty()) out.push_back(trim(t));
    }
    void boolean(const std::string& s, const std::string& k, bool& out) {
        if (auto e = raw(s, k)) {
            // The environment has only text, so several spellings are accepted here in either
            // case. The file must hold a real TOML boolean: "true" in quotes is refused there.
            std::string v = lower(trim(*e));
            if (v == "true" || v == "1" || v == "yes")
                out = true;
            else if (v == "false" || v == "0" || v == "no")
                out = false;
            else
                fail(name(s, k) + " must be true or false (QUORVEL_" + upper(s) + "_" + upper(k) +
                     " is neither)");
        } else if (auto n = node(s, k)) {
            if (!n->is_boolean())
                return fail(name(s, k) + " must be true or false without quotes, not " + kindOf(*n));
            out = n->as_boolean()->get();
        }
    }
    // Keys of the file that no setting reads: most often a typing error that would silently
    // leave the default in place.
    std::vector<std::string> unknownKeys(const std::string& fileName) const {
        std::vector<std::string> out;
        // Hides the member fail() on purpose of collecting: an unknown key is listed here and does
        // not throw, even when no problem list was given.
        auto fail = [&out](std::string m) { out.push_back(std::move(m)); };
        if (!file) return out;
        for (auto&& [section, node] : *file) {
            std::string sec(section.str());
            auto t = node.as_table();
            if (!t) {
                fail("unknown setting " + sec + " in " + fileName + ": settings belong in a [section]");
                continue;
            }
            bool anyKnown = false;
            for (const auto& k : known)
                if (k.rfind(sec + ".", 0) == 0) anyKnown = true;
            if (!anyKnown) {
                fail("unknown section [" + sec + "] in " + fileName + ": remove it or correct its name");
                // One message stands for the whole section; its keys are not listed one by one.
                continue;
            }
            for (auto&& [key, value] : *t) {
                // Only section and key are compared. What lies deeper, such as the entries of
                // [printers.map], is named by the user and is left to readMap().
                std::string full = sec + "." + std::string(key.str());
                if (!known.contains(full))
                    fail("unknown setting " + full + " in " + fileName +
                         ": remove it or correct its name (config/quorvel.example.toml lists every setting)");
            }
        }
        return out;
    }
};

// Shared by read() and loadMonitorSettings(), so both apply the same limits and the same check of
// the address.
void readMonitor(Source& src, MonitorSettings& m) {
    src.boolean("monitor", "healthz", m.healthz);
    src.boolean("monitor", "metrics", m.metrics);
    src.text("monitor", "listen", m.listen);
    src.integer("monitor", "database_timeout_seconds", m.databaseTimeoutSeconds, 1, 300);
    if (!m.listen.empty()) {
        // The last colon separates the port, so an IPv6 address such as [::1]:9177 keeps its own
        // colons. A text without a colon, or with nothing before it as in ":9177", counts as
        // having no port and is refused. Port 0 is accepted.
        auto colon = m.listen.rfind(':');
        auto port = colon == std::string::npos || colon == 0 ? std::nullopt
                                                             : parseInteger(m.listen.substr(colon + 1));
        if (!port || *port < 0 || *port > 65535)
            src.fail("setting monitor.listen must be ADDRESS:PORT, e.g. \"127.0.0.1:9177\"");
    }
}

// A table of texts: in the file one `KEY = "value"` per line under [section.key]; in the
// environment QUORVEL_SECTION_KEY="K1=v1;K2=v2". `what` says what a value is, `form` what a line
// looks like.
void readMap(Source& src, const std::string& section, const std::string& key, const std::string& what,
             const std::string& form,
             const std::function<void(const std::string&, const std::string&)>& put) {
    const std::string name = section + "." + key;
    // Unlike the single settings, a table takes both sources. The file goes first, so with
    // callbacks that assign by key an environment entry replaces the file's entry of the same key
    // and the other file entries remain.
    if (auto n = src.node(section, key)) {
        if (auto t = n->as_table()) {
            for (auto&& [k, v] : *t) {
                if (!v.is_string())
                    src.fail("setting " + name + "." + std::string(k.str()) +
                             " must be a text in quotes: " + what);
                else
                    put(std::string(k.str()), v.as_string()->get());
            }
        } else {
            src.fail("setting " + name + " must be a table: [" + name + "] with one " + form + " per line");
        }
    }
    // e.g. QUORVEL_PRINTERS_MAP="COM1=/dev/ttyS0;\\CAIXA\COZINHA=tcp:10.0.0.7:9100"
    if (auto e = src.raw(section, key)) {
        std::string all = *e;
        std::size_t start = 0;
        // For "K1=v1;K2=v2" the first round takes positions 0 to 4 and sets start to 6; the second
        // finds no further semicolon, takes the rest and stops. A trailing semicolon only produces
        // an empty item, which has no '=' and is passed over.
        while (start <= all.size()) {
            std::size_t end = all.find(';', start);
            std::string item = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // Split at the first '=', so a value may contain more of them but a key may not.
            if (auto eq = item.find('='); eq != std::string::npos)
                put(item.substr(0, eq), item.substr(eq + 1));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
}

// Reads the settings. Without `problems` the first bad value throws; with it every bad value is
// added there, one message each, and the default stays in its place. `unknown` gets the keys of
// the file that no setting reads.
Settings read(const std::string& file, const std::map<std::string, std::string>& env,
              std::vector<std::string>* problems, std::vector<std::string>* unknown) {
    // Starts with the defaults of the struct; the readers below overwrite a field only when a
    // valid value was given.
    Settings s;
    // Declared outside the try block because Source keeps a pointer to it for the rest of the
    // function.
    toml::table table;
    if (!file.empty()) {
        try {
            table = toml::parse_file(file);
        } catch (const toml::parse_error& e) {
            std::string message = "cannot read settings file " + file + ": " + std::string(e.description()) +
                                  " (line " + std::to_string(e.source().begin.line) + ")";
            if (!problems) throw std::runtime_error(message);
            problems->push_back(message);
            // With a file that cannot be parsed, the defaults come back at once: the environment
            // is not consulted and `unknown` is left as it was, so the caller gets this one
            // message and not a string of errors that follow from it.
            return s;
        }
    }
    Source src{file.empty() ? nullptr : &table, env, problems, {}};
    src.text("server", "listen", s.listen);
    src.integer("server", "port", s.port, 0, 65535);
    src.integer("server", "session_timeout_minutes", s.sessionTimeoutMinutes, 1, 7 * 24 * 60);
    src.boolean("server", "tls", s.tls);
    src.text("server", "tls_root", s.tlsRoot);
    src.text("server", "tls_cert", s.tlsCert);
    src.text("server", "tls_key", s.tlsKey);
    src.text("server", "web_root", s.webRoot);
    src.integer("server", "max_sessions", s.maxSessions, 1, 100000);
    // The older name of max_signin_sessions_per_address, which counted fewer sessions.
    src.integer("server", "max_unacknowledged_per_address", s.maxSigninSessionsPerAddress, 1, 10000);
    // Read after the older name so that it wins when both are given: 30 there and 40 here gives
    // 40. When this one is absent, the value of the older name stays.
    src.integer("server", "max_signin_sessions_per_address", s.maxSigninSessionsPerAddress, 1, 10000);
    src.integer("server", "max_signin_sessions", s.maxSigninSessions, 1, 100000);
    src.integer("server", "signin_idle_seconds", s.signinIdleSeconds, 10, 86400);
    src.integer("server", "request_wait_seconds", s.requestWaitSeconds, 1, 3600);
    src.integer("server", "head_timeout_seconds", s.headTimeoutSeconds, 1, 300);
    src.integer("server", "body_timeout_seconds", s.bodyTimeoutSeconds, 1, 3600);
    src.integer("server", "max_connections", s.maxConnections, 1, 1000000);
    src.integer("server", "max_connections_per_address", s.maxConnectionsPerAddress, 1, 1000000);
    src.text("database", "host", s.dbHost);
    src.integer("database", "port", s.dbPort, 0, 65535);
    src.text("database", "path", s.dbPath);
    // dbPath has a default, so a non-empty path alone does not show that anyone configured it; the
    // key must also have been given. A blank path does not count.
    s.databaseNamed = src.given("database", "path") && !trim(s.dbPath).empty();
    src.text("database", "user", s.dbUser);
    src.text("database", "password", s.dbPassword);
    src.text("database", "charset", s.dbCharset);
    src.integer("database", "call_timeout_seconds", s.dbCallTimeoutSeconds, 0, 3600);
    src.integer("database", "map_refresh_ms", s.mapRefreshMs, 0, 3600000);
    src.text("security", "signin_cipher_key", s.signinCipherKey);
    // -1 lies outside the accepted 0 to 255 and so marks "not given". This keeps 0 usable as a
    // real value, apart from an unset optional.
    int scramble = -1;
    src.integer("security", "password_scramble", scramble, 0, 255);
    if (scramble >= 0) s.passwordScramble = scramble;
    src.integer("security", "signin_delay_after", s.signinDelayAfter, 0, 1000000);
    src.integer("security", "signin_lock_after", s.signinLockAfter, 1, 1000000);
    src.integer("security", "signin_lock_minutes", s.signinLockMinutes, 0, 7 * 24 * 60);
    src.integer("security", "shift_ends_at_hour", s.shiftEndsAtHour, 0, 23);
    src.integer("security", "shift_idle_hours", s.shiftIdleHours, 0, 24);
    src.text("security", "shift_key_file", s.shiftKeyFile);
    src.text("security", "shift_revoked_file", s.shiftRevokedFile);
    src.integer("printers", "timeout_seconds", s.printerTimeoutSeconds, 1, 3600);
    src.integer("printers", "retry_minutes", s.printerRetryMinutes, 0, 7 * 24 * 60);
    src.text("printers", "queue_file", s.printerQueueFile);
    src.boolean("printers", "queue_in_memory", s.printerQueueInMemory);
    // Keys are stored trimmed and in upper case, so "com1" in the environment replaces "COM1" from
    // the file. A lookup in printerMap has to fold its key the same way.
    readMap(src, "printers", "map", "a device, a file or \"tcp:HOST:PORT\"", "'PATH' = \"...\"",
            [&s](const std::string& k, const std::string& v) { s.printerMap[upper(trim(k))] = trim(v); });
    src.boolean("kitchen", "display", s.kitchenDisplay);
    readMap(src, "kitchen", "stations", "the printer path of the station as the back office stores it",
            "Name = 'PATH'", [&s](const std::string& k, const std::string& v) {
                // Station names keep their case, since they serve as map keys and are matched
                // exactly later on. An entry whose name is blank is dropped.
                if (!trim(k).empty()) s.kitchenStations[trim(k)] = trim(v);
            });
    src.integer("kitchen", "warn_minutes", s.kitchenWarnMinutes, 1, 24 * 60);
    src.integer("kitchen", "late_minutes", s.kitchenLateMinutes, 1, 24 * 60);
    src.integer("kitchen", "recall_minutes", s.kitchenRecallMinutes, 1, 24 * 60);
    src.texts("kitchen", "alert_words", s.kitchenAlertWords);
    src.texts("kitchen", "display_only", s.kitchenDisplayOnly);
    // Needs the stations read above. Each name is matched without regard to case and then replaced
    // by the station's own spelling: "BAR" becomes "Bar" if the table says "Bar".
    // displayOnlyPaths() depends on this, as it looks names up exactly.
    for (std::string& nome : s.kitchenDisplayOnly) {
        nome = trim(nome);
        auto it = std::find_if(s.kitchenStations.begin(), s.kitchenStations.end(),
                               [&](const auto& e) { return upper(e.first) == upper(nome); });
        if (it == s.kitchenStations.end())
            src.fail("setting kitchen.display_only names '" + nome +
                     "', which is not a station of [kitchen.stations]");
        else
            nome = it->first;
    }
    // Compares the final values, defaults included: setting only warn_minutes to 30 is refused,
    // because late_minutes is still 20. Equal values pass.
    if (s.kitchenLateMinutes < s.kitchenWarnMinutes)
        src.fail("setting kitchen.late_minutes must not be below kitchen.warn_minutes");
    if (s.kitchenDisplay && s.kitchenStations.empty())
        src.fail(
            "setting kitchen.display is on but kitchen.stations names no station: add [kitchen.stations] "
            "with one Name = 'PRINTER PATH' per line");
    src.boolean("extensions", "own_tables", s.ownTables);
    src.texts("courses", "names", s.courseNames);
    // texts() has already dropped blank entries, so a list made only of blanks arrives here empty
    // and is refused. The names must be read before the groups below, which refer to them.
    if (s.courseNames.empty() || s.courseNames.size() > 9)
        src.fail("setting courses.names must name from 1 to 9 courses, e.g. [\"Entrada\", \"Principal\"]");
    readMap(
        src, "courses", "groups", "the course of the group's lines: its number or its name", "GROUP = \"2\"",
        [&s, &src](const std::string& k, const std::string& v) {
            const auto grupo = parseInteger(trim(k));
            std::optional<std::int64_t> tempo = parseInteger(trim(v));
            // A number is taken as it is; only otherwise are the names searched, and the first
            // match wins. With the default names, "Principal" matches at i = 1 and gives course 2.
            for (std::size_t i = 0; !tempo && i < s.courseNames.size(); ++i)
                if (upper(trim(v)) == upper(trim(s.courseNames[i]))) tempo = static_cast<std::int64_t>(i + 1);
            // The course must exist in the list: with three names, "4" is refused. The same test
            // catches a group code that is not a number and a name that matches no course.
            if (!grupo || !tempo || *tempo < 1 || *tempo > static_cast<std::int64_t>(s.courseNames.size()))
                src.fail("setting courses.groups." + k +
                         " must be a product group code = the number or the " +
                         "name of one of courses.names");
            else
                s.courseGroups[*grupo] = static_cast<int>(*tempo);
        });
    // Any group switches the courses on, and they need the own tables, so this can be checked only
    // after both settings are read.
    if (!s.courseGroups.empty() && !s.ownTables)
        src.fail(
            "setting courses.groups needs extensions.own_tables = true: the courses live in Quorvel's own "
            "tables");
    readMonitor(src, s.monitor);
    // Read as text first and converted afterwards; when the setting is absent, the default goes
    // through the same conversion.
    std::string level = "info";
    src.text("log", "level", level);
    if (!log::parseLevel(level, s.logLevel)) src.fail("setting log.level must be debug, info, warn or error");
    // Defaults count here too: lowering only max_connections to 50 is refused, because the limit
    // per address is still 64.
    if (s.maxConnectionsPerAddress > s.maxConnections)
        src.fail("setting server.max_connections_per_address must not be above server.max_connections");
    // Must stay after the last lookup. A setting read below this line would be reported as unknown
    // although it is used.
    if (unknown) *unknown = src.unknownKeys(file);
    return s;
}

}  // namespace

// The strict form: the first bad value throws and no Settings is returned. Unknown keys do not
// stop the load; they are handed over in unknownKeys for the caller to report.
Settings Settings::load(const std::string& file, const std::map<std::string, std::string>& env) {
    std::vector<std::string> unknown;
    Settings s = read(file, env, nullptr, &unknown);
    s.unknownKeys = std::move(unknown);
    return s;
}

// The lenient form: it returns settings even when values are bad, with the defaults in their
// places, so `problems` has to be looked at before the result is used. Unknown keys are added to
// that list, after the bad values, and the result's own unknownKeys stays empty.
Settings loadSettingsReportingProblems(const std::string& file, const std::map<std::string, std::string>& env,
                                       std::vector<std::string>& problems) {
    std::vector<std::string> unknown;
    Settings s = read(file, env, &problems, &unknown);
    problems.insert(problems.end(), unknown.begin(), unknown.end());
    return s;
}

// A bad value in another section does not matter here, since only the monitor's keys are read; a
// file that is not valid TOML still throws. This Source knows just those few keys, so asking it
// for unknown keys would report nearly the whole file.
MonitorSettings loadMonitorSettings(const std::string& file, const std::map<std::string, std::string>& env) {
    toml::table table;
    if (!file.empty()) {
        try {
            table = toml::parse_file(file);
        } catch (const toml::parse_error& e) {
            throw std::runtime_error("cannot read settings file " + file + ": " +
                                     std::string(e.description()));
        }
    }
    Source src{file.empty() ? nullptr : &table, env, nullptr, {}};
    MonitorSettings m;
    readMonitor(src, m);
    return m;
}

std::vector<std::string> unknownSettings(const std::string& file) {
    std::vector<std::string> problems, unknown;
    // Runs the full read for its record of known keys. The environment is left empty because only
    // the file is in question, and the problem list is given and then dropped so that a bad value
    // does not throw before the keys are compared. An unparseable file gives an empty list.
    read(file, {}, &problems, &unknown);
    return unknown;
}

std::vector<std::string> Settings::warnings() const {
    std::vector<std::string> w;
    if (dbPassword.empty())
        w.push_back("database.password is not set: the database may refuse the connection");
    if (signinCipherKey.empty())
        w.push_back(
            "security.signin_cipher_key is not set: passwords stored in the cipher form cannot be checked");
    // Tests whether the optional holds a value, so a constant of 0 counts as set.
    if (!passwordScramble)
        w.push_back("security.password_scramble is not set: scrambled stored passwords cannot be checked");
    if (printerQueueInMemory)
        w.push_back(
            "printers.queue_in_memory is set: tickets still waiting for their printer are lost when Quorvel "
            "stops");
    return w;
}

// Only composes the path: nothing is created or opened here. The three places are tried in a fixed
// order, so a change of STATE_DIRECTORY or of the database host moves where the state is looked
// for.
std::string stateFile(const Settings& s, const std::map<std::string, std::string>& env, const char* nome) {
    if (auto it = env.find("STATE_DIRECTORY"); it != env.end() && !it->second.empty()) {
        // systemd gives one folder per StateDirectory= entry, separated by colons: the first is ours.
        const std::string pasta = it->second.substr(0, it->second.find(':'));
        return (std::filesystem::path(pasta) / nome).string();
    }
    // An empty host means the embedded engine, so dbPath is a file on this machine and has a
    // folder to share. With a remote server the path belongs to the other machine and is not used.
    // A bare file name has no parent folder, which puts the state file in the working folder.
    if (s.dbHost.empty() && !s.dbPath.empty())
        return (std::filesystem::path(s.dbPath).parent_path() / nome).string();
    return (std::filesystem::path("data") / nome).string();
}

std::string printQueueFile(const Settings& s, const std::map<std::string, std::string>& env) {
    // Tested first, so it wins even when a queue file is also set. The empty result stands for
    // "keep no file".
    if (s.printerQueueInMemory) return {};
    if (!s.printerQueueFile.empty()) return s.printerQueueFile;
    return stateFile(s, env, "fila-impressao.txt");
}

// A configured path is returned as it is, without regard to STATE_DIRECTORY; only the default
// depends on the environment.
std::string shiftKeyFile(const Settings& s, const std::map<std::string, std::string>& env) {
    return s.shiftKeyFile.empty() ? stateFile(s, env, "chave-turno") : s.shiftKeyFile;
}

std::string shiftRevokedFile(const Settings& s, const std::map<std::string, std::string>& env) {
    return s.shiftRevokedFile.empty() ? stateFile(s, env, "turnos-revogados.txt") : s.shiftRevokedFile;
}

// With the display off the result is empty even if kitchen.display_only names stations, so their
// tickets are not held back from paper. Paths are folded like the keys of printerMap, and stations
// that share a path give one entry.
std::set<std::string> displayOnlyPaths(const Settings& s) {
    std::set<std::string> out;
    if (!s.kitchenDisplay) return out;
    for (const std::string& nome : s.kitchenDisplayOnly)
        if (auto it = s.kitchenStations.find(nome); it != s.kitchenStations.end())
            out.insert(upper(trim(it->second)));
    return out;
}

// Copies only what describes the connection; the call timeout and the map refresh interval are not
// carried over and have to be taken from Settings.
db::ConnectParams databaseParams(const Settings& s) {
    db::ConnectParams p;
    p.host = s.dbHost;
    p.port = s.dbPort;
    p.path = s.dbPath;
    p.user = s.dbUser;
    p.password = s.dbPassword;
    p.charset = s.dbCharset;
    return p;
}

// A copy taken at the time of the call: later changes to the environment do not show in it.
std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string kv = *e;
        // Splits at the first '=', so a value such as "a=b" survives whole. Entries without '='
        // are skipped, and if a name occurs twice the later one stays.
        if (auto eq = kv.find('='); eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    return env;
}

}  // namespace quorvel
