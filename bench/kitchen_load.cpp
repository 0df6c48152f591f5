/*
 * Measures how quickly orders travel from waiters' phones to the station displays and how quickly
 * the ready signal travels back. Worker threads drive the phones through rounds of send, wait, tap
 * and wait, while a listener thread per browser follows its push channel and records what arrived.
 * The two sides meet in one `Run`: workers write the send and tap times, listeners set the flags
 * and samples and wake the workers through its condition variable. Statement rates are taken
 * before those threads start, and the samples are read once they have been joined.
 */
#include "kitchen_load.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "screens.h"
#include "server_process.h"
#include "test_browser.h"

namespace quorvel::bench {
namespace {

using test::TestBrowser;

// Waiters that send at the same moment, each driving its share of the phones in turn.
constexpr int kWorkers = 5;
// Bounds each wait of a round separately: for the card to be seen, for a display to tap it, and
// for the phone to hear. A round can therefore wait up to three times this long.
constexpr auto kWait = std::chrono::seconds(10);

// The station names must match the `estacao` values the displays sign in with. The paths stand in
// TOML single quotes, which take backslashes literally, so only the C++ escaping applies: the file
// holds \\CAIXA\COZINHA.
const char* const kKitchen =
    "[kitchen]\ndisplay = true\n[kitchen.stations]\nCozinha = '\\\\CAIXA\\COZINHA'\nBar = '\\\\CAIXA\\BAR'\n";

// A browser whose push channel is listened to on a thread of its own; `acts` and the listener take
// turns on it.
struct Phone {
    std::unique_ptr<TestBrowser> browser;
    // Where a thread needs both this and `Run::lock`, it takes this one first; the opposite order
    // in one place could deadlock a worker against a listener.
    std::mutex acts;
    int table = 0;         // a waiter's own table
    bool kitchen = false;  // a display of the kitchen (else of the bar), or a waiter who orders from it
};

// One order on its way: sent, seen on a display, tapped ready, heard on the phone.
struct Order {
    // A `tapped` left at its default value means no display has been tapped for this order yet.
    Clock::time_point sent, tapped;
    bool seen = false, heard = false;
};

struct Run {
    // Guards the orders, samples and failure count while threads run. `done` is atomic because
    // listeners read it without the lock.
    std::mutex lock;
    std::condition_variable changed;
    std::map<int, Order> orders;  // by table
    Samples toDisplay, toPhone;
    std::atomic<bool> done{false};
    int failures = 0;
};

// The card of table `table` on display `d`, or empty.
std::string cardOf(const TestBrowser& d, int table) {
    // The closing underscore keeps table numbers apart: "c_4_" does not match a card that starts
    // with "c_41_".
    const std::string prefix = "c_" + std::to_string(table) + "_";
    for (const auto& c : d.children("fcozinha", "cartoes"))
        if (c.rfind(prefix, 0) == 0) return c;
    return {};
}

// Listens on `p`'s channel until the run is done; after each change `seen` looks at the browser.
std::thread listener(Phone& p, Run& run, std::function<void(Phone&)> seen) {
    // The thread keeps references to the phone and the run, so both must outlive its join. Phones
    // sit behind unique_ptr, which keeps their addresses fixed while the vectors grow.
    return std::thread([&p, &run, seen = std::move(seen)] {
        while (!run.done) {
            std::pair<int, std::string> answer;
            try {
                // Waits without holding `acts`, so a worker can click in this browser while the
                // channel is held open.
                answer = p.browser->listen().get();
            } catch (const std::exception&) {
                // Stopping the server makes pending channels fail, and after `done` that is the
                // expected end. Before it, the listener pauses and tries again without counting a
                // failure.
                if (run.done) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                continue;
            }
            if (run.done) return;
            if (answer.first != 200) continue;
            std::lock_guard turn(p.acts);
            try {
                // `acts` is held from here through `seen`, so the callback looks at the browser
                // just as this answer left it.
                if (!p.browser->follow(answer)) continue;
                seen(p);
            } catch (const std::exception& e) {
                if (run.done) return;  // the server stopped under it
                std::lock_guard g(run.lock);
                ++run.failures;
                std::cerr << "push failed: " << e.what() << "\n";
            }
        }
    });
}

// From the groups screen of its table: one dish (or drink) added and sent; back on the groups.
void order(Phone& w, Run& run) {
    TestBrowser& b = *w.browser;
    {
        std::lock_guard turn(w.acts);
        b.click("fgrupos", "UnimButton1");
        // The dish or drink decides the station, and must agree with `kitchen`, by which the
        // worker later picks the displays to tap.
        b.change("fprodutosmesa", "tdescricao", w.kitchen ? "picanha" : "coca-cola lata");
        b.listClick("fprodutosmesa", "grade", 0);
        if (b.top() != "fquantidadeproduto") throw std::runtime_error("no quantity screen");
        b.click("fquantidadeproduto", "bconfirmaqtde");
        b.click("fprodutosmesa", "bsairm");
        b.click("fgrupos", "bsairm");
        if (b.dialogs().size() != 1) throw std::runtime_error("no question before the send");
        {
            // Recorded before the answer that sends, since a display may show the card before
            // `answer` returns and its listener looks up cards by the tables in this map.
            // Assigning a whole new Order also clears the flags and tap time of the table's
            // previous round.
            std::lock_guard g(run.lock);
            run.orders[w.table] = Order{Clock::now(), {}, false, false};
        }
        b.answer(true);
        if (b.top() != "fmapamesas") throw std::runtime_error("the send did not end on the map");
    }
}

// Expects the phone on the table map and leaves it where `order` starts. Notices taken here are
// dropped, so they cannot pass for news of the next order.
void backToGroups(Phone& w) {
    std::lock_guard turn(w.acts);
    TestBrowser& b = *w.browser;
    b.takeNotices();
    b.click("fmapamesas", "teste" + std::to_string(w.table));
    b.click("fmesa", "bconfirma");
    b.click("ffuncoesmesa", "bnovoorcamentom");
    if (b.top() != "fgrupos") throw std::runtime_error("no groups screen");
}

// Waits until `done` holds for the order of `table`; false when it did not in time.
bool awaitOrder(Run& run, int table, const std::function<bool(const Order&)>& done) {
    std::unique_lock g(run.lock);
    // Listeners notify for whichever table changed, so the predicate is checked again on each
    // wake. On a timeout the result is the predicate's last value, so an order that arrives just
    // at the limit still counts.
    return run.changed.wait_for(g, kWait, [&] { return done(run.orders[table]); });
}

// Divides by the time measured rather than the time asked for, so a sleep that overruns does not
// inflate the rate.
double statementsPerSecond(int port, std::chrono::seconds during) {
    const double before = statementsSoFar(port);
    const auto start = Clock::now();
    std::this_thread::sleep_for(during);
    return (statementsSoFar(port) - before) / (msSince(start) / 1000.0);
}

}  // namespace

int kitchenScenario(const Options& o, const fs::path& dir, const fs::path& db) {
    const int nWaiters = o.sessions.empty() ? 50 : o.sessions.back();
    // Stations alternate by index, so two displays are the fewest that cover both kitchen and bar.
    const int nDisplays = std::max(2, o.displays);
    // A waiter code of their own for every phone, so that each hears its own orders only.
    {
        // The block closes the file, and so flushes it, before isql reads it. Waiter 3 gets codigo
        // 103 and identification 5003; the sign-in below builds the same 5000 + i.
        std::ofstream sql(dir / "waiters.sql");
        sql << "connect '" << db.string() << "' user 'SYSDBA' password 'masterkey';\n";
        for (int i = 0; i < nWaiters; ++i)
            sql << "insert into vendedor (codigo, nome, codigoidentificacao) values (" << 100 + i
                << ", 'GARCOM " << i << "', '" << 5000 + i << "');\n";
        sql << "commit;\n";
    }
    // With -b isql stops at the first error. This calls the function `run`, which the local
    // variable declared below hides from there on.
    run("isql-fb -q -b -i '" + (dir / "waiters.sql").string() + "'");
    std::cout << "Quorvel load, kitchen: " << nDisplays << " displays and " << nWaiters << " waiters, "
              << o.seconds << " s of orders by " << kWorkers << " waiters at a time; database: " << o.db
              << "\n"
              << std::endl;

    const fs::path config = dir / "quorvel.toml";
    writeConfig(o, config, db, dir, kKitchen);
    ServerProcess server(o.binary, config, o.port, dir / "server-kitchen.log");
    Run run;

    // The waiters, each on the groups screen of a free table of the seed's evening.
    std::vector<std::unique_ptr<Phone>> waiters;
    for (int n = 1; n <= kTables && static_cast<int>(waiters.size()) < nWaiters; ++n) {
        // Tables 1, 4, 7 and so on are skipped, so the first waiters get 2, 3, 5 and 6,
        // alternating between kitchen and bar.
        if (n % 3 == 1) continue;  // open in the seed
        auto w = std::make_unique<Phone>();
        w->table = n;
        w->kitchen = waiters.size() % 2 == 0;
        waiters.push_back(std::move(w));
    }
    if (static_cast<int>(waiters.size()) < nWaiters) throw std::runtime_error("not enough free tables");
    {
        std::vector<std::thread> t;
        std::mutex failed;
        int fails = 0;
        for (std::size_t i = 0; i < waiters.size(); ++i)
            t.emplace_back([&, i] {
                // An exception leaving a thread would end the process, so failures are counted
                // here and thrown once the threads are joined.
                try {
                    Phone& w = *waiters[i];
                    w.browser = std::make_unique<TestBrowser>(o.port, 360, 740);
                    w.browser->acceptGzip(true);
                    test::signIn(*w.browser, db.string(), {.waiter = std::to_string(5000 + i)});
                    w.browser->click("fmain", "bmapamesas");
                    backToGroups(w);
                } catch (const std::exception& e) {
                    std::lock_guard g(failed);
                    ++fails;
                    std::cerr << "waiter not ready: " << e.what() << "\n";
                }
            });
        for (auto& x : t) x.join();
        if (fails) throw std::runtime_error("not every waiter reached the groups screen");
    }

    // The displays: the first alone, for the statements one display costs, then the others.
    std::vector<std::unique_ptr<Phone>> displays;
    auto openDisplay = [&](int i) {
        auto d = std::make_unique<Phone>();
        d->kitchen = i % 2 == 0;
        d->browser = std::make_unique<TestBrowser>(o.port, 1280, 800);
        d->browser->acceptGzip(true);
        test::signInKitchen(*d->browser, db.string(),
                            std::string("/cozinha?estacao=") + (d->kitchen ? "Cozinha" : "Bar"));
        if (d->browser->top() != "fcozinha") throw std::runtime_error("a display did not sign in");
        displays.push_back(std::move(d));
    };
    // A third of the run, but at least five seconds: 30 gives 10, while 12 would give 4 and is
    // raised to 5.
    const auto phase = std::chrono::seconds(std::max(5, o.seconds / 3));
    openDisplay(0);
    // The waiters are already signed in for both readings and no worker has started, so the two
    // differ by the added displays and contain no orders of this run.
    const double oneDisplay = statementsPerSecond(o.port, phase);
    for (int i = 1; i < nDisplays; ++i) openDisplay(i);
    const double allDisplays = statementsPerSecond(o.port, phase);

    std::vector<std::thread> listeners;
    for (auto& d : displays)
        listeners.push_back(listener(*d, run, [&run](Phone& p) {
            std::lock_guard g(run.lock);
            // Several displays of a station may show the same card; the first to get here sets
            // `seen`, so an order yields one sample.
            for (auto& [table, order] : run.orders)
                if (!order.seen && !cardOf(*p.browser, table).empty()) {
                    order.seen = true;
                    run.toDisplay.ms.push_back(msSince(order.sent));
                    run.changed.notify_all();
                }
        }));
    for (auto& w : waiters)
        listeners.push_back(listener(*w, run, [&run](Phone& p) {
            // The colon ends the number, so a notice for table 41 is not taken for table 4.
            const std::string heard = "Mesa " + std::to_string(p.table) + ": ";
            bool got = false;
            for (const auto& n : p.browser->takeNotices())
                got = got || n.message.find(heard) != std::string::npos;
            std::lock_guard g(run.lock);
            Order& order = run.orders[p.table];
            // Counts a notice only after the card was seen and tapped; without a tap time there
            // would be nothing to measure from.
            if (got && order.seen && !order.heard && order.tapped != Clock::time_point{}) {
                order.heard = true;
                run.toPhone.ms.push_back(msSince(order.tapped));
                run.changed.notify_all();
            }
        }));

    const auto end = Clock::now() + std::chrono::seconds(o.seconds);
    std::vector<std::thread> workers;
    for (int k = 0; k < kWorkers; ++k)
        workers.emplace_back([&, k] {
            // With 50 waiters, worker 2 drives phones 2, 7, up to 47, then 52 wraps round to 2, so
            // the workers' shares stay apart. The end time is checked between rounds, so a round
            // already begun is finished.
            for (std::size_t i = static_cast<std::size_t>(k); Clock::now() < end; i += kWorkers) {
                Phone& w = *waiters[i % waiters.size()];
                try {
                    order(w, run);
                    if (!awaitOrder(run, w.table, [](const Order& x) { return x.seen; }))
                        throw std::runtime_error("the order of table " + std::to_string(w.table) +
                                                 " did not reach its display");
                    // A display of its station that shows the card marks it ready.
                    bool tapped = false;
                    for (const auto wait = Clock::now() + kWait; !tapped && Clock::now() < wait;) {
                        for (auto& d : displays) {
                            if (d->kitchen != w.kitchen) continue;
                            // Held from the lookup through the click, so the listener cannot
                            // change the display in between. It is released before the pause
                            // below, which lets the listener bring in a card still missing.
                            std::lock_guard turn(d->acts);
                            const std::string card = cardOf(*d->browser, w.table);
                            if (card.empty()) continue;
                            {
                                std::lock_guard g(run.lock);
                                // Stamped before the click, because the phone may hear the news
                                // before the click returns and its listener ignores an order
                                // without a tap time.
                                run.orders[w.table].tapped = Clock::now();
                            }
                            // Swaps the prefix and keeps the rest, so a card "c_41_7" is tapped
                            // through "h_41_7".
                            d->browser->click("fcozinha", "h_" + card.substr(2));
                            tapped = true;
                            break;
                        }
                        if (!tapped) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                    if (!tapped) throw std::runtime_error("no display of its station showed the card");
                    if (!awaitOrder(run, w.table, [](const Order& x) { return x.heard; }))
                        throw std::runtime_error("the waiter of table " + std::to_string(w.table) +
                                                 " did not hear the order was ready");
                    backToGroups(w);
                } catch (const std::exception& e) {
                    std::lock_guard g(run.lock);
                    ++run.failures;
                    std::cerr << "round failed: " << e.what() << "\n";
                    // A failed round may leave the phone on some other screen, so this worker
                    // stops; the others carry on.
                    return;
                }
            }
        });
    for (auto& t : workers) t.join();
    // Set before the server stops, so that listeners take the broken channels as the end and not
    // as failures. Joining them before the stop could leave this thread waiting on channels still
    // held.
    run.done = true;
    server.stop();  // the channels still held answer at once
    for (auto& t : listeners) t.join();

    std::printf(
        "| displays | waiters | orders | send → display p50 | p99 | tap → phone p50 | p99 | statements/s, 1 "
        "display | statements/s, %d displays | failed |\n",
        nDisplays);
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| %d | %d | %zu | %.0f ms | %.0f ms | %.0f ms | %.0f ms | %.1f | %.1f | %d |\n", nDisplays,
                nWaiters, run.toDisplay.ms.size(), percentile(run.toDisplay.ms, 0.5),
                percentile(run.toDisplay.ms, 0.99), percentile(run.toPhone.ms, 0.5),
                percentile(run.toPhone.ms, 0.99), oneDisplay, allDisplays, run.failures);
    // Passing needs a 99th percentile of at most 1000 ms in both directions, no failures, and at
    // least one order seen, so a run without samples does not pass.
    const bool fast = percentile(run.toDisplay.ms, 0.99) <= 1000 && percentile(run.toPhone.ms, 0.99) <= 1000;
    return run.failures == 0 && fast && !run.toDisplay.ms.empty() ? 0 : 1;
}

}  // namespace quorvel::bench
