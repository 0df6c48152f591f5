/*
 * Runs the installer's diagnosis and, for the log at start, a shorter look at the printer map.
 * runCheck hands one Report through a row of checks, which turn their findings into lines on it.
 * What needs no database comes first; the database checks then share a single connection, and
 * those of the operators, the own tables and the stored printers each catch their own exceptions,
 * so that one failing leaves the others running. The printer list read there picks the last step:
 * with it the stored paths are tried, without it the entries of the printer map. The exit code
 * follows from the number of problems.
 */
#include "app/check.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "orders/schema_text.h"
#include "orders/tabelas_proprias.h"
#include "platform/arquivo.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/schema_check.h"
#include "platform/format.h"
#include "platform/log.h"
#include "printing/corta_papel.h"
#include "printing/fila_em_uso.h"
#include "printing/impressoras_cadastradas.h"
#include "printing/modelo.h"
#include "printing/port_connection.h"
#include "printing/port_probe.h"
#include "printing/pos_printer.h"
#include "printing/printer_error.h"
#include "server/settings.h"
#include "server/settings_check.h"
#include "server/tserver.h"

namespace quorvel {
namespace {

// Writes each finding as it comes, behind a label padded to nine characters so that the messages
// line up. Problems alone are counted: a run with nothing worse than warnings still ends with exit
// code 0. The stream is held by reference and must outlive the report.
class Report {
  public:
    explicit Report(std::ostream& out) : out_(out) {}
    void ok(const std::string& m) { out_ << "ok       " << m << "\n"; }
    void warning(const std::string& m) { out_ << "warning  " << m << "\n"; }
    void problem(const std::string& m) {
        out_ << "PROBLEM  " << m << "\n";
        ++problems_;
    }
    int problems() const { return problems_; }

  private:
    std::ostream& out_;
    int problems_ = 0;
};

// Where a database is, for messages: never the password.
std::string describe(const db::ConnectParams& p) {
    // An empty host means a local file, so no port is named either. Host "db1", port 3050, path
    // "rest" and user "ana" give "db1:3050 database rest as user ana". The parentheses keep the
    // user in both cases: + binds tighter than ?:, so without them it would join the second text
    // alone.
    return (p.host.empty() ? "the local file " + p.path
                           : p.host + ":" + std::to_string(p.port) + " database " + p.path) +
           " as user " + p.user;
}

void checkSettings(const Settings& s, Report& r) {
    for (const auto& w : s.warnings()) r.warning(w);
    // With an error code, exists() answers false instead of throwing, so a path that cannot be
    // looked at is reported like a missing one and the check goes on.
    std::error_code ec;
    // The folder is found by the same findWebRoot that the server start uses, so the line names
    // the folder that would be served and not just the text of the setting.
    auto web = Tserver::findWebRoot(s.webRoot);
    if (std::filesystem::exists(web / "client" / "index.html", ec))
        r.ok("web folder " + web.string());
    else
        r.problem("the web folder " + web.string() +
                  " has no client/index.html: set server.web_root to the folder installed with Quorvel");
    // Existence is all that is tested here: a certificate that is there but unreadable or
    // malformed gets no line from this loop.
    if (s.tls)
        for (const auto& f : {s.tlsRoot, s.tlsCert, s.tlsKey})
            if (!std::filesystem::exists(f, ec))
                r.problem("TLS file " + f +
                          " does not exist: put it there or change server.tls_root/cert/key");
}

// Nothing means that the list could not be read, which is not the same as an empty list: the first
// sends runCheck to the printer map instead, the second makes checkPrinters warn that no path is
// stored.
std::optional<std::vector<printing::ImpressoraCadastrada>> storedPrinters(db::Connection& conn, Report& r) {
    try {
        return printing::impressorasCadastradas(conn);
    } catch (const std::exception& e) {
        r.problem(std::string("cannot read the printer paths of grupos and param2: ") + e.what());
        return std::nullopt;
    }
}

// The separator goes before an item once the text has something in it: {"a", "b"} gives "a, b",
// and an empty list gives an empty text.
std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : ", ") + i;
    return s;
}

// Whether the printer at `a` can be opened, told as `head -> where: ...`.
void checkOpens(const std::string& head, const printing::PortAddress& a, const printing::PrinterPorts& ports,
                Report& r) {
    // The answer is the reason the port does not open, so an empty text is the good case. The
    // timeouts are those of `ports`, the same that the test page is sent with.
    std::string why = printing::portaNaoAbre(a, ports.timeouts());
    if (why.empty())
        r.ok(head + " -> " + a.destino() + ": can be opened");
    else
        r.problem(head + " -> " + a.destino() + ": cannot be opened: " + why);
}

void checkPrinters(const std::vector<printing::ImpressoraCadastrada>& printers,
                   const printing::PrinterPorts& ports, Report& r) {
    if (printers.empty()) r.warning("no printer path is stored in grupos or param2: nothing will be printed");
    for (const auto& p : printers) {
        std::string head = "printer '" + p.caminho + "' (" + joined(p.usos) + ")";
        // Declared outside the try so that the try covers the lookup alone: a path the map cannot
        // resolve gets the hint about [printers.map], while a resolved one that does not open is
        // told by checkOpens. After a failed lookup the loop goes on with the next printer.
        printing::PortAddress a;
        try {
            a = ports.resolve(p.caminho);
        } catch (const printing::PrinterError& e) {
            r.problem(head + ": " + e.what() + " - add a line to [printers.map]: '" + p.caminho +
                      "' = \"/dev/usb/lp0\" (a device, a file or \"tcp:HOST:9100\")");
            continue;
        }
        checkOpens(head, a, ports, r);
    }
}

// Without the database nothing says which printer paths the back office stores: what the map
// leads to can still be looked at.
void checkMappedPrinters(const Settings& settings, const printing::PrinterPorts& ports, Report& r) {
    for (const auto& [stored, local] : settings.printerMap) {
        std::string head = "printer map '" + stored + "'";
        try {
            // The stored name goes through resolve(), as a real ticket's path would, instead of
            // `local` being opened directly. That way an entry with an unusable right-hand side
            // shows up here, and the message quotes both sides of it.
            checkOpens(head, ports.resolve(stored), ports, r);
        } catch (const printing::PrinterError& e) {
            r.problem(head + " = \"" + local + "\": " + e.what());
        }
    }
}

// An embedded database held by the Quorvel that runs with these settings (the demo while it
// serves): the engine lets that process alone open the file. Answers what to say, or nothing.
std::optional<std::string> heldByRunningQuorvel(const Settings& s,
                                                const std::map<std::string, std::string>& env,
                                                const db::ConnectParams& params) {
    // A database behind a host is shared between processes by its server, so it can be checked
    // while Quorvel runs. The rest concerns the local file alone.
    if (!params.host.empty()) return std::nullopt;
    // The running Quorvel is recognised by its print queue: a process that has the queue file of
    // these same settings in use is taken to be the one holding the database. Its number goes into
    // the message so that the installer knows what to stop.
    auto pid = printing::processoComAFila(printQueueFile(s, env));
    if (!pid) return std::nullopt;
    return "database: the local file " + params.path +
           " is the embedded database of the Quorvel that runs with these settings (process " +
           std::to_string(*pid) +
           "), which the engine lets one process open at a time: not checked here, so as not to shut that "
           "Quorvel's waiters out (its log says what it found when it started); stop it to check its tables, "
           "operators and printers here";
}

// A file Quorvel keeps of its own: it must be readable by this user, and where Quorvel replaces it
// (through a temporary file beside it) or has yet to make it, its folder writable or creatable.
// Answers what is wrong, or empty.
std::string cannotKeep(const std::string& file, bool replaced) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = fs::path(file).parent_path();
    if (folder.empty()) folder = ".";
    const bool there = fs::exists(file, ec);
    // The rights asked for depend on the use: a file that Quorvel replaces needs reading and
    // writing, one it keeps as it is needs reading alone. access() judges by the real user of this
    // process, so the answer holds for the service only when the check runs as the service's user.
    if (there && ::access(file.c_str(), R_OK | (replaced ? W_OK : 0)) != 0)
        return std::string("the file cannot be ") + (replaced ? "read and written" : "read") +
               " by this user (" + mensagemDeErro(errno) + ")";
    // A readable file that is never replaced asks nothing of its folder. From here on something
    // has to be created there: the temporary file, or the file itself.
    if (there && !replaced) return {};
    fs::path existing = folder;
    // The nearest folder that exists decides, since the missing ones would have to be made inside
    // it. For /a/b/c/queue with only /a there, the climb goes /a/b/c, /a/b, /a and stops. A root
    // is its own parent, so without the comparison the loop would never end there.
    while (!fs::exists(existing, ec)) {
        // A relative path none of whose folders exists yet is made from the current folder.
        if (!existing.has_parent_path() || existing == existing.parent_path()) {
            existing = ".";
            break;
        }
        existing = existing.parent_path();
    }
    if (!fs::is_directory(existing, ec)) return existing.string() + " is not a folder";
    // Making an entry in a folder takes both the right to write and the right to enter it; write
    // permission alone is not enough.
    if (::access(existing.c_str(), W_OK | X_OK) != 0)
        return (existing == folder ? "the folder "
                                   : "the folder " + folder.string() + " does not exist and ") +
               existing.string() + " cannot be written by this user (" + mensagemDeErro(errno) + ")";
    return {};
}

void checkOwnFiles(const Settings& s, const std::map<std::string, std::string>& env, Report& r) {
    // An empty name means that the queue is kept in memory, which is a warning and not a problem
    // because it was chosen in the settings. The queue file is checked as one that gets replaced,
    // so its folder must be writable even when the file is already there.
    const std::string queue = printQueueFile(s, env);
    if (queue.empty()) {
        r.warning(
            "printers.queue_in_memory is on: tickets waiting for a printer are lost when Quorvel stops");
    } else if (auto why = cannotKeep(queue, true); !why.empty()) {
        r.problem("print queue " + queue + ": " + why +
                  " - Quorvel starts, but refuses every send, deletion and cancellation until it can keep "
                  "its tickets there; give the service's user that folder or set printers.queue_file");
    } else {
        r.ok("print queue " + queue);
    }
    // Checked as a file that is not replaced: an existing key needs only to be readable, even in a
    // folder this user cannot write, while a missing one needs a folder where it can be made.
    const std::string key = shiftKeyFile(s, env);
    if (auto why = cannotKeep(key, false); !why.empty())
        r.problem("shift key " + key + ": " + why +
                  " - shift credentials and device cookies are then off (a waiter signs in again after every "
                  "restart); give the service's user that folder or set security.shift_key_file");
}

// Each kitchen station must name a printer path tickets go to: a group's, or an operator's
// production printer.
void checkStations(const Settings& settings, const std::vector<printing::ImpressoraCadastrada>& printers,
                   Report& r) {
    if (!settings.kitchenDisplay) return;
    // Collected up front for the message of a station that matches nothing. The break adds a path
    // once even if several groups print there: uses "group 1" and "group 2" of one printer give a
    // single entry.
    std::string known;
    for (const auto& p : printers)
        for (const auto& u : p.usos)
            if (u.rfind("group ", 0) == 0 || u.rfind("production printer ", 0) == 0) {
                known += (known.empty() ? "'" : ", '") + p.caminho + "'";
                break;
            }
    for (const auto& [name, path] : settings.kitchenStations) {
        // Upper and lower case, and spaces around the configured path, make no difference. The
        // path alone is not enough: a printer stored for some other use does not match, as its
        // uses must include one that starts with "group " or "production printer ". rfind(text, 0)
        // == 0 is the test for "starts with"; the same two prefixes build `known` above, and the
        // two places must change together.
        auto it =
            std::find_if(printers.begin(), printers.end(), [&](const printing::ImpressoraCadastrada& p) {
                return upper(p.caminho) == upper(trim(path)) &&
                       std::any_of(p.usos.begin(), p.usos.end(), [](const std::string& u) {
                           return u.rfind("group ", 0) == 0 || u.rfind("production printer ", 0) == 0;
                       });
            });
        // Station names are compared exactly, unlike the paths above: "Grill" in the display-only
        // list does not cover a station called "grill".
        const auto& so = settings.kitchenDisplayOnly;
        const bool soTela = std::find(so.begin(), so.end(), name) != so.end();
        if (it != printers.end())
            r.ok("kitchen station " + name + " shows the tickets of '" + it->caminho + "' (" +
                 joined(it->usos) + ")" + (soTela ? " on its display only: nothing prints there" : ""));
        else
            r.problem("kitchen station " + name + " names '" + path +
                      "', where no group and no production printer sends tickets: the display refuses it. "
                      "Known paths: " +
                      (known.empty() ? std::string("none") : known));
    }
}

void checkOperators(db::Connection& conn, Report& r) {
    try {
        // Counting in a subselect keeps an operator without a param2 row in the result, with 0,
        // and lists one with several rows just once. A plain join would drop the first, the very
        // case to warn about, and repeat the second.
        auto rows = conn.select(
            "select p.usuario, (select count(*) from param2 p2 where p2.codigo = p.codigo) from param p "
            "order by p.codigo");
        // The names in `without` are also in `names`; they are held back so that the line with all
        // operators comes before the warnings about some of them.
        std::vector<std::string> names, without;
        for (const auto& row : rows.rows) {
            std::string name = trim(row[0].asString());
            names.push_back(name);
            if (row[1].asInteger() == 0) without.push_back(name);
        }
        if (names.empty())
            r.problem(
                "no operator in table param: nobody can sign in; create the operators in the back office");
        else
            r.ok("operators: " + joined(names));
        for (const auto& n : without)
            r.warning("operator " + n + " has no param2 row: no tables on the map and no printers for it");
    } catch (const std::exception& e) {
        r.problem(std::string("cannot read the operators (param, param2): ") + e.what());
    }
}

void printTestPage(const std::string& name, const std::vector<printing::ImpressoraCadastrada>& printers,
                   const printing::PrinterPorts& ports, Report& r) {
    // Stays empty when the name is not among the stored printers or the list could not be read;
    // the page is then tried with whatever modeloDoTexto makes of an empty text. If a path is
    // stored more than once, the last entry's model counts.
    std::string model;
    for (const auto& p : printers)
        if (upper(p.caminho) == upper(trim(name))) model = p.modelo;
    try {
        printing::PosPrinter printer(ports);
        printer.setPorta(name);
        printer.setModelo(printing::modeloDoTexto(model));
        DateTime now = systemNow();
        // The page names the path and the model it was made for, so the paper itself shows which
        // settings were used. The accented line shows whether the letters come out right with that
        // model.
        std::string text =
            "</zera>\r\n<n>QUORVEL - TESTE DE IMPRESSORA</n>\r\n</linha_simples>\r\nImpressora: " + name +
            "\r\nModelo: " + std::string(printing::nomeDoModelo(printer.modelo())) +
            "\r\nData: " + brDate(now.date) + " " + timeText(now.time) +
            "\r\nAcentos: ação, pão, café, açúcar\r\n</linha_simples>\r\n\r\n\r\n";
        auto job = printer.trabalho(text, printing::sequenciaDeCorte("DARUMA"), "test page");
        // The job goes straight to the port instead of being queued, so a failure arrives here as
        // an exception and becomes a problem line while the installer is watching.
        printing::enviaParaPorta(job.porta, job.bytes, job.verificarStatus, ports.timeouts());
        r.ok("test page printed on '" + name + "' -> " + job.porta.destino() + ", with the paper cut");
    } catch (const std::exception& e) {
        r.problem("test page on '" + name + "' not printed: " + e.what());
    }
}

// Quorvel's own tables: their version, created or migrated first with `install`.
void checkOwnTables(const Settings& s, db::Connection& conn, bool install, Report& r) {
    try {
        const int alvo = orders::kVersaoTabelasProprias;
        // With the setting off nothing is created, even with `install`, which is then a problem.
        // Tables left from earlier get a warning, and version 0, no tables at all, passes without
        // a line.
        if (!s.ownTables) {
            const int v = orders::versaoTabelasProprias(conn);
            if (install)
                r.problem("--install creates Quorvel's own tables only with [extensions] own_tables = true");
            else if (v > 0)
                r.warning("Quorvel's own tables (QV_..., version " + std::to_string(v) +
                          ") are in the database but [extensions] own_tables is off: nothing uses them");
            return;
        }
        if (install) {
            // Answers the version found before the work. With a target of 3, a 0 is told as
            // "created" and a 2 as "migrated"; a 3 or higher gets no line here.
            const int antes = orders::instalaTabelasProprias(conn);
            if (antes < alvo)
                r.ok("Quorvel's own tables " + std::string(antes == 0 ? "created" : "migrated") +
                     " (version " + std::to_string(alvo) + ")");
        }
        // Read again after a possible install, so the lines below tell what the database holds
        // now. An older version is a warning because the start migrates it; a newer one is a
        // problem because this program does not know those tables.
        const int v = orders::versaoTabelasProprias(conn);
        if (v == 0)
            r.warning(
                "Quorvel's own tables are not there yet: Quorvel creates them at start, or run quorvel "
                "check --install");
        else if (v < alvo)
            r.warning("Quorvel's own tables are at version " + std::to_string(v) + ", this Quorvel uses " +
                      std::to_string(alvo) + ": they are migrated at start, or run quorvel check --install");
        else if (v > alvo)
            r.problem("Quorvel's own tables are at version " + std::to_string(v) +
                      ", newer than this Quorvel (" + std::to_string(alvo) +
                      "): install the Quorvel that made them");
        else
            r.ok("Quorvel's own tables, version " + std::to_string(v));
    } catch (const std::exception& e) {
        r.problem(std::string("Quorvel's own tables: ") + e.what() +
                  " - the database user needs the right to create tables (CREATE TABLE)");
    }
}

}  // namespace

int runCheck(const std::string& configFile, const std::map<std::string, std::string>& env,
             const std::string& printTest, std::ostream& out, bool install) {
    Report r(out);
    // Without a file name the check goes on with the environment and the defaults, and the line
    // about the settings says "(no file)".
    if (!configFile.empty()) {
        // Going on with the defaults would only report the database they do not lead to.
        std::ifstream in(configFile);
        if (!in) {
            std::error_code ec;
            r.problem("the settings file " + configFile +
                      (std::filesystem::exists(configFile, ec) ? " cannot be read by this user"
                                                               : " does not exist"));
            // The count can be fixed text: this is the first finding of the run, and the function
            // returns right after it.
            out << "1 problem found.\n";
            return 1;
        }
    }
    std::vector<std::string> bad;
    // Bad values are gathered in `bad` instead of ending the load at the first one, so the
    // installer sees them all in one run and the other checks still take place.
    Settings settings = loadSettingsReportingProblems(configFile, env, bad);
    for (const auto& b : bad) r.problem(b);
    if (bad.empty()) r.ok("settings " + (configFile.empty() ? std::string("(no file)") : configFile));
    checkSettings(settings, r);
    checkOwnFiles(settings, env, r);

    printing::PrinterPorts ports(settings.printerMap,
                                 printing::PortTimeouts::forSeconds(settings.printerTimeoutSeconds));
    // Stays without a value when the database is not named, is held by a running Quorvel, cannot
    // be reached or does not give its printers. It lives outside the branches because the printer
    // checks come after the connection is closed: a slow printer then holds no database session.
    std::optional<std::vector<printing::ImpressoraCadastrada>> printers;
    auto params = databaseParams(settings);
    // The order of the branches matters: an unnamed database must not be attached to by its
    // default path, and whether a running Quorvel holds the file must be known before the attach.
    if (!settings.databaseNamed) {
        r.problem("database.path is not set" + (configFile.empty() ? std::string() : " in " + configFile) +
                  ": Quorvel answers \"not configured\" and waits until it names the back office's database");
    } else if (auto held = heldByRunningQuorvel(settings, env, params)) {
        // Attaching would shut that Quorvel's sessions out of their database meanwhile.
        r.ok(*held);
    } else {
        try {
            db::Connection conn(params);
            conn.open();
            r.ok("database: " + describe(params));
            auto missing = db::checkSchema(conn, db::parseSchema(std::string(backOfficeSchema())));
            for (const auto& m : missing) r.problem(m.message);
            if (missing.empty()) r.ok("every table and column Quorvel uses is there");
            checkOperators(conn, r);
            checkOwnTables(settings, conn, install, r);
            printers = storedPrinters(conn, r);
            conn.close();
            // Without the database nothing says which paths tickets go to.
            if (printers) checkStations(settings, *printers, r);
        } catch (const std::exception& e) {
            r.problem(
                "cannot connect to " + describe(params) + ": " + e.what() +
                " - check [database] host, port, path, user and password, and that the Firebird server runs");
        }
    }
    // A station shown on a display instead of paper needs no printer.
    if (printers)
        checkPrinters(printing::queImprimem(*printers, displayOnlyPaths(settings)), ports, r);
    else
        checkMappedPrinters(settings, ports, r);
    // Tried even when the stored printers are unknown, with an empty list in their place, so a
    // printer can be tested through the map before the database works.
    if (!printTest.empty())
        printTestPage(printTest, printers.value_or(std::vector<printing::ImpressoraCadastrada>{}), ports, r);

    if (r.problems() == 0) {
        out << "All is well.\n";
        return 0;
    }
    out << r.problems() << (r.problems() == 1 ? " problem" : " problems") << " found.\n";
    return 1;
}

void logPrintersAtStart(db::Connection& conn, const printing::PrinterPorts& ports,
                        const std::set<std::string>& soTela) {
    // Filled inside the try and used after it. A failed read costs one warning and the return: the
    // start goes on without this summary.
    std::vector<printing::ImpressoraCadastrada> printers;
    try {
        printers = printing::queImprimem(printing::impressorasCadastradas(conn), soTela);
    } catch (const std::exception& e) {
        log::warn("", std::string("printer paths of grupos and param2 not read at start: ") + e.what());
        return;
    }
    std::size_t unmapped = 0;
    for (const auto& p : printers) {
        // Here an unresolved path comes back as text in `erro` instead of as an exception, so the
        // loop needs no try of its own; an empty text means that the map leads somewhere.
        const auto d = printing::destinoDe(ports, p.caminho);
        if (d.erro.empty()) continue;
        ++unmapped;
        log::warn("", "printer '" + p.caminho + "' of " + printing::nomeDosSetores(p.setores) + " (" +
                          joined(p.usos) + "): " + d.erro +
                          "; its tickets cannot print until [printers.map] " + "says where it is");
    }
    // Written even when every path is mapped, so the log shows that the list was read. `printers`
    // is already without the display-only paths, so the total does not include them.
    log::info("", std::to_string(printers.size()) + " printer path(s) stored in the back office, " +
                      std::to_string(unmapped) + " not mapped");
}

}  // namespace quorvel
