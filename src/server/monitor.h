#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/pool.h"
#include "platform/metrics.h"
#include "printing/impressoras_cadastradas.h"
#include "printing/print_queue.h"
#include "server/http_server.h"
#include "server/settings.h"

namespace quorvel {

// What the health and metrics pages read: the server's counters, the printers the print queue
// dealt with, the number of live sessions, the database's statements and a probe of it.
struct MonitorSources {
    std::shared_ptr<metrics::Registry> metrics;
    std::function<std::vector<printing::EstadoPorta>()> printers;
    // Why the print queue is not kept as it should be (PrintQueue::degradada); empty when it is.
    std::function<std::string()> printQueueProblem;
    std::shared_ptr<const db::AttachmentPool> database;
    std::function<std::size_t()> sessions;
    // Runs one cheap statement; throws when the database does not answer.
    std::function<void()> probeDatabase;
    // The printer paths the back office stores, with the sectors that print on each (read with
    // every probe; throws when they cannot be read), and the map that says where each leads.
    std::function<std::vector<printing::ImpressoraCadastrada>()> storedPrinters;
    printing::PrinterPorts ports;
};

// A printer as the owner knows it: by the sectors that print on it, with where the map sends it
// (or why it sends it nowhere) and what the print queue did with it.
struct PrinterView {
    std::string nome;                   // the sectors, joined; the address when no stored path leads there
    std::vector<std::string> caminhos;  // the stored paths that lead there
    std::string erro;                   // not empty: the path leads nowhere (not mapped, malformed)
    printing::EstadoPorta estado;       // destino is the local address; counters 0 when never used
};

// GET /healthz: the server is up, the database answers, and per printer (named by the sectors
// that print on it) its last success and the tickets waiting for another try; 200 when the
// database answers, else 503. Status "degraded", with the reasons in "reasons", while the database
// does not answer, the print queue's file is not kept (then "print_queue" says why), a ticket
// waits in the print queue, or a printer path stored in the back office leads nowhere (the server
// still takes orders, so those leave the answer 200). On the waiters' port the page says only
// {"status": "ok"|"degraded"}: what it knows of the printers and the database is for the
// monitoring listener. GET /metrics: the counters in the Prometheus text format, by printer
// (sectors and address); on the waiters' port the printers' series are summed under
// printer="all". Neither shows a setting, a password or a key.
//
// The database is probed by a thread of the monitor's own, from the first health request on and
// then every `probeEvery` (an embedded database's file is not held by a server nobody watches).
// A request reads the last answer; only the very first waits a moment for it, never longer. A
// probe still waiting after `probeTimeout` (a database that holds its connections and answers
// nothing) counts as a database that does not answer, until it comes back: a frozen database
// shows within `probeEvery` + `probeTimeout`, as a lost one does.
class Monitor {
  public:
    Monitor(MonitorSources sources, bool healthz, bool metrics,
            std::chrono::milliseconds probeTimeout = std::chrono::seconds(5),
            std::chrono::milliseconds probeEvery = std::chrono::seconds(5));
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;
    // Answers the request when it is one of the enabled pages; false leaves it to the caller.
    // Without `details`, the health page says its status only.
    bool handle(const http::Request& req, const http::Respond& respond, bool details = true);
    // Stops the probing thread (before the database client goes).
    void stop();

    http::Response healthz(bool details = true);
    // Without `details` the printers are one sum labelled "all", their addresses left out.
    http::Response metrics(bool details = true);

  private:
    // Starts the probing thread once (not after stop()).
    void startProbing();
    void probe();
    // The database's state as the last probe found it.
    std::optional<std::string> databaseProblem() const;
    // Every printer the back office names or the print queue dealt with, by sector; those that
    // lead nowhere last.
    std::vector<PrinterView> printers() const;

    MonitorSources src_;
    bool healthz_, metrics_;
    std::chrono::milliseconds probeTimeout_, probeEvery_;
    mutable std::mutex lastMutex_;
    mutable std::condition_variable probed_;
    bool hasProbed_ = false;
    std::optional<std::chrono::steady_clock::time_point> probing_;  // since when a probe waits
    std::optional<std::string> lastProblem_ = std::string("not probed yet");
    std::vector<printing::ImpressoraCadastrada> lastStored_;  // as the last probe that read them found them
    std::condition_variable_any wake_;
    std::mutex wakeMutex_;
    bool stopped_ = false;  // under wakeMutex_
    std::jthread prober_;   // last: it stops before the rest goes
};

}  // namespace quorvel
