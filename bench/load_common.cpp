/*
 * Prepares a load run and reduces what it measured. makeDatabase builds and seeds a database file
 * through shell commands, and writeConfig points a server at it with the host, port and password
 * that paramsOf gives a direct connection. Samples gathers what percentile and mean boil down,
 * while metricSoFar reads counters off the server's metrics page. A failed command, an altered
 * seed script or an absent metrics page throws.
 */
#include "load_common.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "test_browser.h"

namespace quorvel::bench {

using test::TestBrowser;

db::ConnectParams paramsOf(const Options& o, const fs::path& db) {
    db::ConnectParams p;
    p.host = o.dbHost;
    p.port = o.dbPort;
    p.path = db.string();
    p.user = "SYSDBA";
    p.password = o.dbPassword;
    return p;
}

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void Samples::add(const Samples& o) {
    ms.insert(ms.end(), o.ms.begin(), o.ms.end());
    bytes.insert(bytes.end(), o.bytes.begin(), o.bytes.end());
    failures += o.failures;
}

// Nearest-rank percentile, with p as a fraction: 50 samples at 0.95 give ceil(47.5) = 48, the 48th
// smallest. The clamp lifts rank 0, from p = 0, to 1, so the subtraction cannot wrap. v is a copy,
// so sorting leaves the caller's order alone.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(i, 1, v.size()) - 1];
}

double mean(const std::vector<std::size_t>& v) {
    if (v.empty()) return 0;
    double sum = 0;
    for (auto b : v) sum += static_cast<double>(b);
    return sum / static_cast<double>(v.size());
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

void makeDatabase(const Options& o, const fs::path& db) {
    run("'" + (o.source / "scripts/make-demo-db").string() + "' '" + db.string() + "' >/dev/null");
    fs::path script = db.parent_path() / "seed.sql";
    {
        // The stream lives in this block so that it is closed, and the script fully written,
        // before isql-fb reads it.
        std::ofstream out(script);
        out << "connect '" << db.string() << "' user 'SYSDBA' password 'masterkey';\n";
        std::stringstream seed;
        seed << std::ifstream(o.source / "bench/seed.sql").rdbuf();
        std::string text = seed.str();
        // A bigger house: the same evening over more tables.
        for (const std::string from : {"numerodemesas = 100", "n <= 100"}) {
            auto at = text.find(from);
            if (at == std::string::npos) throw std::runtime_error("bench/seed.sql no longer has " + from);
            // Drops the last three characters, "100", and appends the table count: for 250 tables
            // "n <= 100" becomes "n <= 250".
            text.replace(at, from.size(), from.substr(0, from.size() - 3) + std::to_string(o.tables));
        }
        out << text;
    }
    // -b makes isql-fb stop at the first failing statement with an error status, which run turns
    // into an exception.
    run("isql-fb -q -ch UTF8 -b -i '" + script.string() + "'");
    // The Firebird server opens the file as its own user.
    if (!o.dbHost.empty()) run("chown firebird:firebird '" + db.string() + "'");
}

void writeConfig(const Options& o, const fs::path& file, const fs::path& db, const fs::path& dir,
                 const std::string& extra) {
    std::ofstream out(file);
    // Every phone of the driver comes from one address: its sessions are not a flood.
    out << "[server]\nsession_timeout_minutes = 30\n"
        << "max_signin_sessions_per_address = 1000\nmax_signin_sessions = 100000\n"
        << "max_connections_per_address = 100000\nmax_connections = 100000\n"
        << "[database]\nhost = \"" << o.dbHost << "\"\nport = " << o.dbPort << "\npath = \"" << db.string()
        << "\"\nuser = \"SYSDBA\"\npassword = \"" << o.dbPassword << "\"\n"
        << "[security]\nsignin_cipher_key = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\npassword_scramble = 200\n"
        << "shift_key_file = \"" << (dir / "chave-turno").string() << "\"\n"
        << "[printers.map]\n";
    // TOML single quotes keep backslashes as they are, so the key reads '\\CAIXA\BAR' and its
    // value is BAR.prn in dir.
    for (const char* name : {"CONTA", "PRODUCAO", "COZINHA", "BAR", "PIZZARIA"})
        out << "'\\\\CAIXA\\" << name << "' = \"" << (dir / (std::string(name) + ".prn")).string() << "\"\n";
    out << "[log]\nlevel = \"warn\"\n" << extra;
}

std::optional<double> metricSoFar(int port, const std::string& name) {
    TestBrowser probe(port);
    if (probe.get("/metrics") != 200) throw std::runtime_error("no metrics page");
    const std::string& text = probe.lastBody();
    // The newline before and the space after admit only the whole name at the start of a line, not
    // a comment line or a longer name.
    const std::string line = "\n" + name + " ";
    auto at = text.find(line);
    if (at == std::string::npos) return std::nullopt;
    return std::stod(text.substr(at + line.size()));
}

double statementsSoFar(int port) {
    auto n = metricSoFar(port, "quorvel_db_statement_seconds_count");
    if (!n) throw std::runtime_error("the metrics page counts no statements");
    return *n;
}

}  // namespace quorvel::bench
