#include "server/monitor.h"

#include <boost/json.hpp>

#include "platform/db/connection.h"
#include "session/app_context.h"

namespace quorvel {

MonitorSources monitorSources(std::shared_ptr<const AppContext> context) {
    MonitorSources s;
    s.metrics = std::make_shared<metrics::Registry>();
    if (auto queue = context->printQueue) s.queued = [queue] { return queue->pending(); };
    s.probeDatabase = [context] {
        const SessionSettings& s = context->settings;
        db::ConnectParams p;
        p.host = s.dbHost;
        p.port = s.dbPort;
        p.path = s.dbPath;
        p.user = s.dbUser;
        p.password = s.dbPassword;
        p.charset = s.dbCharset;
        db::Connection conn(p);
        if (context->attachments) conn.share(context->attachments);
        conn.select("select 1 from rdb$database");
    };
    return s;
}

Monitor::Monitor(MonitorSources sources, bool healthz, bool metrics)
    : src_(std::move(sources)), healthz_(healthz), metrics_(metrics) {}

bool Monitor::handle(const http::Request& req, const http::Respond& respond) {
    std::string path = req.target.substr(0, req.target.find('?'));
    if (req.method != "GET" && req.method != "HEAD") return false;
    if (healthz_ && path == "/healthz") {
        respond(healthz());
        return true;
    }
    if (metrics_ && path == "/metrics") {
        respond(metrics());
        return true;
    }
    return false;
}

std::optional<std::string> Monitor::databaseProblem() {
    std::unique_lock probe(probing_, std::try_to_lock);
    if (probe.owns_lock() && src_.probeDatabase) {
        std::optional<std::string> problem;
        try {
            src_.probeDatabase();
        } catch (const std::exception& e) {
            problem = e.what();
        }
        std::lock_guard g(lastMutex_);
        lastProblem_ = problem;
        return problem;
    }
    std::lock_guard g(lastMutex_);
    return lastProblem_;
}

std::map<std::string, std::size_t> Monitor::queuedByPrinter() const {
    std::map<std::string, std::size_t> out;
    if (src_.queued)
        for (const auto& q : src_.queued()) ++out[q.destino];
    return out;
}

http::Response Monitor::healthz() {
    namespace json = boost::json;
    auto problem = databaseProblem();
    json::object body;
    body["status"] = problem ? "degraded" : "ok";
    body["server"] = "up";
    json::object db;
    db["ok"] = !problem;
    if (problem) db["error"] = *problem;
    body["database"] = std::move(db);
    body["sessions"] = src_.sessions ? src_.sessions() : 0;
    json::array printers;
    for (const auto& [printer, n] : queuedByPrinter())
        printers.push_back({{"printer", printer}, {"queued", n}});
    body["printers"] = std::move(printers);

    http::Response r;
    r.status = problem ? 503 : 200;
    r.contentType = "application/json";
    r.body = json::serialize(body) + "\n";
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

http::Response Monitor::metrics() {
    std::string out;
    out += "# HELP quorvel_sessions_live Browser sessions alive now.\n";
    out += "# TYPE quorvel_sessions_live gauge\n";
    out += "quorvel_sessions_live " + std::to_string(src_.sessions ? src_.sessions() : 0) + "\n";
    if (src_.metrics) out += src_.metrics->text();
    out += "# HELP quorvel_prints_queued Prints waiting for another try, by printer.\n";
    out += "# TYPE quorvel_prints_queued gauge\n";
    for (const auto& [printer, n] : queuedByPrinter())
        out += "quorvel_prints_queued{printer=\"" + metrics::labelValue(printer) + "\"} " +
               std::to_string(n) + "\n";
    http::Response r;
    r.contentType = "text/plain; version=0.0.4; charset=utf-8";
    r.body = std::move(out);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

}  // namespace quorvel
