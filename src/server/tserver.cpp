/*
 * Takes the web server from its settings to its shutdown. start() builds the event loop, session
 * registry, monitor, pages and listeners in that order, because the later ones hold pointers or
 * references to the earlier, and then starts the threads that run the loop. stop() merely sets a
 * flag under stopMutex_; the real work is in shutdown(), reached from wait() or the destructor and
 * carried out once. handleSignals() uses the loop, so it must come after start().
 */
#include "server/tserver.h"

#include <unistd.h>

#include <boost/asio.hpp>

#include "platform/format.h"
#include "platform/log.h"

namespace quorvel {
namespace fs = std::filesystem;

namespace {
http::Limits connectionLimits(const Settings& s) {
    http::Limits l;
    l.headTimeout = std::chrono::seconds(s.headTimeoutSeconds);
    l.bodyTimeout = std::chrono::seconds(s.bodyTimeoutSeconds);
    l.maxConnections = static_cast<std::size_t>(s.maxConnections);
    l.maxPerAddress = static_cast<std::size_t>(s.maxConnectionsPerAddress);
    return l;
}
}  // namespace

// From construction on, SIGINT and SIGTERM are delivered to the loop instead of ending the
// process.
struct Tserver::Signals {
    boost::asio::signal_set set;
    explicit Signals(boost::asio::io_context& io) : set(io, SIGINT, SIGTERM) {}
};

Tserver::Tserver(Settings settings, ui::Application app)
    : settings_(std::move(settings)), app_(std::move(app)) {}

// A std::thread destroyed while joinable terminates the process, so the loop threads must be
// joined here if wait() has not done it.
Tserver::~Tserver() {
    stop();
    shutdown();
}

fs::path Tserver::findWebRoot(const std::string& setting) {
    if (!setting.empty()) return fs::path(setting);
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> candidates;
    // For /usr/bin/quorvel the folders tried are /usr/bin/web, /usr/web, /usr/share/quorvel and
    // /web, in this order.
    if (!ec) {
        candidates.push_back(exe.parent_path() / "web");
        candidates.push_back(exe.parent_path().parent_path() / "web");
        // Installed: /usr/bin/quorvel with /usr/share/quorvel.
        candidates.push_back(exe.parent_path().parent_path() / "share" / "quorvel");
        candidates.push_back(exe.parent_path().parent_path().parent_path() / "web");
    }
    candidates.push_back(fs::path(QUORVEL_SOURCE_DIR) / "web");
    for (const auto& c : candidates)
        if (fs::exists(c / "client" / "index.html", ec)) return c;
    // None holds client/index.html: the source tree's folder is returned unchecked. It is pushed
    // unconditionally, so back() has an element.
    return candidates.back();
}

void Tserver::start() {
    ioc_ = std::make_unique<boost::asio::io_context>();
    fs::path root = findWebRoot(settings_.webRoot);
    ui::SessionRegistry::Limits limits;
    limits.maxSessions = static_cast<std::size_t>(settings_.maxSessions);
    limits.maxSigninPerAddress = static_cast<std::size_t>(settings_.maxSigninSessionsPerAddress);
    limits.maxSignin = static_cast<std::size_t>(settings_.maxSigninSessions);
    limits.signinIdle = std::chrono::seconds(settings_.signinIdleSeconds);
    limits.requestWait = std::chrono::seconds(settings_.requestWaitSeconds);
    sessions_ = std::make_unique<ui::SessionRegistry>(
        app_, std::chrono::minutes(settings_.sessionTimeoutMinutes), std::chrono::seconds(120), limits);
    if (!monitorSources_.metrics) monitorSources_.metrics = std::make_shared<metrics::Registry>();
    // Holds a plain pointer to the registry, so sessions_ has to exist before this line and
    // outlive the monitor's use of it.
    if (!monitorSources_.sessions) monitorSources_.sessions = [s = sessions_.get()] { return s->count(); };
    monitor_ = std::make_unique<Monitor>(monitorSources_, monitorSettings_.healthz, monitorSettings_.metrics,
                                         std::chrono::seconds(monitorSettings_.databaseTimeoutSeconds));
    web_ = std::make_unique<WebApp>(root, *sessions_, settings_.tls, monitorSources_.metrics);
    if (settings_.kitchenDisplay) web_->addPage("/cozinha", "cozinha.html");
    if (!app_.errorPage)
        app_.errorPage = [page = web_->errorTemplate()](const std::string& m) {
            return WebApp::fillErrorPage(page, m, "/");
        };
    http::TlsFiles tls{settings_.tlsRoot, settings_.tlsCert, settings_.tlsKey};
    // The health and metrics pages on the waiters' port, or on a listener of their own.
    Monitor* onMain = monitorSettings_.listen.empty() ? monitor_.get() : nullptr;
    // The monitor looks first; when it does not take the request, respond is still intact for the
    // web pages, which is why it is not moved into the monitor's call.
    http_ = std::make_unique<http::Server>(
        *ioc_, settings_.listen, settings_.port,
        [web = web_.get(), onMain](http::Request req, http::Respond respond) {
            // A stranger on the waiters' network learns the status, nothing of the printers.
            if (onMain && onMain->handle(req, respond, false)) return;
            web->handle(std::move(req), std::move(respond));
        },
        settings_.tls ? &tls : nullptr, connectionLimits(settings_));
    // With an address set but both pages off, no second listener opens, and onMain is null too, so
    // neither port shows them.
    if (!monitorSettings_.listen.empty() && (monitorSettings_.healthz || monitorSettings_.metrics)) {
        const std::string& at = monitorSettings_.listen;
        auto colon = at.rfind(':');
        monitorHttp_ = std::make_unique<http::Server>(
            *ioc_, at.substr(0, colon), static_cast<int>(parseInteger(at.substr(colon + 1)).value_or(0)),
            [m = monitor_.get()](http::Request req, http::Respond respond) {
                if (!m->handle(req, respond))
                    respond(http::Response{404, "text/plain; charset=utf-8", "not found", {}, {}});
            });
        log::info(
            "", "health and metrics at " + at.substr(0, colon) + ":" + std::to_string(monitorHttp_->port()));
    }
    // hardware_concurrency() may return 0 when the number is unknown; two threads are the minimum.
    unsigned n = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { ioc_->run(); });
    log::info("", "serving " + root.string() + " at " + url());
}

void Tserver::handleSignals() {
    signals_ = std::make_unique<Signals>(*ioc_);
    signals_->set.async_wait([this](const boost::system::error_code& ec, int sig) {
        // shutdown() cancels this wait, which arrives here as an error and not as a signal.
        if (ec) return;
        log::info("", "signal " + std::to_string(sig) + " received, stopping");
        // Runs on a loop thread, so it may not call shutdown(): that joins the loop threads, this
        // one included.
        stop();
    });
}

void Tserver::stop() {
    std::lock_guard lock(stopMutex_);
    stopRequested_ = true;
    stopWake_.notify_all();
}

void Tserver::wait() {
    {
        // The lock must be released before shutdown(): a signal handler blocked in stop() on this
        // mutex would keep its loop thread from being joined.
        std::unique_lock lock(stopMutex_);
        stopWake_.wait(lock, [this] { return stopRequested_; });
    }
    shutdown();
}

void Tserver::shutdown() {
    // start() was not called: there is nothing to end.
    if (!ioc_) return;
    std::call_once(shutdownOnce_, [this] {
        if (http_) http_->stop();
        if (monitorHttp_) monitorHttp_->stop();
        // Sessions end first, so that waiting requests get their last answer.
        if (sessions_) sessions_->shutdown();
        if (monitor_) monitor_->stop();
        if (signals_) {
            boost::system::error_code ec;
            signals_->set.cancel(ec);
        }
        // Give open responses a moment to go out, then stop the loop.
        auto guard = std::make_shared<boost::asio::steady_timer>(*ioc_, std::chrono::milliseconds(300));
        // The handler holds the timer's shared pointer, which keeps the timer alive until it
        // fires. The joins below wait for this stop.
        guard->async_wait([this, guard](const boost::system::error_code&) { ioc_->stop(); });
        for (auto& t : threads_)
            if (t.joinable()) t.join();
        log::info("", "stopped");
    });
}

void Tserver::setMonitor(MonitorSources sources, MonitorSettings settings) {
    monitorSources_ = std::move(sources);
    monitorSettings_ = std::move(settings);
}

int Tserver::monitorPort() const {
    return monitorHttp_ ? monitorHttp_->port() : port();
}

std::size_t Tserver::connections() const {
    return http_ ? http_->connections() : 0;
}

// Once started, the listener is asked instead of the settings.
int Tserver::port() const {
    return http_ ? http_->port() : settings_.port;
}

std::string Tserver::url() const {
    std::string host =
        settings_.listen == "0.0.0.0" || settings_.listen.empty() ? "localhost" : settings_.listen;
    return std::string(settings_.tls ? "https" : "http") + "://" + host + ":" + std::to_string(port());
}

}  // namespace quorvel
