// Program start: settings, the server module, serve until SIGINT or SIGTERM.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/db/connection.h"
#include "platform/format.h"
#include "platform/log.h"
#include "server/settings.h"
#include "server/tserver.h"
#include "session/application.h"

using namespace quorvel;

namespace {
void usage() {
    std::cout
        << "usage: quorvel [--config FILE] [--port N]\n"
           "  --config FILE  settings file (TOML); every key can also come from QUORVEL_<SECTION>_<KEY>\n"
           "  --port N       listening port, over the setting server.port\n";
}
}  // namespace

// Takes options only, so a word such as "check" ends as an unknown argument. Exit codes: 0 for a
// normal end, 1 when serving fails, 2 for bad arguments or settings.
int main(int argc, char** argv) {
    std::string config;
    std::optional<int> port;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // As the last argument, --config has no value to take and is reported as unknown instead
        // of reading past argv.
        if (a == "--config" && i + 1 < argc) {
            config = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            auto p = parseInteger(argv[++i]);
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
    Settings settings;
    try {
        settings = Settings::load(config, processEnvironment());
    } catch (const std::exception& e) {
        std::cerr << "quorvel: " << e.what() << "\n";
        return 2;
    }
    // Applied after the load, so the command line wins over the file and the environment.
    if (port) settings.port = *port;
    // Set before the first log line, so that the warnings below already follow the configured
    // level.
    log::setLevel(settings.logLevel);
    for (const auto& w : settings.warnings()) log::warn("", w);

    int rc = 0;
    try {
        // The server is local to the try block: it is destroyed, after a failure too, before the
        // database client is shut down below.
        Tserver server(settings, makeApplication(settings, Tserver::findWebRoot(settings.webRoot)));
        server.start();
        server.handleSignals();
        std::cout << "Quorvel is serving at " << server.url() << std::endl;
        server.wait();
    } catch (const std::exception& e) {
        log::error("", std::string("cannot serve: ") + e.what());
        rc = 1;
    }
    db::shutdownClient();
    return rc;
}
