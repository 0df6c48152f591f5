#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ui/registry.h"
#include "server/http_server.h"

namespace quorvel {

// The HTTP face of the application: the page shell, the static folders and the session API.
//   GET  /                      the page that runs the browser client
//   GET  /client/..., /files/..., /assets/...   static files (nothing outside those folders)
//   POST /api/session           a new session: {width, height} -> {sid, ops}
//   POST /api/event             an event of the session named by the X-Quorvel-Session header
class WebApp {
public:
    WebApp(std::filesystem::path webRoot, ui::SessionRegistry& sessions);
    void handle(http::Request req, http::Respond respond);

    // Resolves a URL path under one of the static folders; empty when it is not allowed there.
    static std::filesystem::path resolveStatic(const std::filesystem::path& root, const std::string& urlPath);
    static std::string mimeType(const std::filesystem::path& file);
    // The error page for an error outside a session, with message and application address.
    std::string errorPage(const std::string& message, const std::string& url) const;

private:
    void createSession(const http::Request& req, http::Respond respond);
    void postEvent(const http::Request& req, http::Respond respond);

    std::filesystem::path root_;
    ui::SessionRegistry& sessions_;
    std::string errorTemplate_;
};

}  // namespace quorvel
