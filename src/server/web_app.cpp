/*
 * Answers the browsers' requests: a small JSON interface under /api for sessions, and the static
 * files of the client. handle() chooses the route and adds the security header to whatever answer
 * comes out, also to those a session gives later through a callback. A page first calls
 * createSession(), which hands it a session id and, if needed, a browser cookie; postEvent() and
 * poll() then find the session through ownedSession(), which wants both. Static files pass through
 * the entity tag and cache rules, and their gzip forms are kept in cache_ under cacheMutex_.
 */
#include "server/web_app.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/format.h"
#include "platform/html.h"
#include "platform/json.h"
#include "platform/log.h"
#include "server/gzip.h"

namespace quorvel {
namespace fs = std::filesystem;

namespace {

// Both overloads below end here. An answer describes the state of one session at one moment, so no
// cache may keep it.
http::Response jsonResponse(int status, std::string body, bool gzipOk = false) {
    http::Response r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(body);
    r.headers.emplace_back("Cache-Control", "no-store");
    // A first screen full of buttons shrinks to a tenth; small answers are not worth it.
    if (gzipOk && r.body.size() > 1024) {
        r.body = http::gzip(r.body);
        // The header must go with the packed body, or the browser would read the gzip bytes as
        // JSON.
        r.headers.emplace_back("Content-Encoding", "gzip");
    }
    return r;
}

http::Response jsonResponse(int status, const json::value& v, bool gzipOk = false) {
    return jsonResponse(status, json::serialize(v), gzipOk);
}

http::Response jsonResponse(const ui::Reply& r, bool gzipOk) {
    return jsonResponse(r.status, ui::serialize(r), gzipOk);
}

// Compares beginnings, so that a "; charset=utf-8" after the type does not matter. handle() offers
// gzip for these types; images such as PNG and JPEG are compressed already.
bool isText(const std::string& mime) {
    return mime.rfind("text/", 0) == 0 || mime.rfind("application/javascript", 0) == 0 ||
           mime.rfind("application/json", 0) == 0 || mime.rfind("image/svg", 0) == 0;
}

// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One bad escape spoils the whole text: ok turns false and the result is empty. "%2e" gives 2 * 16
// + 14 = 46, a dot. Decoding is done once, so "%252e" becomes "%2e" and stays so; a plus sign is
// left as it is.
std::string percentDecode(std::string_view s, bool& ok) {
    std::string out;
    ok = true;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%') {
            // Both digits must lie inside the text: "%4" has i + 2 equal to the size and is
            // refused.
            if (i + 2 >= s.size() || hexValue(s[i + 1]) < 0 || hexValue(s[i + 2]) < 0) {
                ok = false;
                return {};
            }
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "a=1; b=x%20y" gives a = "1" and b = "x y". A piece without "=" or with a bad escape is dropped
// alone, the others stay; of two cookies with the same name the later wins.
std::map<std::string, std::string> parseCookies(const std::string& header) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        std::string item =
            trim(header.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Split at the first "=", so the value may contain more of them.
        if (auto eq = item.find('='); eq != std::string::npos) {
            bool ok1, ok2;
            std::string name = percentDecode(item.substr(0, eq), ok1);
            std::string value = percentDecode(item.substr(eq + 1), ok2);
            // Cleaned after decoding, since escapes can produce bytes that are not valid UTF-8.
            if (ok1 && ok2) out[name] = sanitizeUtf8(value);
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

int intField(const json::object& o, std::string_view key, int dflt, int lo, int hi) {
    auto it = o.find(key);
    if (it == o.end() || !it->value().is_int64()) return dflt;
    // Clamped in 64 bits before the cast, so a huge number cannot wrap: with the limits 100 and
    // 10000, 5000000000 gives 10000 and 20 gives 100. Missing values and non-integers such as 3.5
    // took the default above.
    return static_cast<int>(std::clamp<std::int64_t>(it->value().as_int64(), lo, hi));
}

// Missing, not a string and empty look the same to the caller. Longer text is cut at 200 bytes.
std::string stringField(const json::object& o, std::string_view key) {
    auto it = o.find(key);
    if (it == o.end() || !it->value().is_string()) return {};
    return std::string(it->value().as_string().subview().substr(0, 200));
}

// The cookie that names the browser a session belongs to: made with the first session of a
// browser, carried by every request after it. Script cannot read it, other sites cannot send it.
constexpr const char* kBrowserCookie = "quorvel_navegador";

// The browser's key in its cookies; empty when it has none (or not one of ours).
std::string browserKey(const std::map<std::string, std::string>& cookies) {
    auto it = cookies.find(kBrowserCookie);
    // A key must be 32 lowercase hex digits. Anything else counts as no key, so createSession()
    // makes a new one and ownedSession() is asked with an empty one.
    if (it == cookies.end() || it->second.size() != 32) return {};
    for (char c : it->second)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    return it->second;
}

void addCookies(http::Response& res, const std::vector<std::string>& cookies, bool secure) {
    // Secure is added just when the server speaks TLS: over plain HTTP a browser would not send
    // such a cookie back.
    for (auto& c : cookies) res.headers.emplace_back("Set-Cookie", secure ? c + "; Secure" : c);
}

// The session may answer long after the request's handler has returned, so the callback owns
// respond and copies of the two flags and does not refer to the request.
ui::ReplyFn replyTo(http::Respond respond, bool gzipOk, bool secureCookies) {
    return [respond = std::move(respond), gzipOk, secureCookies](ui::Reply r) {
        http::Response res = jsonResponse(r, gzipOk);
        addCookies(res, r.setCookies, secureCookies);
        respond(std::move(res));
    };
}

}  // namespace

// The error template is read once here; a change to error.html shows after a restart.
WebApp::WebApp(fs::path webRoot, ui::SessionRegistry& sessions, bool secureCookies,
               std::shared_ptr<metrics::Registry> metrics)
    : root_(std::move(webRoot)),
      sessions_(sessions),
      metrics_(std::move(metrics)),
      secureCookies_(secureCookies) {
    errorTemplate_ = readFile(root_ / "templates" / "error.html");
}

// Returns the file for the part of the address after the folder's prefix, or an empty path when it
// is refused or does not exist; handle() turns both into 404.
fs::path WebApp::resolveStatic(const fs::path& root, const std::string& urlPath) {
    bool ok;
    // Decoded before the checks, so that "%2e%2e/x" is refused just like "../x".
    std::string decoded = percentDecode(urlPath, ok);
    if (!ok || decoded.empty() || decoded.find('\0') != std::string::npos ||
        decoded.find('\\') != std::string::npos)
        return {};
    fs::path rel(decoded);
    // "/files//etc/hosts" leaves "/etc/hosts" here, and joining an absolute path to base would
    // replace base altogether.
    if (rel.is_absolute()) return {};
    for (const auto& part : rel)
        if (part == ".." || part == ".") return {};
    std::error_code ec;
    fs::path base = fs::weakly_canonical(root, ec);
    if (ec) return {};
    // Resolves symbolic links, so the comparison below sees where the file really lies.
    fs::path full = fs::weakly_canonical(base / rel, ec);
    if (ec) return {};
    // Symbolic links must not lead out of the folder either.
    auto [b, f] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    // The paths are compared part by part: with the base /srv/files, /srv/files2/a differs in the
    // last part, though as text it begins the same.
    if (b != base.end()) return {};
    // Folders are refused too, so there are no directory listings.
    if (!fs::is_regular_file(full, ec)) return {};
    return full;
}

// The type also decides, through isText(), whether handle() offers the file compressed. An unknown
// extension is sent as plain bytes.
std::string WebApp::mimeType(const fs::path& file) {
    std::string ext = lower(file.extension().string());
    if (ext == ".html" || ext == ".htm") return "text/html; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".js") return "application/javascript; charset=utf-8";
    if (ext == ".json" || ext == ".map") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".ico") return "image/x-icon";
    if (ext == ".woff" || ext == ".woff2" || ext == ".ttf") return "application/font";
    if (ext == ".eot") return "application/vnd.ms-fontobject";
    if (ext == ".otf") return "font/otf";
    return "application/octet-stream";
}

std::string WebApp::errorPage(const std::string& message, const std::string& url) const {
    return fillErrorPage(errorTemplate_, message, url);
}

// page is a copy, so the caller's template keeps its placeholders.
std::string WebApp::fillErrorPage(std::string page, const std::string& message, const std::string& url) {
    auto put = [&](const std::string& placeholder, const std::string& value) {
        // The search goes on behind the inserted value; otherwise a value containing its own
        // placeholder would be replaced without end.
        for (std::size_t p = 0; (p = page.find(placeholder, p)) != std::string::npos; p += value.size())
            page.replace(p, placeholder.size(), value);
    };
    // Both values land in HTML and are escaped, so that "<" in a message shows as text.
    put("[###message###]", html::escape(message));
    put("[###url###]", html::escape(url));
    return page;
}

void WebApp::handle(http::Request req, http::Respond respond) {
    // Wrapped before any route is chosen, so errors, files and late session answers alike carry
    // the policy.
    respond = [inner = std::move(respond)](http::Response r) {
        r.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
        inner(std::move(r));
    };
    // The query plays no part in choosing the route: "/?x=1" is "/". Without "?" the whole target
    // is taken.
    std::string path = req.target.substr(0, req.target.find('?'));
    if (req.method == "POST" && path == "/api/session") return createSession(req, std::move(respond));
    if (req.method == "POST" && path == "/api/event") return postEvent(req, std::move(respond));
    if (req.method == "POST" && path == "/api/poll") return poll(req, std::move(respond));
    if (req.method != "GET" && req.method != "HEAD")
        return respond(http::Response{405, "text/plain; charset=utf-8", "method not allowed", {}, {}});

    fs::path file;
    bool shell = false;
    if (path == "/" || path == "/index.html") {
        // A fixed name, not one from the address, so it does not need resolveStatic().
        file = root_ / "client" / "index.html";
        shell = true;
    } else if (auto page = pages_.find(path); page != pages_.end()) {
        file = root_ / "client" / page->second;
        shell = true;
    } else {
        for (const char* folder : {"client", "files", "assets"}) {
            std::string prefix = std::string("/") + folder + "/";
            if (path.rfind(prefix, 0) == 0) {
                // Resolved against the one folder and not root_, so that other folders of the web
                // root, such as templates, cannot be reached from here.
                file = resolveStatic(root_ / folder, path.substr(prefix.size()));
                break;
            }
        }
    }
    if (file.empty()) return respond(http::Response{404, "text/plain; charset=utf-8", "not found", {}, {}});
    http::Response r;
    r.contentType = mimeType(file);
    r.headers.emplace_back("Cache-Control", cachePolicy(path, shell));
    const bool text = isText(r.contentType);
    // Tells caches to keep the packed and the plain form apart. Added before the 304 below, which
    // carries it too.
    if (text) r.headers.emplace_back("Vary", "Accept-Encoding");
    const std::string tag = entityTag(file);
    if (!tag.empty()) {
        r.headers.emplace_back("ETag", tag);
        // The browser's copy is current: 304 goes out with the headers and without a body, before
        // the file is read or compressed.
        if (matchesEntityTag(req.header("if-none-match"), tag)) {
            r.status = 304;
            return respond(std::move(r));
        }
    }
    std::shared_ptr<const std::string> packed;
    // Null when the file is too large or cannot be examined; the plain file is sent then.
    if (text && http::acceptsGzip(req.header("accept-encoding"))) packed = compressedFile(file);
    if (packed) {
        // Copied, because the cached text is shared with other requests.
        r.body = *packed;
        r.headers.emplace_back("Content-Encoding", "gzip");
    } else {
        r.file = file.string();
    }
    respond(std::move(r));
}

// The order matters: "style.1a2b3c4d.css" has a hash in its name and may be kept for 31536000
// seconds, 365 days, though it ends in .css. "/files/logo.png" matches neither rule and is kept
// for a day.
std::string WebApp::cachePolicy(const std::string& urlPath, bool shell) {
    // "fa-solid-900.e1af5b5bc6a0.woff2": a new content gets a new name, so a copy never goes stale.
    static const std::regex hashed(R"(\.[0-9a-f]{8,64}\.[a-z0-9]+$)");
    if (std::regex_search(urlPath, hashed)) return "public, max-age=31536000, immutable";
    // The page, the client and the style sheets (which name the fonts) change with an upgrade:
    // asked again at every load, answered "not modified" in a few hundred bytes.
    if (shell || urlPath.rfind("/client/", 0) == 0 || lower(urlPath).ends_with(".css")) return "no-cache";
    return "public, max-age=86400";
}

// Made of size and modification time, so the content need not be read. If either cannot be had the
// tag is empty, and handle() sends no ETag and does not answer 304.
std::string WebApp::entityTag(const fs::path& file) {
    std::error_code ec1, ec2;
    auto size = fs::file_size(file, ec1);
    auto mtime = fs::last_write_time(file, ec2);
    if (ec1 || ec2) return {};
    // Weak: the gzip form and the file itself are the same content.
    return "W/\"" + std::to_string(size) + "-" + std::to_string(mtime.time_since_epoch().count()) + "\"";
}

// The header may list several tags: for "a", W/"b" the pieces are compared one after the other,
// and the second matches the tag W/"b". Splitting at commas suits the tags of entityTag(), which
// hold digits and hyphens between their quotes.
bool WebApp::matchesEntityTag(std::string_view ifNoneMatch, std::string_view tag) {
    if (trim(std::string(ifNoneMatch)) == "*") return true;
    // The comparison is weak: W/"x" matches "x" and W/"x".
    auto bare = [](std::string_view t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        if (t.starts_with("W/")) t.remove_prefix(2);
        return t;
    };
    const std::string_view want = bare(tag);
    // For the last piece comma is the size, so start becomes size + 1 and the loop ends. An empty
    // header gives one empty piece, which does not match a real tag.
    for (std::size_t start = 0; start <= ifNoneMatch.size();) {
        std::size_t comma = ifNoneMatch.find(',', start);
        if (comma == std::string_view::npos) comma = ifNoneMatch.size();
        if (bare(ifNoneMatch.substr(start, comma - start)) == want) return true;
        start = comma + 1;
    }
    return false;
}

std::shared_ptr<const std::string> WebApp::compressedFile(const fs::path& file) {
    std::error_code ec;
    // Taken before the content is read: if the file changes in between, the entry keeps the older
    // time and the next request compresses it again.
    auto mtime = fs::last_write_time(file, ec);
    auto size = fs::file_size(file, ec);
    if (ec || size > 4 * 1024 * 1024) return nullptr;
    // Held while compressing, so requests arriving together for a new file do the work once; the
    // others wait for it.
    std::lock_guard lock(cacheMutex_);
    auto& entry = cache_[file.string()];
    if (!entry.data || entry.mtime != mtime) {
        // A new object replaces the old one; a request still holding the old text keeps it through
        // its shared pointer.
        entry.data = std::make_shared<const std::string>(http::gzip(readFile(file)));
        entry.mtime = mtime;
    }
    return entry.data;
}

// Tries to return the page to the session it names, and otherwise creates a new one. The answer
// comes from the session's first reply, or is a 503 when there is no room or the session cannot
// start.
void WebApp::createSession(const http::Request& req, http::Respond respond) {
    json::error_code ec;
    // An empty body counts as an empty object, which gives the default screen of 360 x 640.
    json::value body = json::parse(req.body.empty() ? std::string("{}") : req.body, ec);
    if (ec || !body.is_object())
        return respond(jsonResponse(400, json::object{{"error", "malformed request"}}));
    const auto& o = body.as_object();
    int w = intField(o, "width", 360, 100, 10000), h = intField(o, "height", 640, 100, 10000);
    auto cookies = parseCookies(req.header("cookie"));
    std::string browser = browserKey(cookies);
    const bool newBrowser = browser.empty();
    if (newBrowser) browser = ui::newSessionId();
    const std::string previous = stringField(o, "sid");
    // A browser that came without a key cannot own an earlier session, so it is not tried. respond
    // goes by reference and remains usable for the new session when this returns false.
    if (!previous.empty() && !newBrowser && reattachSession(previous, browser, w, h, req, respond)) return;
    // Asked after the return has failed; the first reply then tells the page that inactivity ended
    // its old session.
    const bool timedOut = !previous.empty() && sessions_.takeTimedOut(previous);
    auto session = sessions_.create(w, h, req.remote, browser);
    if (!session) return respond(busyResponse());
    session->setEntry(stringField(o, "page"));
    log::info(session->id(), "session created for a screen of " + std::to_string(w) + "x" +
                                 std::to_string(h) + " from " + req.remote);
    std::string sid = session->id();
    bool gzipOk = http::acceptsGzip(req.header("accept-encoding"));
    // Shared, since either the callback or the failure branch below has to answer.
    auto shared = std::make_shared<http::Respond>(std::move(respond));
    std::string browserCookie;
    if (newBrowser)
        browserCookie = std::string(kBrowserCookie) + "=" + browser +
                        "; Path=/; Max-Age=31536000; SameSite=Strict; HttpOnly";
    bool started = session->start(
        [shared, sid, gzipOk, timedOut, browserCookie, secure = secureCookies_](ui::Reply r) {
            // From here the page learns the id it must send with its events and polls.
            r.body["sid"] = sid;
            if (timedOut) r.body["ended"] = "inactivity";
            // Joins the session's own cookies before addCookies(), so it gets Secure like them.
            if (!browserCookie.empty()) r.setCookies.push_back(browserCookie);
            http::Response res = jsonResponse(r, gzipOk);
            addCookies(res, r.setCookies, secure);
            (*shared)(std::move(res));
        },
        std::move(cookies), sessions_.threads());
    if (!started) {
        // The registry already holds the session; one that did not start must be taken out again.
        sessions_.discard(sid);
        (*shared)(busyResponse());
    }
}

http::Response WebApp::busyResponse() {
    // A page for whoever looks; the client shows "Reconectando ..." and tries again later.
    http::Response r{
        503,
        "text/html; charset=utf-8",
        "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>Quorvel</title>"
        "</head><body><p style=\"text-align:center;font-family:Arial,sans-serif\">O servidor está "
        "ocupado. Tente novamente em alguns instantes.</p></body></html>",
        {},
        {{"Retry-After", "10"}, {"Cache-Control", "no-store"}}};
    return r;
}

bool WebApp::reattachSession(const std::string& sid, const std::string& browser, int w, int h,
                             const http::Request& req, http::Respond& respond) {
    // Checked before rekey(), so that a request without the right browser key cannot change the
    // session's id.
    if (!ownedSession(sid, browser, req)) return false;
    std::string newSid;
    // The session goes on under newSid, which the reply below gives to the page.
    auto session = sessions_.rekey(sid, newSid);
    if (!session) return false;
    bool gzipOk = http::acceptsGzip(req.header("accept-encoding"));
    // respond is copied, not moved: on false the caller still answers with it.
    auto reply = [respond, newSid, gzipOk, secure = secureCookies_](ui::Reply r) {
        r.body["sid"] = newSid;
        http::Response res = jsonResponse(r, gzipOk);
        addCookies(res, r.setCookies, secure);
        respond(std::move(res));
    };
    // Ended between the look-up and now: the page gets a new session like any unknown id.
    return session->reattach(std::move(reply), parseCookies(req.header("cookie")), w, h);
}

// Null both for an unknown id and for one of another browser, so the callers answer the two alike.
// seenFrom() is reached by the owner's requests alone.
std::shared_ptr<ui::Session> WebApp::ownedSession(const std::string& sid, const std::string& browser,
                                                  const http::Request& req) {
    auto session = sessions_.find(sid);
    if (!session) return nullptr;
    if (!session->belongsTo(browser)) {
        // Someone holds the id without the browser that made it: for him the session does not
        // exist (he is told it ended, as for any unknown id).
        log::warn(session->id(),
                  "a request from " + req.remote + " named this session without its browser's key; refused");
        return nullptr;
    }
    session->seenFrom(req.remote);
    return session;
}

// The session is looked up before the body is parsed: without one the answer is 410, whatever the
// body holds. The event's own answer comes later, through reply.
void WebApp::postEvent(const http::Request& req, http::Respond respond) {
    auto cookies = parseCookies(req.header("cookie"));
    auto session = ownedSession(req.header("x-quorvel-session"), browserKey(cookies), req);
    if (!session) return respond(jsonResponse(410, json::object{{"error", "session ended"}}));
    json::error_code ec;
    json::value body = json::parse(req.body, ec);
    if (ec || !body.is_object()) {
        log::warn(session->id(), "malformed event refused");
        return respond(jsonResponse(400, json::object{{"error", "malformed event"}}));
    }
    const auto& o = body.as_object();
    ui::Event ev;
    if (auto it = o.find("seq"); it != o.end() && it->value().is_int64()) ev.seq = it->value().as_int64();
    ev.form = stringField(o, "form");
    ev.control = stringField(o, "control");
    ev.name = stringField(o, "event");
    // params and values are taken if they are objects and otherwise left as ui::Event has them;
    // the name alone is required.
    if (auto it = o.find("params"); it != o.end() && it->value().is_object())
        ev.params = it->value().as_object();
    if (auto it = o.find("values"); it != o.end() && it->value().is_object())
        ev.values = it->value().as_object();
    if (ev.name.empty()) return respond(jsonResponse(400, json::object{{"error", "event without a name"}}));
    auto reply = replyTo(respond, http::acceptsGzip(req.header("accept-encoding")), secureCookies_);
    // The clock starts here and is read when the session replies, so time spent waiting for the
    // session counts too.
    if (metrics_)
        reply = [reply = std::move(reply), m = metrics_, kind = ev.name,
                 start = std::chrono::steady_clock::now()](ui::Reply r) {
            m->event(kind, std::chrono::steady_clock::now() - start);
            reply(std::move(r));
        };
    if (!session->post(std::move(ev), std::move(reply), std::move(cookies))) {
        // A refused post has two meanings: the session has ended (410), or it lives and has too
        // many events waiting (429).
        if (session->finished()) return respond(jsonResponse(410, json::object{{"error", "session ended"}}));
        return respond(jsonResponse(429, json::object{{"error", "too many events"}}));
    }
}

void WebApp::poll(const http::Request& req, http::Respond respond) {
    // The same gate as an event: a live session's own id, nothing else to name.
    auto session =
        ownedSession(req.header("x-quorvel-session"), browserKey(parseCookies(req.header("cookie"))), req);
    // The number of the last answer the page applied; a body that does not say counts as none.
    std::uint64_t have = 0;
    json::error_code ec;
    // Unlike in postEvent(), a malformed body is no error: have stays 0. A negative number becomes
    // 0 as well, since -1 cast to unsigned would be a huge one.
    json::value body = json::parse(req.body.empty() ? std::string("{}") : req.body, ec);
    if (!ec && body.is_object())
        if (auto it = body.as_object().find("have"); it != body.as_object().end() && it->value().is_int64())
            have = static_cast<std::uint64_t>(std::max<std::int64_t>(0, it->value().as_int64()));
    // Compressed like an event's answer: it carries the difference now.
    const bool gzipOk = http::acceptsGzip(req.header("accept-encoding"));
    // replyTo() gets a copy of respond, so the 410 can still be sent when the session is missing
    // or refuses the poll.
    if (!session || !session->poll(replyTo(respond, gzipOk, secureCookies_), have))
        return respond(jsonResponse(410, json::object{{"error", "session ended"}}));
}

}  // namespace quorvel
