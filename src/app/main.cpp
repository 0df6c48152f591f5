// Program start: settings, the server module, serve until SIGINT or SIGTERM. "quorvel check"
// checks an installation instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "app/application.h"
#include "app/await_settings.h"
#include "app/check.h"
#include "app/revoga.h"
#include "orders/schema_text.h"
#include "orders/tabelas_proprias.h"
#include "platform/db/connection.h"
#include "platform/db/schema_check.h"
#include "platform/format.h"
#include "platform/log.h"
#include "server/monitor.h"
#include "server/settings.h"
#include "server/settings_check.h"
#include "server/tserver.h"

using namespace quorvel;

namespace {
// Goes to standard output both for --help and after an unknown argument; the line naming that
// argument goes to standard error.
void usage() {
    std::cout
        << "usage: quorvel [--config FILE] [--port N]\n"
           "       quorvel check --config FILE [--install] [--print-test PRINTER]\n"
           "       quorvel revoga-turnos --config FILE (--atendente NUMBER | --todos)\n"
           "       quorvel --version\n"
           "  --config FILE  settings file (TOML); every key can also come from QUORVEL_<SECTION>_<KEY>\n"
           "  --port N       listening port, over the setting server.port\n"
           "  check          checks the settings, the database, the operators and every printer path the\n"
           "                 back office stores; exits with 1 when anything needs the installer's hand\n"
           "  --install      with check: creates or migrates Quorvel's own tables ([extensions] own_tables)\n"
           "  --print-test PRINTER  with check: prints a test page, with the paper cut, on a printer path\n"
           "                 as the back office stores it (e.g. '\\\\CAIXA\\COZINHA')\n"
           "  revoga-turnos  revokes the shift credentials of one waiter (his number, vendedor.codigo) or\n"
           "                 of all: those phones go back to the sign-in page at once\n";
}

// Tells the log at start what the database lacks and which of its printers lead nowhere, before a
// waiter meets it. The server serves anyway: the back office may be upgraded while Quorvel runs,
// and sign-in reports its own errors.
void checkDatabaseAtStart(const Settings& s) {
    db::ConnectParams p = databaseParams(s);
    // Whatever goes wrong in here ends as a warning, so the caller serves with or without a
    // database. The order counts: if the attach or the schema comparison throws, the printers and
    // Quorvel's own tables are skipped too.
    try {
        db::Connection conn(p);
        conn.open();
        auto problems = db::checkSchema(conn, db::parseSchema(std::string(backOfficeSchema())));
        for (const auto& m : problems) log::warn("", "database " + p.path + ": " + m.message);
        if (problems.empty())
            log::info("", "database " + p.path + " has every table and column Quorvel uses");
        logPrintersAtStart(
            conn,
            printing::PrinterPorts(s.printerMap, printing::PortTimeouts::forSeconds(s.printerTimeoutSeconds)),
            displayOnlyPaths(s));
        if (s.ownTables) {
            try {
                // The answer is the version from before, so 0 means that the tables were just
                // made. A migration from an older version writes no line here. The inner try keeps
                // a failure from being logged as a database that was not checked.
                if (orders::instalaTabelasProprias(conn) == 0)
                    log::info("", "database " + p.path + ": Quorvel's own tables created");
            } catch (const std::exception& e) {
                // The sessions try again when they need them; until then the features stay hidden.
                log::warn("", "database " + p.path + ": Quorvel's own tables not created: " + e.what());
            }
        }
    } catch (const std::exception& e) {
        log::warn("", "database " + p.path + " not checked at start: " + e.what());
    }
}
}  // namespace

int main(int argc, char** argv) {
    std::string config;
    std::optional<int> port;
    bool check = false, revoga = false, todos = false, install = false;
    std::string printTest, atendente;
    // The two commands count only as the first argument, and their options only after them:
    // "quorvel --install check" is refused at --install. An option whose value is missing at the
    // end fails its i + 1 < argc test and falls through to the unknown argument, with exit code 2.
    // --version and --help act as soon as they are reached, before later arguments are read.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "check" && i == 1) {
            check = true;
        } else if (a == "revoga-turnos" && i == 1) {
            revoga = true;
        } else if (a == "--install" && check) {
            install = true;
        } else if (a == "--print-test" && check && i + 1 < argc) {
            printTest = argv[++i];
        } else if (a == "--atendente" && revoga && i + 1 < argc) {
            atendente = argv[++i];
        } else if (a == "--todos" && revoga) {
            todos = true;
        } else if (a == "--version") {
            std::cout << "quorvel " << QUORVEL_VERSION << "\n";
            return 0;
        } else if (a == "--config" && i + 1 < argc) {
            config = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            auto p = parseInteger(argv[++i]);
            // Tested before the cast to int, so 70000 or -1 is refused with a message instead of
            // reaching the settings as a port.
            if (!p || *p < 0 || *p > 65535) {
                std::cerr << "quorvel: --port needs a number from 0 to 65535\n";
                return 2;
            }
            port = static_cast<int>(*p);
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "quorvel: unknown argument " << a << "\n";
            usage();
            return 2;
        }
    }
    // Runs before the settings are loaded here, since the command loads them itself. It opens no
    // database connection, so there is no client to shut down as there is after the check.
    if (revoga) return runRevogaTurnos(config, processEnvironment(), atendente, todos, std::cout);
    if (check) {
        int rc = runCheck(config, processEnvironment(), printTest, std::cout, install);
        // The connection of the check was local to runCheck and is gone by now; the client library
        // must not be shut down under one still open.
        db::shutdownClient();
        return rc;
    }
    Settings settings;
    try {
        settings = Settings::load(config, processEnvironment());
    } catch (const std::exception& e) {
        std::cerr << "quorvel: " << e.what() << "\n";
        return 2;
    }
    log::setLevel(settings.logLevel);
    if (!settings.databaseNamed) {
        // Waiting means watching the settings file for a change, so without a file there is
        // nothing to wait for and the program ends as misused.
        if (config.empty()) {
            std::cerr << "quorvel: nothing names the database: give --config FILE with database.path (or "
                         "QUORVEL_DATABASE_PATH)\n";
            return 2;
        }
        // A new installation: wait for the owner to fill the settings in.
        try {
            auto named = awaitSettings(config, processEnvironment(), port, settings);
            // Nothing comes back when a signal ended the wait: that is an ordinary stop, hence
            // exit code 0.
            if (!named) return 0;
            settings = std::move(*named);
        } catch (const std::exception& e) {
            log::error("", std::string("cannot serve: ") + e.what());
            return 1;
        }
        // The file may have changed while the program waited, so the level set before the wait may
        // be out of date.
        log::setLevel(settings.logLevel);
    }
    // Must come after the wait, which replaces the settings as a whole: set any earlier, the port
    // of the command line would be lost with the old ones.
    if (port) settings.port = *port;
    for (const auto& w : settings.warnings()) log::warn("", w);
    for (const auto& u : settings.unknownKeys) log::warn("", u);

    checkDatabaseAtStart(settings);
    int rc = 0;
    // Lives outside the try because the server it is read from is destroyed at the end of that
    // block.
    std::size_t leftBehind = 0;
    try {
        // One context serves both the application and the monitor, so the monitor reads the state
        // of the application that is actually serving.
        auto context = makeContext(settings, Tserver::findWebRoot(settings.webRoot));
        Tserver server(settings, makeApplication(std::shared_ptr<const AppContext>(context)));
        server.setMonitor(monitorSources(context), settings.monitor);
        server.start();
        server.handleSignals();
        // std::endl flushes, so whoever reads the output through a pipe sees the address now and
        // not when the program ends. It comes after start(), so a failed start never announces an
        // address.
        std::cout << "Quorvel is serving at " << server.url() << std::endl;
        server.wait();
        leftBehind = server.sessions().leftBehind();
    } catch (const std::exception& e) {
        log::error("", std::string("cannot serve: ") + e.what());
        rc = 1;
    }
    if (leftBehind > 0) {
        // A session thread that did not end still uses the database client and what the server
        // shared with it: the process ends here rather than pull either from under it. Its
        // unit of work, uncommitted, is rolled back by the database; the print queue is on disk.
        log::error("", "ending the process with " + std::to_string(leftBehind) + " session(s) still running");
        // _Exit runs no destructors and no exit handlers and need not flush open streams, so what
        // is still buffered is written out first.
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    // Reached only with no session left behind. The server and the context ended with the try
    // block, so nothing of theirs uses the client any more.
    db::shutdownClient();
    return rc;
}
