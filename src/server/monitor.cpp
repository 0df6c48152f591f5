/*
 * Answers the health and metrics pages from the last result of a background probe and from
 * counters read through the sources in src_. Either page starts the probe thread if it is not
 * running yet; the thread asks the database and reads the stored printers, then leaves both under
 * lastMutex_, where the pages pick them up without a query of their own. wakeMutex_ guards only
 * the thread's start, sleep and stop. Both pages take their printers from one merged list and show
 * less when asked without details. After a stop the pages still answer, but probing does not start
 * again.
 */
#include "server/monitor.h"

#include <algorithm>
#include <boost/json.hpp>
#include <ctime>

namespace quorvel {

// No thread starts here: the first call of startProbing() does that.
Monitor::Monitor(MonitorSources sources, bool healthz, bool metrics, std::chrono::milliseconds probeTimeout,
                 std::chrono::milliseconds probeEvery)
    : src_(std::move(sources)),
      healthz_(healthz),
      metrics_(metrics),
      probeTimeout_(probeTimeout),
      probeEvery_(probeEvery) {}

// The probe thread works on this object's members, so it has to be joined before they go.
Monitor::~Monitor() {
    stop();
}

// Cheap enough to call at each request: it does nothing when the thread exists, when stop() has
// run, or when there is no database to probe. The lock keeps two first requests from starting two
// threads.
void Monitor::startProbing() {
    std::lock_guard lock(wakeMutex_);
    if (stopped_ || prober_.joinable() || !src_.probeDatabase) return;
    prober_ = std::jthread([this](std::stop_token stop) {
        probe();
        std::unique_lock lock(wakeMutex_);
        // A timeout returns false and leads to another probe; a stop request wakes the wait at
        // once and returns true, which ends the loop. The interval counts from the end of a probe:
        // with 10 s between probes and one that takes 3 s, the starts lie 13 s apart.
        while (!wake_.wait_for(lock, stop, probeEvery_, [&stop] { return stop.stop_requested(); })) {
            // The lock is released while the database is asked, because startProbing() and stop()
            // need it too: a probe that hangs would otherwise hold up the pages.
            lock.unlock();
            probe();
            lock.lock();
        }
    });
}

// Waits for a probe under way to finish, as the stop request only ends the sleep between probes. A
// second call finds no thread and returns.
void Monitor::stop() {
    std::jthread prober;
    {
        std::lock_guard lock(wakeMutex_);
        stopped_ = true;
        // The thread is taken out under the lock but joined after it, since it needs wakeMutex_
        // itself to leave its loop; joining with the lock held would deadlock.
        prober = std::move(prober_);
    }
    if (prober.joinable()) {
        prober.request_stop();
        prober.join();
    }
}

// False means the request is not for this class and nothing was answered, which is also the case
// for a page that is switched off. On true, respond has already been called. The query is cut off
// first, so "/healthz?x=1" counts as "/healthz".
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

// One round on the probe thread. The calls to the database run without lastMutex_, so the pages
// can read the previous result meanwhile.
void Monitor::probe() {
    {
        std::lock_guard g(lastMutex_);
        // The start time is left where databaseProblem() sees it, so a probe that never returns
        // can still be noticed from outside.
        probing_ = std::chrono::steady_clock::now();
    }
    std::optional<std::string> problem;
    try {
        src_.probeDatabase();
    } catch (const std::exception& e) {
        problem = e.what();
    }
    // The back office may add a group or change a printer while Quorvel runs: read at each probe.
    std::optional<std::vector<printing::ImpressoraCadastrada>> stored;
    // With the database failing, the printers are not asked for, and the list of the last good
    // round stays.
    if (!problem && src_.storedPrinters) {
        try {
            stored = src_.storedPrinters();
        } catch (const std::exception&) {
            // A database that answers but lacks these tables is told at start; keep what was read.
        }
    }
    {
        std::lock_guard g(lastMutex_);
        lastProblem_ = problem;
        if (stored) lastStored_ = std::move(*stored);
        hasProbed_ = true;
        probing_.reset();
    }
    probed_.notify_all();
}

// Empty when the last finished probe went well, otherwise the text of the trouble. While a new
// probe is still within its time, the previous result stands.
std::optional<std::string> Monitor::databaseProblem() const {
    std::unique_lock g(lastMutex_);
    // Only the first request after the start finds no answer yet: it waits a moment for one.
    probed_.wait_for(g, std::chrono::seconds(2), [this] { return hasProbed_; });
    // A probe that waits this long has its answer: the database holds it and says nothing.
    if (probing_ && std::chrono::steady_clock::now() - *probing_ >= probeTimeout_) {
        // A timeout under a second is cut to 0 here and told as 1: 500 ms gives "more than 1 s",
        // 5000 ms gives "more than 5 s".
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(probeTimeout_).count();
        return "a probe has waited more than " + std::to_string(std::max<long long>(s, 1)) +
               " s for its answer";
    }
    return lastProblem_;
}

// Joins the printers stored in the back office with the live state of the ports, one view for each
// address. The views with an address come first, in address order, and the paths that lead nowhere
// follow.
std::vector<PrinterView> Monitor::printers() const {
    std::vector<printing::ImpressoraCadastrada> stored;
    {
        std::lock_guard g(lastMutex_);
        // Copied so that the lock is not held while paths are resolved and the sources called.
        stored = lastStored_;
    }
    std::map<std::string, PrinterView> byAddress;
    std::map<std::string, std::vector<std::string>> sectors;  // by address
    std::vector<PrinterView> nowhere;
    auto addSectors = [](std::vector<std::string>& to, const std::vector<std::string>& from) {
        for (const auto& s : from)
            if (std::find(to.begin(), to.end(), s) == to.end()) to.push_back(s);
    };
    for (const auto& p : stored) {
        // An unresolved path has no address to be grouped by, so each one becomes a view of its
        // own with exactly one entry in caminhos; healthz() relies on that entry.
        const auto d = printing::destinoDe(src_.ports, p.caminho);
        if (!d.erro.empty()) {
            PrinterView v;
            v.nome = printing::nomeDosSetores(p.setores);
            v.caminhos = {p.caminho};
            v.erro = d.erro;
            nowhere.push_back(std::move(v));
            continue;
        }
        // Two paths to the same address share this view: one with sector A and one with sectors A
        // and B give a single printer with two paths and the sectors A and B.
        auto& v = byAddress[d.endereco.destino()];
        v.estado.destino = d.endereco.destino();
        v.caminhos.push_back(p.caminho);
        addSectors(sectors[v.estado.destino], p.setores);
    }
    // The live state replaces the blank one made above. A port that no stored path leads to gets
    // its view here, with no paths and no sectors, and is named by its address below.
    if (src_.printers)
        for (auto& e : src_.printers()) byAddress[e.destino].estado = std::move(e);
    std::vector<PrinterView> out;
    for (auto& [address, v] : byAddress) {
        v.nome = sectors[address].empty() ? address : printing::nomeDosSetores(sectors[address]);
        out.push_back(std::move(v));
    }
    for (auto& v : nowhere) out.push_back(std::move(v));
    return out;
}

namespace {
std::int64_t unixSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Second 0 gives "1970-01-01T00:00:00Z". gmtime_r fills the caller's tm, where gmtime would share
// one between threads.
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
    // Comes before databaseProblem(), which waits for a first result that only the probe thread
    // can bring.
    startProbing();
    auto problem = src_.probeDatabase ? databaseProblem() : std::nullopt;
    const std::string queueProblem = src_.printQueueProblem ? src_.printQueueProblem() : std::string();
    const auto printers = this->printers();
    // What the owner should know of: each a line he can act on.
    json::array reasons;
    if (problem) reasons.push_back(json::string("the database does not answer: " + *problem));
    if (!queueProblem.empty()) reasons.push_back(json::string("the print queue's file: " + queueProblem));
    std::size_t waiting = 0;
    std::string where;
    for (const auto& p : printers) {
        if (p.estado.pendentes == 0) continue;
        waiting += p.estado.pendentes;
        where += (where.empty() ? "" : ", ") + p.nome + " (" + std::to_string(p.estado.pendentes) + ")";
    }
    if (waiting > 0)
        reasons.push_back(json::string(std::to_string(waiting) + " ticket(s) waiting to print: " + where));
    // front() holds here because a view with an error was built around one path.
    for (const auto& p : printers)
        if (!p.erro.empty())
            reasons.push_back(json::string("printer '" + p.caminhos.front() + "' of " + p.nome +
                                           " leads nowhere: " + p.erro + "; add it to [printers.map]"));
    json::object body;
    // Any reason makes the status "degraded", but only a silent or failing database changes the
    // HTTP code: three tickets waiting with the database well give 200 and "degraded".
    body["status"] = reasons.empty() ? "ok" : "degraded";
    http::Response r;
    r.status = problem ? 503 : 200;
    r.contentType = "application/json";
    r.headers.emplace_back("Cache-Control", "no-store");
    // The reasons carry printer names and error texts, so without details only the status word
    // goes out. They are still gathered above, because the status depends on them.
    if (!details) {
        r.body = json::serialize(body) + "\n";
        return r;
    }
    if (!reasons.empty()) body["reasons"] = std::move(reasons);
    body["server"] = "up";
    json::object db;
    db["ok"] = !problem;
    if (problem) db["error"] = *problem;
    body["database"] = std::move(db);
    if (!queueProblem.empty()) body["print_queue"] = json::object{{"ok", false}, {"error", queueProblem}};
    body["sessions"] = src_.sessions ? src_.sessions() : 0;
    json::array list;
    for (const auto& v : printers) {
        const auto& p = v.estado;
        json::array paths;
        for (const auto& c : v.caminhos) paths.push_back(json::string(c));
        json::object o{{"printer", v.nome}, {"paths", std::move(paths)}};
        o["mapped"] = v.erro.empty();
        if (!v.erro.empty()) {
            o["error"] = v.erro;
            list.push_back(std::move(o));
            continue;
        }
        o["address"] = p.destino;
        o["queued"] = p.pendentes;
        o["printed"] = p.impressos;
        o["failed"] = p.falhas;
        // Sent whole but never acknowledged by the printer: possibly not on paper.
        o["unconfirmed"] = p.naoConfirmados;
        // Set to null first, so the field is present for a printer that has not printed yet.
        o["last_success"] = nullptr;
        if (p.ultimoSucesso) o["last_success"] = isoUtc(*p.ultimoSucesso);
        list.push_back(std::move(o));
    }
    body["printers"] = std::move(list);
    r.body = json::serialize(body) + "\n";
    return r;
}

// Builds the page as text; a source that is not set leaves out its block, except the session
// count, which then reads 0.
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
        out += "# HELP quorvel_db_attachments_opened_total Attachments made to the database.\n";
        out += "# TYPE quorvel_db_attachments_opened_total counter\n";
        out += "quorvel_db_attachments_opened_total " + std::to_string(src_.database->opened()) + "\n";
        out +=
            "# HELP quorvel_db_unit_retries_total Units of work run again after a conflict with another "
            "transaction.\n";
        out += "# TYPE quorvel_db_unit_retries_total counter\n";
        out += "quorvel_db_unit_retries_total " + std::to_string(src_.database->retries()) + "\n";
    }
    // Unlike healthz(), this does not wait for the first probe, so an early page may show only the
    // printers known from the live ports.
    startProbing();  // the back office's printers come with the probes
    const auto views = printers();
    // Each series names its printer by the sectors that print on it, and on the monitoring
    // listener by its address too.
    std::vector<std::pair<std::string, printing::EstadoPorta>> ports;  // (labels, counters)
    std::size_t unmapped = 0;
    for (const auto& v : views) {
        if (!v.erro.empty()) {
            // A path without an address has no counters, so it is counted here and gets no series.
            ++unmapped;
            continue;
        }
        ports.emplace_back(v.nome, v.estado);
    }
    if (!details) {
        // On the waiters' port the printers are nobody's business: one sum, no names.
        printing::EstadoPorta all;
        for (const auto& [_, p] : ports) {
            all.pendentes += p.pendentes;
            all.impressos += p.impressos;
            all.falhas += p.falhas;
            if (p.ultimoSucesso && (!all.ultimoSucesso || *p.ultimoSucesso > *all.ultimoSucesso))
                all.ultimoSucesso = p.ultimoSucesso;
        }
        // The sum replaces the list, so the loops below serve both cases: two printers with 3 and
        // 2 prints queued become one line for "all" with 5.
        ports.assign(1, {"all", all});
    }
    out += "# HELP quorvel_printers_unmapped Printer paths stored in the back office that lead nowhere.\n";
    out += "# TYPE quorvel_printers_unmapped gauge\n";
    out += "quorvel_printers_unmapped " + std::to_string(unmapped) + "\n";
    // Labels after the printer's name, each with its leading comma. Two addresses may serve the
    // same sectors and so share a name; the address label then keeps their series apart.
    auto extra = [details](const printing::EstadoPorta& p, std::string_view more) {
        std::string e = details ? ",address=\"" + metrics::labelValue(p.destino) + "\"" : std::string();
        return e + std::string(more);
    };
    out += "# HELP quorvel_prints_queued Prints waiting for another try, by printer.\n";
    out += "# TYPE quorvel_prints_queued gauge\n";
    // One loop for each metric, not one for each printer, because the format wants the lines of a
    // metric together under their HELP and TYPE.
    for (const auto& [name, p] : ports)
        perPrinter(out, "quorvel_prints_queued", name, extra(p, ""), std::to_string(p.pendentes));
    out += "# HELP quorvel_prints_total Tries to print since the start, by printer and result.\n";
    out += "# TYPE quorvel_prints_total counter\n";
    for (const auto& [name, p] : ports) {
        perPrinter(out, "quorvel_prints_total", name, extra(p, ",result=\"printed\""),
                   std::to_string(p.impressos));
        perPrinter(out, "quorvel_prints_total", name, extra(p, ",result=\"failed\""),
                   std::to_string(p.falhas));
    }
    out +=
        "# HELP quorvel_printer_last_success_seconds When a print last went through, by printer (Unix "
        "time).\n";
    out += "# TYPE quorvel_printer_last_success_seconds gauge\n";
    // A printer without a success gets no line; a 0 would read as a print in 1970.
    for (const auto& [name, p] : ports)
        if (p.ultimoSucesso)
            perPrinter(out, "quorvel_printer_last_success_seconds", name, extra(p, ""),
                       std::to_string(unixSeconds(*p.ultimoSucesso)));
    http::Response r;
    r.contentType = "text/plain; version=0.0.4; charset=utf-8";
    r.body = std::move(out);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

}  // namespace quorvel
