#include "server/monitor.h"

#include <boost/json.hpp>
#include <ctime>

namespace quorvel {

Monitor::Monitor(MonitorSources sources, bool healthz, bool metrics, std::chrono::milliseconds probeEvery)
    : src_(std::move(sources)), healthz_(healthz), metrics_(metrics), probeEvery_(probeEvery) {}

Monitor::~Monitor() {
    stop();
}

void Monitor::startProbing() {
    std::lock_guard lock(wakeMutex_);
    if (stopped_ || prober_.joinable() || !src_.probeDatabase) return;
    prober_ = std::jthread([this](std::stop_token stop) {
        probe();
        std::unique_lock lock(wakeMutex_);
        while (!wake_.wait_for(lock, stop, probeEvery_, [&stop] { return stop.stop_requested(); })) {
            lock.unlock();
            probe();
            lock.lock();
        }
    });
}

void Monitor::stop() {
    std::jthread prober;
    {
        std::lock_guard lock(wakeMutex_);
        stopped_ = true;
        prober = std::move(prober_);
    }
    if (prober.joinable()) {
        prober.request_stop();
        prober.join();
    }
}

bool Monitor::handle(const http::Request& req, const http::Respond& respond, bool details) {
    std::string path = req.target.substr(0, req.target.find('?'));
    if (req.method != "GET" && req.method != "HEAD") return false;
    if (healthz_ && path == "/healthz") {
        respond(healthz(details));
        return true;
    }
    if (metrics_ && path == "/metrics") {
        respond(metrics(details));
        return true;
    }
    return false;
}

void Monitor::probe() {
    std::optional<std::string> problem;
    try {
        src_.probeDatabase();
    } catch (const std::exception& e) {
        problem = e.what();
    }
    {
        std::lock_guard g(lastMutex_);
        lastProblem_ = problem;
        hasProbed_ = true;
    }
    probed_.notify_all();
}

std::optional<std::string> Monitor::databaseProblem() const {
    std::unique_lock g(lastMutex_);
    // Only the first request after the start finds no answer yet: it waits a moment for one.
    probed_.wait_for(g, std::chrono::seconds(2), [this] { return hasProbed_; });
    return lastProblem_;
}

std::vector<printing::EstadoPorta> Monitor::printers() const {
    return src_.printers ? src_.printers() : std::vector<printing::EstadoPorta>{};
}

namespace {
std::int64_t unixSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::string isoUtc(std::chrono::system_clock::time_point t) {
    std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// One series line per printer: `name{printer="..."[,extra]} value`.
void perPrinter(std::string& out, std::string_view name, const std::string& printer, std::string_view extra,
                const std::string& value) {
    out += std::string(name) + "{printer=\"" + metrics::labelValue(printer) + "\"" + std::string(extra) +
           "} " + value + "\n";
}
}  // namespace

http::Response Monitor::healthz(bool details) {
    namespace json = boost::json;
    startProbing();
    auto problem = src_.probeDatabase ? databaseProblem() : std::nullopt;
    const std::string queueProblem = src_.printQueueProblem ? src_.printQueueProblem() : std::string();
    json::object body;
    body["status"] = problem || !queueProblem.empty() ? "degraded" : "ok";
    http::Response r;
    r.status = problem ? 503 : 200;
    r.contentType = "application/json";
    r.headers.emplace_back("Cache-Control", "no-store");
    if (!details) {
        r.body = json::serialize(body) + "\n";
        return r;
    }
    body["server"] = "up";
    json::object db;
    db["ok"] = !problem;
    if (problem) db["error"] = *problem;
    body["database"] = std::move(db);
    if (!queueProblem.empty()) body["print_queue"] = json::object{{"ok", false}, {"error", queueProblem}};
    body["sessions"] = src_.sessions ? src_.sessions() : 0;
    json::array printers;
    for (const auto& p : this->printers()) {
        json::object o{{"printer", p.destino}, {"queued", p.pendentes}, {"printed", p.impressos}};
        o["failed"] = p.falhas;
        // Sent whole but never acknowledged by the printer: possibly not on paper.
        o["unconfirmed"] = p.naoConfirmados;
        o["last_success"] = nullptr;
        if (p.ultimoSucesso) o["last_success"] = isoUtc(*p.ultimoSucesso);
        printers.push_back(std::move(o));
    }
    body["printers"] = std::move(printers);
    r.body = json::serialize(body) + "\n";
    return r;
}

http::Response Monitor::metrics(bool details) {
    std::string out;
    out += "# HELP quorvel_sessions_live Browser sessions alive now.\n";
    out += "# TYPE quorvel_sessions_live gauge\n";
    out += "quorvel_sessions_live " + std::to_string(src_.sessions ? src_.sessions() : 0) + "\n";
    if (src_.metrics) out += src_.metrics->text();
    if (src_.database) {
        out +=
            "# HELP quorvel_db_statement_seconds Time of each statement run on the database, commits "
            "included.\n";
        out += "# TYPE quorvel_db_statement_seconds histogram\n";
        src_.database->statements().write(out, "quorvel_db_statement_seconds", "");
    }
    auto ports = printers();
    if (!details) {
        // On the waiters' port the printers' addresses are nobody's business: one sum, no labels.
        printing::EstadoPorta all;
        all.destino = "all";
        for (const auto& p : ports) {
            all.pendentes += p.pendentes;
            all.impressos += p.impressos;
            all.falhas += p.falhas;
            if (p.ultimoSucesso && (!all.ultimoSucesso || *p.ultimoSucesso > *all.ultimoSucesso))
                all.ultimoSucesso = p.ultimoSucesso;
        }
        ports.assign(1, all);
    }
    out += "# HELP quorvel_prints_queued Prints waiting for another try, by printer.\n";
    out += "# TYPE quorvel_prints_queued gauge\n";
    for (const auto& p : ports)
        perPrinter(out, "quorvel_prints_queued", p.destino, "", std::to_string(p.pendentes));
    out += "# HELP quorvel_prints_total Tries to print since the start, by printer and result.\n";
    out += "# TYPE quorvel_prints_total counter\n";
    for (const auto& p : ports) {
        perPrinter(out, "quorvel_prints_total", p.destino, ",result=\"printed\"",
                   std::to_string(p.impressos));
        perPrinter(out, "quorvel_prints_total", p.destino, ",result=\"failed\"", std::to_string(p.falhas));
    }
    out +=
        "# HELP quorvel_printer_last_success_seconds When a print last went through, by printer (Unix "
        "time).\n";
    out += "# TYPE quorvel_printer_last_success_seconds gauge\n";
    for (const auto& p : ports)
        if (p.ultimoSucesso)
            perPrinter(out, "quorvel_printer_last_success_seconds", p.destino, "",
                       std::to_string(unixSeconds(*p.ultimoSucesso)));
    http::Response r;
    r.contentType = "text/plain; version=0.0.4; charset=utf-8";
    r.body = std::move(out);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

}  // namespace quorvel
