#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/metrics.h"
#include "platform/ui/registry.h"
#include "server/http_server.h"

namespace quorvel {

// The HTTP face of the application: the page shell, the static folders and the session API.
//   GET  /                      the page that runs the browser client (and the pages of addPage)
//   GET  /client/..., /files/..., /assets/...   static files (nothing outside those folders),
//                               text compressed, each with its validator (ETag: a copy the browser
//                               holds is answered 304)
// Every session belongs to the browser that made it (an HttpOnly cookie with the browser's key):
// a request naming it without that key is answered as for a session that ended.
//   POST /api/session           a new session: {width, height} -> {sid, ops}; with the tab's
//                               {sid} of before, that session under a new sid with all its
//                               screens, or a new one with {ended: "inactivity"} when it timed out
//   POST /api/event             an event of the session named by the X-Quorvel-Session header
//   POST /api/poll              the push channel of that session: held until its screens change
// Every answer carries kContentSecurityPolicy.
class WebApp {
  public:
    // Pages run scripts only from the server's own files: no inline script, no handler in an
    // attribute, no eval (the client and the frames' pages are written so; srcdoc frames inherit
    // this). Styles may be inline (screens and pages set style attributes). Nothing loads from
    // another site.
    static constexpr std::string_view kContentSecurityPolicy =
        "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
        "font-src 'self' data:; object-src 'none'; base-uri 'self'; form-action 'self'";

    // `secureCookies`: the server speaks TLS, so its cookies are never sent over plain HTTP.
    // `metrics` (may be null) gets every event's kind and the time until its answer went out.
    WebApp(std::filesystem::path webRoot, ui::SessionRegistry& sessions, bool secureCookies = false,
           std::shared_ptr<metrics::Registry> metrics = nullptr);
    void handle(http::Request req, http::Respond respond);
    // Serves the client's page `file` (under client/) at `path` too: another door into the same
    // client, whose sessions learn which page opened them (Session::entry).
    void addPage(std::string path, std::string file) { pages_[std::move(path)] = std::move(file); }

    // Resolves a URL path under one of the static folders; empty when it is not allowed there.
    static std::filesystem::path resolveStatic(const std::filesystem::path& root, const std::string& urlPath);
    static std::string mimeType(const std::filesystem::path& file);
    // How long a browser may keep a static file without asking again.
    static std::string cachePolicy(const std::string& urlPath, bool shell);
    // The validator of a file's current content (size and time of change); empty when unreadable.
    static std::string entityTag(const std::filesystem::path& file);
    // Whether an If-None-Match header names `tag` (weak comparison), or is "*".
    static bool matchesEntityTag(std::string_view ifNoneMatch, std::string_view tag);
    // The error page for an error outside a session, with message and application address.
    std::string errorPage(const std::string& message, const std::string& url) const;
    static std::string fillErrorPage(std::string page, const std::string& message, const std::string& url);
    const std::string& errorTemplate() const { return errorTemplate_; }

  private:
    // A static text file in its gzip form, compressed once and kept while the file is unchanged.
    std::shared_ptr<const std::string> compressedFile(const std::filesystem::path& file);
    void createSession(const http::Request& req, http::Respond respond);
    // 503: too many sessions, or none could start.
    static http::Response busyResponse();
    // Gives a reloaded page its live session back; false (and `respond` untouched) when there is
    // none under `sid` that belongs to `browser`.
    bool reattachSession(const std::string& sid, const std::string& browser, int width, int height,
                         const http::Request& req, http::Respond& respond);
    // The live session `sid` when it belongs to the browser whose key is `browser`; null (and a
    // log line when someone else named it) otherwise.
    std::shared_ptr<ui::Session> ownedSession(const std::string& sid, const std::string& browser,
                                              const http::Request& req);
    void postEvent(const http::Request& req, http::Respond respond);
    void poll(const http::Request& req, http::Respond respond);

    std::filesystem::path root_;
    std::map<std::string, std::string> pages_;
    ui::SessionRegistry& sessions_;
    std::shared_ptr<metrics::Registry> metrics_;
    std::string errorTemplate_;
    bool secureCookies_;
    struct Compressed {
        std::filesystem::file_time_type mtime;
        std::shared_ptr<const std::string> data;
    };
    std::mutex cacheMutex_;
    std::map<std::string, Compressed> cache_;
};

}  // namespace quorvel
