// Load benchmark. Scenario "map" (the default): N waiters signed in at once, each on the table map with its
// 5-second timer ticking, tapping tables now and then, against a Quorvel server in a process of
// its own on a database with 100 tables (a third of them open with lines). Scenario "lines": N
// waiters adding lines to five tables at once. See bench/README.md.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "delay_proxy.h"
#include "kitchen_load.h"
#include "load_common.h"
#include "mapa_antigo.h"
#include "platform/db/connection.h"
#include "screens.h"
#include "server_process.h"
#include "test_browser.h"

using quorvel::test::TestBrowser;
using namespace quorvel::bench;

namespace {

constexpr auto kTickEvery = std::chrono::milliseconds(5000);

// One waiter's phone: signs in, opens the table map, then ticks (and taps) on a schedule.
struct Waiter {
    std::unique_ptr<TestBrowser> browser;
    std::size_t mapBytes = 0;  // the whole map, as it arrives on opening

    void signIn(int port, const fs::path& db) {
        browser = std::make_unique<TestBrowser>(port, 360, 740);
        browser->acceptGzip(true);
        browser->keepAlive(true);
        quorvel::test::signIn(*browser, db.string());
        browser->click("fmain", "bmapamesas");
        if (browser->top() != "fmapamesas") throw std::runtime_error("the table map did not open");
        mapBytes = browser->lastWireBytes();
    }

    // Ticks every 5 s from `offset` on; with `taps`, also taps a table halfway between ticks and
    // goes back to the map.
    void work(Clock::time_point start, std::chrono::milliseconds offset, std::chrono::seconds length,
              bool taps, unsigned seed, int tables, Samples& ticks, Samples& tapped) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> table(1, tables);
        const auto end = start + length;
        for (auto next = start + offset; next < end; next += kTickEvery) {
            std::this_thread::sleep_until(next);
            try {
                auto t = Clock::now();
                browser->tick("fmapamesas", "timer");
                ticks.ms.push_back(msSince(t));
                ticks.bytes.push_back(browser->lastWireBytes());
            } catch (const std::exception&) {
                ++ticks.failures;
            }
            if (!taps || next + kTickEvery / 2 >= end) continue;
            std::this_thread::sleep_until(next + kTickEvery / 2);
            try {
                auto t = Clock::now();
                browser->click("fmapamesas", "teste" + std::to_string(table(random)));
                tapped.ms.push_back(msSince(t));
                tapped.bytes.push_back(browser->lastWireBytes());
                if (browser->top() != "fmesa") throw std::runtime_error("no table contents");
                browser->click("fmesa", "bsairm");
            } catch (const std::exception&) {
                ++tapped.failures;
            }
        }
    }
};

bool blue(const std::string& caption) {
    return caption.find("#0000FF") != std::string::npos;
}

struct Result {
    std::string build;  // "before" or "after" with --compare
    int sessions = 0;
    Samples ticks, taps;
    Samples propagation;             // from the tap that opens a table to each other map showing it blue
    double statementsPerSecond = 0;  // reaching the database while the maps tick
    double cpuPerTickMs = 0;
    double cpuPerChangeMs = 0;  // the server's CPU over the propagation phase, per table opened
    double rssPerSessionMiB = 0;
    double baseRssMiB = 0;
    std::size_t mapBytes = 0;
    int signInFailures = 0;
};

// Runs every waiter's `job` in a thread of its own and waits for all.
template <class Job>
void together(std::vector<Waiter>& waiters, Job job) {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < waiters.size(); ++i) threads.emplace_back([&, i] { job(i, waiters[i]); });
    for (auto& t : threads) t.join();
}

// The same, `group` waiters at a time: for getting ready, which the scenario does not measure.
template <class Job>
void inGroups(std::vector<Waiter>& waiters, std::size_t group, Job job) {
    for (std::size_t from = 0; from < waiters.size(); from += group) {
        std::vector<std::thread> threads;
        for (std::size_t i = from; i < std::min(waiters.size(), from + group); ++i)
            threads.emplace_back([&, i] { job(i, waiters[i]); });
        for (auto& t : threads) t.join();
    }
}

// Phase 3, propagation: the timers stop; every waiter listens on its push channel (whose answer
// carries the difference; from a build before, the "sync" that brought it) while `driver` opens
// free tables one by one. For
// each, the time from the tap on the table to each waiter's map holding it blue. `changes` gets the
// tables opened.
Samples propagate(Waiter& driver, std::vector<Waiter>& waiters, int tables, int& changes) {
    // Ten free tables (earlier runs on the same database opened some).
    std::vector<int> livres;
    for (int n = 1; n <= tables && livres.size() < 10; ++n)
        if (driver.browser->caption("fmapamesas", "teste" + std::to_string(n)).find("#339966") !=
            std::string::npos)
            livres.push_back(n);
    if (livres.size() < 2) throw std::runtime_error("no free tables left for the propagation phase");
    std::mutex lock;
    std::condition_variable seen;
    int table = 0;
    Clock::time_point tapped;
    std::size_t arrived = 0;
    bool done = false;
    Samples out;
    std::vector<std::thread> listeners;
    for (auto& w : waiters)
        listeners.emplace_back([&, b = w.browser.get()] {
            int last = 0;  // the last table seen blue
            while (true) {
                {
                    std::lock_guard g(lock);
                    if (done) return;
                }
                try {
                    if (!b->follow(b->listen().get())) continue;
                } catch (const std::exception&) {
                    {
                        std::lock_guard g(lock);
                        ++out.failures;
                        if (done) return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                    continue;
                }
                std::lock_guard g(lock);
                if (table != 0 && table != last &&
                    blue(b->caption("fmapamesas", "teste" + std::to_string(table)))) {
                    last = table;
                    out.ms.push_back(msSince(tapped));
                    ++arrived;
                    seen.notify_all();
                }
            }
        });
    auto open = [&](int n) {
        driver.browser->click("fmapamesas", "teste" + std::to_string(n));
        driver.browser->click("fmesa", "bconfirma");
        driver.browser->click("ffuncoesmesa", "bsairm");
        if (driver.browser->top() != "fmapamesas")
            throw std::runtime_error("the driver did not get back to the map");
    };
    auto stop = [&] {
        std::lock_guard g(lock);
        done = true;
        table = 0;
    };
    try {
        for (std::size_t round = 0; round + 1 < livres.size(); ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the channels are back
            {
                std::lock_guard g(lock);
                table = livres[round];
                arrived = 0;
                tapped = Clock::now();
            }
            open(livres[round]);
            std::unique_lock g(lock);
            if (!seen.wait_for(g, std::chrono::seconds(10), [&] { return arrived == waiters.size(); }))
                out.failures += static_cast<int>(waiters.size() - arrived);
        }
        stop();
        open(livres.back());  // wakes every channel, so that the listeners see the end
    } catch (...) {
        // The listeners end with their channels' next answer (25 s at most), then the run fails.
        stop();
        for (auto& t : listeners) t.join();
        throw;
    }
    for (auto& t : listeners) t.join();
    changes = static_cast<int>(livres.size());
    return out;
}

Result measure(const Options& o, const fs::path& dir, const fs::path& db, int n) {
    Result r;
    r.sessions = n;
    fs::path config = dir / "quorvel.toml";
    writeConfig(o, config, db, dir);
    quorvel::bench::ServerProcess server(o.binary, config, o.port,
                                         dir / ("server-" + std::to_string(n) + ".log"));

    // A first waiter warms the engine's caches; memory is counted from there.
    Waiter first;
    first.signIn(o.port, db);
    first.browser->tick("fmapamesas", "timer");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long base = server.rssKiB();
    r.baseRssMiB = static_cast<double>(base) / 1024.0;

    std::vector<Waiter> waiters(static_cast<std::size_t>(n));
    std::mutex lock;
    together(waiters, [&](std::size_t, Waiter& w) {
        try {
            w.signIn(o.port, db);
        } catch (const std::exception& e) {
            std::lock_guard g(lock);
            ++r.signInFailures;
            std::cerr << "sign-in failed: " << e.what() << "\n";
        }
    });
    if (r.signInFailures) throw std::runtime_error("not every waiter could sign in");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    r.rssPerSessionMiB = static_cast<double>(server.rssKiB() - base) / 1024.0 / n;
    r.mapBytes = waiters.front().mapBytes;

    // Phase 1: the timers only, for the CPU each tick costs. Phase 2: ticks and taps.
    for (bool taps : {false, true}) {
        const double cpu = server.cpuSeconds();
        const double statements = statementsSoFar(o.port);
        const auto began = Clock::now();
        const auto start = Clock::now() + std::chrono::milliseconds(200);
        std::vector<Samples> ticks(waiters.size()), tapped(waiters.size());
        together(waiters, [&](std::size_t i, Waiter& w) {
            // Spread over the 5 seconds, as phones that opened the map at different moments.
            auto offset = std::chrono::milliseconds(kTickEvery.count() * static_cast<long>(i) / n);
            w.work(start, offset, std::chrono::seconds(o.seconds), taps, static_cast<unsigned>(i + 1),
                   o.tables, ticks[i], tapped[i]);
        });
        Samples phase;
        for (auto& s : ticks) phase.add(s);
        if (!taps && !phase.ms.empty()) {
            r.cpuPerTickMs = (server.cpuSeconds() - cpu) * 1000.0 / static_cast<double>(phase.ms.size());
            r.statementsPerSecond = (statementsSoFar(o.port) - statements) / (msSince(began) / 1000.0);
        }
        r.ticks.add(phase);
        for (auto& s : tapped) r.taps.add(s);
    }
    const double cpu = server.cpuSeconds();
    int changes = 0;
    r.propagation = propagate(first, waiters, o.tables, changes);
    r.cpuPerChangeMs = (server.cpuSeconds() - cpu) * 1000.0 / std::max(changes, 1);
    return r;
}

// Scenario "lines": N waiters adding lines to the same few tables as fast as they can. Every add
// the server confirmed must be in the database once, and no two lines of a table may share a
// line number.
constexpr int kLinesTables[] = {1, 4, 7, 10, 13};  // open in the seed, four lines each

struct LinesResult {
    int sessions = 0;
    Samples adds;
    long confirmed = 0, present = 0, duplicates = 0;
    // Over the adding phase: statements that reached the database per confirmed add, attachments
    // made, units of work run again after a conflict (-1: the server does not count them).
    double statementsPerAdd = 0;
    double opened = -1, retries = -1;
};

// How much a counter of the server grew since `before` (-1 when it does not count it).
double grown(int port, const std::string& name, std::optional<double> before) {
    auto now = metricSoFar(port, name);
    return now && before ? *now - *before : -1;
}

constexpr const char* kLinesList = "(1,4,7,10,13)";

// The unsent cans of Coke on those tables: the lines the scenario adds.
long newLines(const Options& o, const fs::path& db) {
    quorvel::db::Connection conn(paramsOf(o, db));
    return conn
        .select("select count(*) from orcamento where numero in " + std::string(kLinesList) +
                " and codigo_produto=1 and ncontrole is null")
        .rows[0][0]
        .asInteger();
}

LinesResult measureLines(const Options& o, const fs::path& dir, const fs::path& db, int n) {
    LinesResult r;
    const long before = newLines(o, db);  // an earlier number of waiters added these
    r.sessions = n;
    fs::path config = dir / "quorvel.toml";
    writeConfig(o, config, db, dir);
    {
        quorvel::bench::ServerProcess server(o.binary, config, o.port,
                                             dir / ("server-lines-" + std::to_string(n) + ".log"));
        std::vector<Waiter> waiters(static_cast<std::size_t>(n));
        std::vector<Samples> adds(waiters.size());
        std::vector<long> confirmed(waiters.size(), 0);
        auto pick = [](TestBrowser& b) {
            if (b.items("fprodutosmesa", "grade").size() != 1)
                b.change("fprodutosmesa", "tdescricao", "coca-cola lata");
            b.listClick("fprodutosmesa", "grade", 0);
            if (b.top() != "fquantidadeproduto") throw std::runtime_error("no quantity screen");
        };
        std::mutex lock;
        int failed = 0;
        // Ten at a time: fifty sign-ins at once through the relay can keep a phone waiting past
        // the server's "busy" answer on a loaded machine, and the sign-in is not what is measured.
        inGroups(waiters, 10, [&](std::size_t i, Waiter& w) {
            try {
                w.signIn(o.port, db);
                TestBrowser& b = *w.browser;
                const int table = kLinesTables[i % std::size(kLinesTables)];
                b.click("fmapamesas", "teste" + std::to_string(table));
                b.click("fmesa", "bconfirma");
                b.click("ffuncoesmesa", "bnovoorcamentom");
                b.click("fgrupos", "UnimButton1");
                pick(b);
            } catch (const std::exception& e) {
                std::lock_guard g(lock);
                ++failed;
                std::cerr << "waiter not ready: " << e.what() << "\n";
            }
        });
        if (failed) throw std::runtime_error("not every waiter reached the quantity screen");
        const double statements = statementsSoFar(o.port);
        const auto opened = metricSoFar(o.port, "quorvel_db_attachments_opened_total");
        const auto retries = metricSoFar(o.port, "quorvel_db_unit_retries_total");
        const auto end = Clock::now() + std::chrono::seconds(o.seconds);
        together(waiters, [&](std::size_t i, Waiter& w) {
            TestBrowser& b = *w.browser;
            while (Clock::now() < end) {
                try {
                    auto t = Clock::now();
                    b.click("fquantidadeproduto", "bconfirmaqtde");
                    const double ms = msSince(t);
                    if (!b.takeMessages().empty() || b.top() != "fprodutosmesa")
                        throw std::runtime_error("add not confirmed");
                    adds[i].ms.push_back(ms);
                    ++confirmed[i];
                    pick(b);
                } catch (const std::exception&) {
                    ++adds[i].failures;
                    if (b.top() != "fquantidadeproduto") break;
                }
            }
        });
        for (std::size_t i = 0; i < waiters.size(); ++i) {
            r.adds.add(adds[i]);
            r.confirmed += confirmed[i];
        }
        if (r.confirmed > 0)
            r.statementsPerAdd = (statementsSoFar(o.port) - statements) / static_cast<double>(r.confirmed);
        r.opened = grown(o.port, "quorvel_db_attachments_opened_total", opened);
        r.retries = grown(o.port, "quorvel_db_unit_retries_total", retries);
    }
    // The server has let the database go: count what it wrote.
    r.present = newLines(o, db) - before;
    quorvel::db::Connection conn(paramsOf(o, db));
    r.duplicates =
        conn.select("select count(*) from (select numero,sequencia from orcamento where numero in " +
                    std::string(kLinesList) + " group by numero,sequencia having count(*)>1)")
            .rows[0][0]
            .asInteger();
    return r;
}

// The statements of one map rebuild, straight on the database, as a session runs them.
std::vector<double> direct(const Options& o, const fs::path& db, int rounds) {
    quorvel::db::Connection conn(paramsOf(o, db));
    std::vector<double> ms;
    for (int round = -1; round < rounds; ++round) {  // round -1 attaches and warms the cache
        auto t = Clock::now();
        conn.select(quorvel::test::kMesasDoOperador, {std::string("DEMO")});
        for (int n = 1; n <= o.tables; ++n) conn.select(quorvel::test::kEstadoDaMesa, {std::int64_t{n}});
        if (round >= 0) ms.push_back(msSince(t));
    }
    return ms;
}

std::vector<int> parseList(const std::string& s) {
    std::vector<int> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
    return out;
}

Options parse(int argc, char** argv) {
    Options o;
    // The server built in the same tree: build/quorvel beside build/bench/quorvel-load.
    o.binary = fs::canonical("/proc/self/exe").parent_path().parent_path() / "quorvel";
    if (const char* env = std::getenv("QUORVEL_SOURCE_DIR")) o.source = env;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a value");
            return argv[++i];
        };
        if (a == "--sessions")
            o.sessions = parseList(value());
        else if (a == "--seconds")
            o.seconds = std::stoi(value());
        else if (a == "--port")
            o.port = std::stoi(value());
        else if (a == "--bin")
            o.binary = value();
        else if (a == "--scenario")
            o.scenario = value();
        else if (a == "--db")
            o.db = value();
        else if (a == "--delay-us")
            o.delayUs = std::stoi(value());
        else if (a == "--displays")
            o.displays = std::stoi(value());
        else if (a == "--tables")
            o.tables = std::stoi(value());
        else if (a == "--compare")
            o.compare = value();
        else
            throw std::runtime_error(
                "usage: quorvel-load [--scenario map|lines|kitchen] [--sessions 1,10,50] [--seconds 30] "
                "[--displays 8] [--port 8099] [--bin quorvel] [--db embedded|tcp|proxy] [--delay-us 1000] "
                "[--tables 100] [--compare BEFORE_BIN]");
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) try {
    Options o = parse(argc, argv);
    fs::path dir = fs::temp_directory_path() / ("quorvel-load-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The database and the server logs go with a run that ends; a failed one keeps them, since
    // its message names the server's log there.
    struct RemoveDir {
        fs::path p;
        ~RemoveDir() {
            if (std::uncaught_exceptions() > 0) return;
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } removeDir{dir};
    fs::path db = dir / "load.fdb";
    std::unique_ptr<quorvel::bench::DelayProxy> proxy;
    if (o.db != "embedded") {
        // eval "$(scripts/firebird-server)" gives the server's password and a folder it may use.
        const char* password = std::getenv("QUORVEL_TEST_FB_PASSWORD");
        const char* folder = std::getenv("QUORVEL_TEST_FB_FOLDER");
        if (!password || !folder)
            throw std::runtime_error("--db " + o.db + ": run eval \"$(scripts/firebird-server)\" first");
        o.dbHost = "localhost";
        o.dbPassword = password;
        db = fs::path(folder) / ("quorvel-load-" + std::to_string(::getpid()) + ".fdb");
        if (o.db == "proxy") {
            proxy = std::make_unique<quorvel::bench::DelayProxy>(3050, std::chrono::microseconds(o.delayUs));
            o.dbPort = proxy->port();
        } else if (o.db != "tcp") {
            throw std::runtime_error("unknown --db " + o.db);
        }
    }
    struct RemoveDb {
        fs::path p;
        bool server;
        ~RemoveDb() {
            std::error_code ec;
            if (server) fs::remove(p, ec);
        }
    } removeDb{db, o.db != "embedded"};
    makeDatabase(o, db);
    if (o.scenario == "kitchen") return kitchenScenario(o, dir, db);
    if (o.scenario == "lines") {
        std::cout << "Quorvel load, lines: waiters adding lines to " << std::size(kLinesTables)
                  << " tables for " << o.seconds << " s; " << std::thread::hardware_concurrency()
                  << " CPUs for the driver and the server; database: " << o.db
                  << (o.db == "proxy" ? " (+" + std::to_string(o.delayUs) + " us each way)" : std::string())
                  << "\n"
                  << std::endl;
        // With --compare, each number of waiters runs the build before, then this one.
        std::vector<std::pair<std::string, fs::path>> builds{{"", o.binary}};
        if (!o.compare.empty()) builds = {{"before", o.compare}, {"after", o.binary}};
        std::vector<std::pair<std::string, LinesResult>> results;
        for (int n : o.sessions) {
            for (const auto& [label, binary] : builds) {
                // Each run on a database of its own: the lines an earlier one added would slow every
                // sign-in (the views of the tables read them all).
                if (!results.empty()) {
                    fs::remove(db);
                    makeDatabase(o, db);
                }
                std::cout << "running " << n << " waiter(s)"
                          << (label.empty() ? "" : " with the build " + label) << " ..." << std::endl;
                Options run = o;
                run.binary = binary;
                results.emplace_back(label, measureLines(run, dir, db, n));
            }
        }
        quorvel::db::shutdownClient();
        std::printf(
            "\n| build | sessions | adds | add p50 | add p99 | failed | lines lost | duplicate line numbers "
            "| "
            "statements/add | attachments made | retries |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
        bool bad = false;
        for (const auto& [label, r] : results) {
            const long lost = r.confirmed - r.present;
            auto counted = [](double v) {
                return v < 0 ? std::string("n/a") : std::to_string(std::lround(v));
            };
            std::printf("| %s | %d | %ld | %.1f ms | %.1f ms | %d | %ld | %ld | %.1f | %s | %s |\n",
                        label.c_str(), r.sessions, r.confirmed, percentile(r.adds.ms, 0.5),
                        percentile(r.adds.ms, 0.99), r.adds.failures, lost, r.duplicates, r.statementsPerAdd,
                        counted(r.opened).c_str(), counted(r.retries).c_str());
            bad = bad || lost != 0 || r.duplicates != 0 || r.adds.failures != 0;
        }
        return bad ? 1 : 0;
    }
    if (o.scenario != "map") throw std::runtime_error("unknown scenario " + o.scenario);
    std::cout << "Quorvel load: " << o.tables << " tables (a third open with lines), " << o.seconds
              << " s of ticks, then " << o.seconds << " s of ticks and taps, for each number of sessions; "
              << std::thread::hardware_concurrency()
              << " CPUs, driver and server on this machine; database: " << o.db
              << (o.db == "proxy" ? " (+" + std::to_string(o.delayUs) + " us each way)" : std::string())
              << "\n\n";

    // With --compare, each number of sessions runs the build before, then this one, on the same
    // database (each run opens ten more tables of it).
    std::vector<std::pair<std::string, fs::path>> builds{{"", o.binary}};
    if (!o.compare.empty()) builds = {{"before", o.compare}, {"after", o.binary}};
    std::vector<Result> results;
    for (int n : o.sessions) {
        for (const auto& [label, binary] : builds) {
            std::cout << "running " << n << " session(s)" << (label.empty() ? "" : " with the build " + label)
                      << " ..." << std::endl;
            Options run = o;
            run.binary = binary;
            results.push_back(measure(run, dir, db, n));
            results.back().build = label;
        }
    }

    const std::vector<double> straight = direct(o, db, 30);
    quorvel::db::shutdownClient();
    const double directP50 = percentile(straight, 0.5);

    std::printf(
        "\n| build | sessions | tick p50 | tick p99 | tap p50 | tap p99 | bytes/tick | map bytes | CPU/tick "
        "| "
        "RSS/session | tick / direct | statements/s | propagation p50 | propagation p99 | CPU/change |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const auto& r : results) {
        std::printf(
            "| %s | %d | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.0f B | %zu B | %.1f ms | %.2f MiB | %.1f× "
            "| "
            "%.1f | "
            "%.0f ms | %.0f ms | %.0f ms |\n",
            r.build.c_str(), r.sessions, percentile(r.ticks.ms, 0.5), percentile(r.ticks.ms, 0.99),
            percentile(r.taps.ms, 0.5), percentile(r.taps.ms, 0.99), mean(r.ticks.bytes), r.mapBytes,
            r.cpuPerTickMs, r.rssPerSessionMiB, directP50 > 0 ? percentile(r.ticks.ms, 0.5) / directP50 : 0.0,
            r.statementsPerSecond, percentile(r.propagation.ms, 0.5), percentile(r.propagation.ms, 0.99),
            r.cpuPerChangeMs);
    }
    std::printf("\nsamples:");
    for (const auto& r : results)
        std::printf(" %s%s%d sessions: %zu ticks, %zu taps, %zu arrivals, %d failed;", r.build.c_str(),
                    r.build.empty() ? "" : " ", r.sessions, r.ticks.ms.size(), r.taps.ms.size(),
                    r.propagation.ms.size(), r.ticks.failures + r.taps.failures + r.propagation.failures);
    std::printf("\nserver resident memory after the first waiter: %.1f MiB\n",
                results.empty() ? 0 : results[0].baseRssMiB);
    std::printf("the map's statements run directly (1 + %d selects): p50 %.1f ms, p99 %.1f ms\n", o.tables,
                directP50, percentile(straight, 0.99));
    int failed = 0;
    for (const auto& r : results) failed += r.ticks.failures + r.taps.failures + r.propagation.failures;
    return failed ? 1 : 0;
} catch (const std::exception& e) {
    std::cerr << "quorvel-load: " << e.what() << "\n";
    return 1;
}
