#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/pool.h"
#include "platform/metrics.h"
#include "printing/print_queue.h"
#include "server/http_server.h"

namespace quorvel {

// [monitor]: the health and metrics pages.
struct MonitorSettings {
    bool healthz = true;  // GET /healthz
    bool metrics = true;  // GET /metrics (Prometheus text format)
    // "ADDRESS:PORT" of a plain HTTP listener of their own; empty: the waiters' port.
    std::string listen;
};

// Reads [monitor] from the settings file and QUORVEL_MONITOR_* (defined with the other settings).
MonitorSettings loadMonitorSettings(const std::string& file, const std::map<std::string, std::string>& env);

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
};

struct AppContext;
// The sources of a running application: a registry of its own, its print queue, and a probe of
// the default database through its shared attachments.
MonitorSources monitorSources(std::shared_ptr<const AppContext> context);

// GET /healthz: the server is up, the database answers, and per printer its last success and
// the tickets waiting for another try; 200 when the database answers, else 503. Status "degraded"
// when the database does not answer or the print queue's file is not kept (then "print_queue"
// says why; the server still takes orders, so that alone leaves the answer 200). GET /metrics:
// the counters in the Prometheus text format. Neither shows a setting, a password or a key.
class Monitor {
  public:
    Monitor(MonitorSources sources, bool healthz, bool metrics);
    // Answers the request when it is one of the enabled pages; false leaves it to the caller.
    bool handle(const http::Request& req, const http::Respond& respond);

    http::Response healthz();
    http::Response metrics();

  private:
    // The database's state, probed at most once at a time: a slow database holds one request,
    // the others get the last answer.
    std::optional<std::string> databaseProblem();
    // The printers the print queue has dealt with (where the map sends them).
    std::vector<printing::EstadoPorta> printers() const;

    MonitorSources src_;
    bool healthz_, metrics_;
    std::mutex probing_;
    std::mutex lastMutex_;
    std::optional<std::string> lastProblem_ = std::string("not probed yet");
};

}  // namespace quorvel
