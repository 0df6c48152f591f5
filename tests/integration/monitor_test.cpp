// The health and metrics pages read while waiters work: what moves, what is never shown, and
// the settings that move them to a listener of their own or turn them off.
#include <boost/json.hpp>

#include <condition_variable>
#include <mutex>

#include "app/check.h"
#include "ordering_fixture.h"
#include "platform/log.h"
#include "server/settings_check.h"

using namespace quorvel;

namespace {

// The value of one series of a Prometheus text page ("name{labels}"), or -1 when it is not there.
double series(const std::string& page, const std::string& name) {
    std::string want = "\n" + name + " ";
    auto at = ("\n" + page).find(want);
    if (at == std::string::npos) return -1;
    return std::stod(page.substr(at + want.size() - 1));
}

class MonitorPages : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() {
        MonitorSettings monitor;
        monitor.listen = "127.0.0.1:0";
        startSuite("monitor", monitor);
    }
    static void TearDownTestSuite() { stopSuite(); }

    std::string page(const std::string& target) {
        test::TestBrowser reader(server->server().monitorPort());
        EXPECT_EQ(reader.get(target), 200) << target;
        std::string body = reader.lastBody();
        for (const std::string& secret :
             {std::string("masterkey"), std::string(test::TestServer::kCipherKey)})
            EXPECT_EQ(body.find(secret), std::string::npos) << target << " shows a secret";
        return body;
    }
};

TEST_F(MonitorPages, CountersMoveWhileAWaiterSendsToProduction) {
    // Pratos print in the kitchen; lanches on a printer that is down, so its ticket waits.
    db->exec(
        "insert into grupos(codigo,grupo,nome_grupo,caminhoimpressaomesa,modeloimpressora) "
        "values(5,5,'LANCHES','\\\\CAIXA\\MORTA','ppEscPosEpson')");
    db->exec(
        "insert into produtos(codigo,descricao,unidade,prvenda,grupo,secao,controlemesas) "
        "values(100,'X-BURGUER','UN',25,5,1,'SIM')");
    // Every stored printer is mapped and none has waited: all is well.
    EXPECT_EQ(boost::json::parse(page("/healthz")).at("status"), "ok");
    const std::string before = page("/metrics");
    EXPECT_EQ(series(before, "quorvel_sessions_live"), 0);
    EXPECT_EQ(series(before, "quorvel_printers_unmapped"), 0);

    linha(7, 1, 10, "PICANHA NA CHAPA");
    linha(7, 2, 100, "X-BURGUER");
    abreGrupos(7);
    b->click("fgrupos", "bsairm");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->answer(true);
    ASSERT_TRUE(imprimiu("COZINHA"));

    // Printers by the sectors that print on them, and where they are.
    const std::string after = page("/metrics");
    const std::string morta =
        "printer=\"LANCHES\",address=\"" + (pasta / "desligada" / "morta.prn").string() + "\"";
    const std::string cozinha = "printer=\"PRATOS\",address=\"" + arquivo("COZINHA").string() + "\"";
    EXPECT_EQ(series(after, "quorvel_sessions_live"), 1);
    EXPECT_GT(series(after, "quorvel_event_seconds_count{kind=\"click\"}"),
              series(before, "quorvel_event_seconds_count{kind=\"click\"}"));
    EXPECT_EQ(series(after, "quorvel_event_seconds_bucket{kind=\"click\",le=\"+Inf\"}"),
              series(after, "quorvel_event_seconds_count{kind=\"click\"}"));
    EXPECT_GE(series(after, "quorvel_event_seconds_count{kind=\"answer\"}"), 1);
    EXPECT_EQ(series(after, "quorvel_prints_queued{" + morta + "}"), 1) << after;
    EXPECT_EQ(series(after, "quorvel_prints_total{" + cozinha + ",result=\"printed\"}"), 1);
    EXPECT_EQ(series(after, "quorvel_prints_total{" + morta + ",result=\"failed\"}"), 1);
    EXPECT_GT(series(after, "quorvel_printer_last_success_seconds{" + cozinha + "}"), 0);
    // The send read and wrote the table's lines: the statements reached the database.
    EXPECT_GT(series(after, "quorvel_db_statement_seconds_count"),
              series(before, "quorvel_db_statement_seconds_count"));
    EXPECT_EQ(series(after, "quorvel_db_statement_seconds_bucket{le=\"+Inf\"}"),
              series(after, "quorvel_db_statement_seconds_count"));

    // The waiter was told the lanches did not print: so is the owner, until they do.
    auto health = boost::json::parse(page("/healthz")).as_object();
    EXPECT_EQ(health.at("status"), "degraded");
    EXPECT_EQ(health.at("reasons"), (boost::json::array{"1 ticket(s) waiting to print: LANCHES (1)"}))
        << health;
    EXPECT_EQ(health.at("database").at("ok"), true);
    EXPECT_FALSE(health.contains("print_queue")) << health;
    EXPECT_EQ(health.at("sessions"), 1);
    std::map<std::string, boost::json::object> printers;
    for (const auto& p : health.at("printers").as_array())
        printers[std::string(p.at("printer").as_string())] = p.as_object();
    // The demo's four groups with a printer or the production one, the bill, and the lanches.
    for (const char* sector : {"BEBIDAS", "PRATOS", "PIZZAS", "SOBREMESAS", "conta", "LANCHES"})
        EXPECT_TRUE(printers.count(sector)) << sector << " in " << health;
    EXPECT_EQ(printers.size(), 6u) << health;
    EXPECT_EQ(printers["LANCHES"].at("queued"), 1);
    EXPECT_EQ(printers["LANCHES"].at("paths"), (boost::json::array{"\\\\CAIXA\\MORTA"}));
    EXPECT_TRUE(printers["LANCHES"].at("last_success").is_null());
    EXPECT_EQ(printers["PRATOS"].at("printed"), 1);
    EXPECT_EQ(printers["PRATOS"].at("queued"), 0);
    EXPECT_EQ(printers["PRATOS"].at("address"), arquivo("COZINHA").string().c_str());
    EXPECT_EQ(printers["conta"].at("printed"), 0);
    for (const auto& [sector, p] : printers) EXPECT_EQ(p.at("mapped"), true) << sector;
}

// A printer path the back office stores and the map leads nowhere: named in the start-up log, on
// the health page (degraded, with the reason) and counted in the metrics.
TEST(MonitorSettingsTest, AnUnmappedPrinterIsNamedByItsSector) {
    test::FreshDatabase db("monitor_unmapped");
    // Every printer of the demo mapped but the bar's.
    auto mapped = [](Settings& s) {
        for (const char* p : {"COZINHA", "PRODUCAO", "PIZZARIA", "CONTA"})
            s.printerMap[std::string("\\\\CAIXA\\") + p] = "/dev/null";
    };
    {
        MonitorSettings monitor;
        monitor.listen = "127.0.0.1:0";
        test::TestServer server(db, mapped, {}, monitor);
        test::TestBrowser pages(server.server().monitorPort());
        ASSERT_EQ(pages.get("/healthz"), 200);
        auto health = boost::json::parse(pages.lastBody()).as_object();
        EXPECT_EQ(health.at("status"), "degraded");
        ASSERT_EQ(health.at("reasons").as_array().size(), 1u) << health;
        const std::string reason(health.at("reasons").at(0).as_string());
        EXPECT_EQ(reason.rfind("printer '\\\\CAIXA\\BAR' of BEBIDAS leads nowhere: ", 0), 0u) << reason;
        bool listed = false;
        for (const auto& p : health.at("printers").as_array())
            if (p.at("printer") == "BEBIDAS") {
                listed = true;
                EXPECT_EQ(p.at("mapped"), false);
                EXPECT_FALSE(p.at("error").as_string().empty());
            }
        EXPECT_TRUE(listed) << health;
        ASSERT_EQ(pages.get("/metrics"), 200);
        EXPECT_EQ(series(pages.lastBody(), "quorvel_printers_unmapped"), 1);

        // What the log says at start.
        db::Connection conn(databaseParams(server.settings()));
        const auto level = log::level();
        log::setLevel(log::Level::info);
        testing::internal::CaptureStderr();
        logPrintersAtStart(conn, server.context().printers, {});
        const std::string logged = testing::internal::GetCapturedStderr();
        log::setLevel(level);
        EXPECT_NE(logged.find("printer '\\\\CAIXA\\BAR' of BEBIDAS (group BEBIDAS): "), std::string::npos)
            << logged;
        EXPECT_NE(logged.find("5 printer path(s) stored in the back office, 1 not mapped"), std::string::npos)
            << logged;
    }
    // The waiters' port: the status and the count, no names.
    test::TestServer server(db, mapped);
    test::TestBrowser stranger(server.port());
    ASSERT_EQ(stranger.get("/healthz"), 200);
    EXPECT_EQ(boost::json::parse(stranger.lastBody()), (boost::json::object{{"status", "degraded"}}));
    ASSERT_EQ(stranger.get("/metrics"), 200);
    EXPECT_EQ(series(stranger.lastBody(), "quorvel_printers_unmapped"), 1);
    EXPECT_EQ(stranger.lastBody().find("BEBIDAS"), std::string::npos);
}

// On the waiters' port the health page tells its status and nothing else: no printer's place,
// no count of sessions, no text of a database error.
TEST(MonitorSettingsTest, TheWaitersPortTellsTheStatusOnly) {
    test::FreshDatabase db("monitor_status_only", false);
    for (bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "database up" : "database missing");
        test::TestServer server(db, [&](Settings& s) {
            if (!reachable) s.dbPath = db.path() + ".missing";
        });
        test::TestBrowser stranger(server.port());
        EXPECT_EQ(stranger.get("/healthz"), reachable ? 200 : 503);
        EXPECT_EQ(boost::json::parse(stranger.lastBody()),
                  (boost::json::object{{"status", reachable ? "ok" : "degraded"}}))
            << stranger.lastBody();
    }
}

// On the waiters' port the metrics count every print, summed, without a printer's address.
TEST(MonitorSettingsTest, TheWaitersPortSumsThePrinters) {
    MonitorSources sources;
    sources.printers = [] {
        printing::EstadoPorta a, b;
        a.destino = "/dev/usb/lp0";
        a.pendentes = 1;
        a.impressos = 3;
        b.destino = "tcp:192.168.0.50:9100";
        b.falhas = 2;
        b.ultimoSucesso = std::chrono::system_clock::now();
        return std::vector<printing::EstadoPorta>{a, b};
    };
    Monitor monitor(sources, true, true);
    const std::string open = monitor.metrics(false).body;
    for (const char* place : {"/dev/usb/lp0", "192.168.0.50"}) EXPECT_EQ(open.find(place), std::string::npos);
    EXPECT_EQ(series(open, "quorvel_prints_queued{printer=\"all\"}"), 1) << open;
    EXPECT_EQ(series(open, "quorvel_prints_total{printer=\"all\",result=\"printed\"}"), 3);
    EXPECT_EQ(series(open, "quorvel_prints_total{printer=\"all\",result=\"failed\"}"), 2);
    EXPECT_GT(series(open, "quorvel_printer_last_success_seconds{printer=\"all\"}"), 0);
    EXPECT_NE(monitor.metrics(true).body.find("192.168.0.50"), std::string::npos);
}

// The database is probed in the background: a database that hangs holds the probing thread, and
// the page answers at once with what the last probe found (until the probe's time-out, an hour here).
TEST(MonitorSettingsTest, AHangingDatabaseHoldsNoRequest) {
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        int calls = 0;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    MonitorSources sources;
    sources.probeDatabase = [gate] {
        std::unique_lock lock(gate->m);
        if (++gate->calls == 1) return;  // the first probe answers; the next ones hang
        gate->cv.notify_all();
        gate->cv.wait(lock, [&] { return gate->open; });
        throw std::runtime_error("database gone");
    };
    {
        Monitor monitor(sources, true, false, std::chrono::hours(1), std::chrono::milliseconds(1));
        EXPECT_EQ(monitor.healthz(false).status, 200);  // the first request starts the probing
        {
            std::unique_lock lock(gate->m);
            gate->cv.wait(lock, [&] { return gate->calls >= 2; });
        }
        auto page = monitor.healthz(false);  // while the probe hangs
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("\"ok\""), std::string::npos);
        {
            std::lock_guard lock(gate->m);
            gate->open = true;
        }
        gate->cv.notify_all();
    }  // the probing thread stops with the monitor
    EXPECT_GE(gate->calls, 2);
}

TEST(MonitorSettingsTest, OwnListenerOnePageOffAndADatabaseThatDoesNotAnswer) {
    test::FreshDatabase db("monitor_settings", false);
    MonitorSettings monitor;
    monitor.listen = "127.0.0.1:0";
    monitor.metrics = false;
    test::TestServer server(
        db, [&db](Settings& s) { s.dbPath = db.path() + ".missing"; }, {}, monitor);
    ASSERT_NE(server.server().monitorPort(), server.port());
    test::TestBrowser waiters(server.port());
    EXPECT_EQ(waiters.get("/healthz"), 404);
    EXPECT_EQ(waiters.get("/metrics"), 404);
    test::TestBrowser pages(server.server().monitorPort());
    EXPECT_EQ(pages.get("/metrics"), 404);
    EXPECT_EQ(pages.get("/"), 404);
    ASSERT_EQ(pages.get("/healthz"), 503);
    auto health = boost::json::parse(pages.lastBody()).as_object();
    EXPECT_EQ(health.at("status"), "degraded");
    EXPECT_EQ(health.at("database").at("ok"), false);
    EXPECT_EQ(pages.lastBody().find("masterkey"), std::string::npos);
}

// The print queue's file was found damaged at start: it was moved aside, and the health page says
// so while the server goes on taking orders.
TEST(MonitorSettingsTest, ADamagedPrintQueueFileShowsOnTheHealthPage) {
    test::FreshDatabase db("monitor_queue", false);
    std::ofstream(db.sideFile(".fila-impressao.txt")) << "not a print queue\n";
    MonitorSettings monitor;
    monitor.listen = "127.0.0.1:0";
    test::TestServer server(db, {}, {}, monitor);
    test::TestBrowser pages(server.server().monitorPort());
    ASSERT_EQ(pages.get("/healthz"), 200);
    auto health = boost::json::parse(pages.lastBody()).as_object();
    EXPECT_EQ(health.at("status"), "degraded");
    EXPECT_EQ(health.at("database").at("ok"), true);
    ASSERT_TRUE(health.contains("print_queue")) << health;
    EXPECT_EQ(health.at("print_queue").at("ok"), false);
    const std::string motivo(health.at("print_queue").at("error").as_string());
    EXPECT_EQ(motivo.rfind("print queue file damaged, moved aside to " + server.settings().printerQueueFile +
                               ".damaged-",
                           0),
              0u)
        << motivo;
}

TEST(MonitorSettingsTest, ReadFromTheFileAndTheEnvironment) {
    auto file = std::filesystem::temp_directory_path() / "quorvel-monitor-settings.toml";
    std::ofstream(file) << "[monitor]\nhealthz = false\nlisten = \"127.0.0.1:9177\"\n";
    auto m = loadMonitorSettings(file.string(), {{"QUORVEL_MONITOR_METRICS", "false"}});
    EXPECT_FALSE(m.healthz);
    EXPECT_FALSE(m.metrics);
    EXPECT_EQ(m.listen, "127.0.0.1:9177");
    std::ofstream(file) << "[monitor]\nlisten = \"9177\"\n";
    EXPECT_THROW(loadMonitorSettings(file.string(), {}), std::runtime_error);
    std::filesystem::remove(file);
}

}  // namespace
