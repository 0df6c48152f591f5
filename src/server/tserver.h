#pragma once
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/registry.h"
#include "server/monitor.h"
#include "server/settings.h"
#include "server/web_app.h"

namespace boost::asio {
class io_context;
}

namespace quorvel {

// The server module: one per process. Holds the settings, listens for browsers, serves the
// static files and runs a session per browser until it is stopped.
class Tserver {
  public:
    Tserver(Settings settings, ui::Application app);
    ~Tserver();

    // The health and metrics pages read these; call before start(). Without it they show the
    // server and its sessions only.
    void setMonitor(MonitorSources sources, MonitorSettings settings);
    // Binds the listening port and starts serving on background threads.
    void start();
    // Blocks until stop() is asked for (or SIGINT/SIGTERM after handleSignals), then shuts down:
    // no new connections, every session ended, open answers sent.
    void wait();
    // Asks the server to stop; wait() or the destructor carry it out.
    void stop();
    void handleSignals();

    int port() const;
    // Connections open now on the waiters' port.
    std::size_t connections() const;
    // The port of the health and metrics pages (their own with monitor.listen, else port()).
    int monitorPort() const;
    const Settings& settings() const { return settings_; }
    ui::SessionRegistry& sessions() { return *sessions_; }
    std::string url() const;

    // The web folder: the setting, else next to the program or the source tree.
    static std::filesystem::path findWebRoot(const std::string& setting);

  private:
    Settings settings_;
    ui::Application app_;
    std::unique_ptr<boost::asio::io_context> ioc_;
    std::unique_ptr<ui::SessionRegistry> sessions_;
    std::unique_ptr<WebApp> web_;
    std::unique_ptr<http::Server> http_;
    MonitorSources monitorSources_;
    MonitorSettings monitorSettings_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<http::Server> monitorHttp_;
    std::vector<std::thread> threads_;
    struct Signals;
    std::unique_ptr<Signals> signals_;
    void shutdown();
    std::mutex stopMutex_;
    std::condition_variable stopWake_;
    bool stopRequested_ = false;
    std::once_flag shutdownOnce_;
};

}  // namespace quorvel
