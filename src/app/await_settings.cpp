/*
 * Keeps the process answering while its settings name no database. awaitSettings runs small HTTP
 * servers on an event loop of its own, where each request gets a 503, and a timer on the same loop
 * watches the settings file. The loop ends when the file names a database, which returns the new
 * settings, or on SIGINT or SIGTERM, which returns nullopt. The servers are stopped and destroyed
 * before it returns.
 */
#include "app/await_settings.h"

#include <boost/asio.hpp>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/format.h"
#include "platform/log.h"
#include "server/http_server.h"

namespace quorvel {
namespace {
namespace net = boost::asio;

// How often the settings file is read again while Quorvel waits for it.
constexpr std::chrono::seconds kReadAgain{1};

constexpr const char* kPagina =
    "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
    "content=\"width=device-width, initial-scale=1\"><title>Quorvel</title></head><body style=\"font-family: "
    "sans-serif; padding: 24px\"><h2>Quorvel</h2><p>O Quorvel ainda não foi configurado: falta indicar o "
    "banco "
    "de dados nas configurações do servidor.</p></body></html>";

// A file that cannot be opened reads as empty, so creating it later with some text counts as a
// change.
std::string contentOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every request: "not configured", and the health page says so in its own words.
http::Handler notConfigured(bool healthz) {
    return [healthz](http::Request req, http::Respond respond) {
        // Cuts the query off: "/healthz?x=1" becomes "/healthz". Without a '?' find gives npos and
        // substr keeps the whole target.
        std::string path = req.target.substr(0, req.target.find('?'));
        http::Response r;
        r.status = 503;
        // Keeps browsers from storing this answer and showing it again once the real pages are
        // there.
        r.headers.emplace_back("Cache-Control", "no-store");
        if (healthz && path == "/healthz") {
            r.contentType = "application/json";
            r.body = R"({"status":"not configured"})";
        } else {
            r.contentType = "text/html; charset=utf-8";
            r.body = kPagina;
        }
        respond(std::move(r));
    };
}

// "ADDRESS:PORT" of monitor.listen.
std::pair<std::string, int> hostPort(const std::string& at) {
    // The last colon splits, so those inside an IPv6 address stay with the host: "[::1]:9100"
    // gives "[::1]" and 9100. A port that does not parse becomes 0.
    auto colon = at.rfind(':');
    return {at.substr(0, colon), static_cast<int>(parseInteger(at.substr(colon + 1)).value_or(0))};
}

}  // namespace

std::optional<Settings> awaitSettings(const std::string& file, const std::map<std::string, std::string>& env,
                                      std::optional<int> port, const Settings& current) {
    const int porta = port.value_or(current.port);
    std::optional<Settings> named;
    {
        // Declared first and so destroyed last, after the servers, signal set and timer that refer
        // to it.
        net::io_context ioc;
        http::TlsFiles tls{current.tlsRoot, current.tlsCert, current.tlsKey};
        std::vector<std::unique_ptr<http::Server>> servers;
        servers.push_back(std::make_unique<http::Server>(ioc, current.listen, porta,
                                                         notConfigured(current.monitor.healthz),
                                                         current.tls ? &tls : nullptr));
        if (!current.monitor.listen.empty() && current.monitor.healthz) {
            auto [host, p] = hostPort(current.monitor.listen);
            servers.push_back(std::make_unique<http::Server>(ioc, host, p, notConfigured(true)));
        }
        const std::string at = std::string(current.tls ? "https://" : "http://") +
                               (current.listen == "0.0.0.0" ? std::string("localhost") : current.listen) +
                               ":" + std::to_string(servers.front()->port());
        log::warn("",
                  "not configured: the settings file " + file +
                      " does not name the database (database.path); Quorvel answers \"not configured\" at " +
                      at + " and starts as soon as the file names it");

        net::signal_set signals(ioc, SIGINT, SIGTERM);
        signals.async_wait([&ioc](const boost::system::error_code& ec, int sig) {
            // An error here means the wait was cancelled, not that a signal came. After a real
            // signal named stays empty.
            if (ec) return;
            log::info("", "signal " + std::to_string(sig) + " received, stopping");
            ioc.stop();
        });
        net::steady_timer timer(ioc);
        std::string seen = contentOf(file);
        // Capturing by reference holds because ioc.run() below returns before these locals go out
        // of scope.
        std::function<void()> readAgain = [&] {
            timer.expires_after(kReadAgain);
            timer.async_wait([&](const boost::system::error_code& ec) {
                if (ec) return;
                std::string now = contentOf(file);
                if (now != seen) {
                    // Remembered before loading, so a faulty file is warned about once per edit
                    // and not every second.
                    seen = std::move(now);
                    try {
                        Settings s = Settings::load(file, env);
                        if (s.databaseNamed) {
                            log::info("", "the settings file " + file + " names the database now: starting");
                            // Returning here skips the call that sets the timer again, which ends
                            // the chain.
                            named = std::move(s);
                            ioc.stop();
                            return;
                        }
                    } catch (const std::exception& e) {
                        log::warn("", std::string(e.what()) + "; still waiting");
                    }
                }
                // Reached when the text is unchanged, still names no database or failed to load:
                // the next read is set up.
                readAgain();
            });
        };
        // Sets the first timer before run(), which then blocks this thread until stop() is called.
        readAgain();
        ioc.run();
        for (auto& s : servers) s->stop();
    }
    return named;
}

}  // namespace quorvel
