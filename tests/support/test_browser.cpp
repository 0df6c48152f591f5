/*
 * Plays the page's part of the UI protocol over HTTP and keeps a model of the screen that tests
 * can query. An action goes through event(), postEvent() and request() to exchange(); the JSON
 * answer comes back through apply(), which puts numbered answers in order, to applyOp(), which
 * changes forms_, stack_, dialogs_ and the rest. open() or reload() must come first, since they
 * obtain the sid_ that events carry. listen() waits for an answer on another thread without
 * touching the model; its result is then handed to follow().
 */
#include "test_browser.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <mutex>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "platform/ui/protocol.h"
#include "server/gzip.h"

namespace quorvel::test {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace wire = ui::wire;

TestBrowser::TestBrowser(int port, int width, int height) : port_(port), width_(width), height_(height) {}

namespace {
// With `from` set, the socket is bound to that address before connecting, on a port the system
// picks (0), so the server sees the connection come from there. Binding has to precede the
// connect, which would otherwise choose the address itself.
void connect(beast::tcp_stream& stream, const std::string& from, int port) {
    if (!from.empty()) {
        stream.socket().open(net::ip::tcp::v4());
        stream.socket().bind(net::ip::tcp::endpoint(net::ip::make_address(from), 0));
    }
    stream.connect(
        net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
}
}  // namespace

// Connections kept open between requests. A stream belongs either to `idle` or to the exchange()
// that took it, so two requests cannot mix on one socket. The lock is needed because listen() runs
// its exchange on another thread.
struct TestBrowser::Connections {
    net::io_context ioc;  // only for its executor: every operation here is synchronous
    std::mutex lock;
    // Declared after `ioc`, so the streams are destroyed before the context they run on.
    std::vector<std::unique_ptr<beast::tcp_stream>> idle;

    // Hands out the connection given back last, or null when none is idle; the caller then opens
    // one.
    std::unique_ptr<beast::tcp_stream> take() {
        std::lock_guard g(lock);
        if (idle.empty()) return nullptr;
        auto s = std::move(idle.back());
        idle.pop_back();
        return s;
    }
    void give(std::unique_ptr<beast::tcp_stream> s) {
        std::lock_guard g(lock);
        idle.push_back(std::move(s));
    }
};

namespace {
// One request and its answer: on a kept connection when `kept` has one, else on a new one.
http::response<http::string_body> exchange(const std::shared_ptr<TestBrowser::Connections>& kept,
                                           const std::string& from, int port,
                                           const http::request<http::string_body>& req) {
    // Serves the stream when there is no pool. It stands outside the loop so that it outlives each
    // stream made on it.
    net::io_context local;
    // Two rounds at most: only the first may take a kept connection, and only a failure on a kept
    // one goes round again. The second round opens a new connection, so its failure is thrown to
    // the caller.
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<beast::tcp_stream> stream = kept && attempt == 0 ? kept->take() : nullptr;
        const bool reused = stream != nullptr;
        if (!stream) {
            stream = std::make_unique<beast::tcp_stream>(kept ? kept->ioc : local);
            connect(*stream, from, port);
        }
        http::response<http::string_body> res;
        try {
            http::write(*stream, req);
            beast::flat_buffer buffer;
            http::response_parser<http::string_body> parser;
            // Replaces the parser's default limit; a body over 64 MiB makes the read fail.
            parser.body_limit(64 * 1024 * 1024);
            http::read(*stream, buffer, parser);
            res = parser.release();
        } catch (const boost::system::system_error&) {
            // The server let an idle connection go (its time-out): the request again on a new
            // one, as a browser does; a repeated event is safe by its `seq`.
            if (reused) continue;
            throw;
        }
        // Given back only after the whole answer is read and if the server agrees to keep the
        // connection open; otherwise the next request would meet leftover bytes or a closed
        // socket.
        if (kept && res.keep_alive()) {
            kept->give(std::move(stream));
        } else {
            // An error here is dropped: the answer is already complete, and the server may have
            // closed first.
            beast::error_code ec;
            stream->socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
        }
        return res;
    }
}
}  // namespace

// Idle connections are bound to the former address, so a pool in use is replaced by an empty one.
// A listen() under way holds its own pointer to the old pool and can finish on it.
void TestBrowser::connectFrom(std::string address) {
    from_ = std::move(address);
    if (connections_) connections_ = std::make_shared<Connections>();
}

// Switching it on again also starts with an empty pool; switching it off makes each later request
// open its own connection.
void TestBrowser::keepAlive(bool on) {
    connections_ = on ? std::make_shared<Connections>() : nullptr;
}

// An empty `sid` leaves the session header out, as the request that creates a session needs.
int TestBrowser::post(const std::string& target, const std::string& body, const std::string& sid) {
    std::map<std::string, std::string> headers{{"Content-Type", "application/json"}};
    if (!sid.empty()) headers["X-Quorvel-Session"] = sid;
    return request("POST", target, body, headers);
}

int TestBrowser::get(const std::string& target, const std::map<std::string, std::string>& headers) {
    return request("GET", target, "", headers);
}

// request() stores names in lower case, so ask for them that way, as in "content-encoding". A
// missing header and an empty one both give an empty string.
std::string TestBrowser::lastHeader(const std::string& name) const {
    auto it = lastHeaders_.find(name);
    return it == lastHeaders_.end() ? std::string() : it->second;
}

// Joins the stored cookies as "a=1; b=2", with the values exactly as the server sent them, not
// decoded.
std::string TestBrowser::cookieHeader() const {
    std::string out;
    for (const auto& [k, v] : cookies_) out += (out.empty() ? "" : "; ") + k + "=" + v;
    return out;
}

// Sends one request and records its answer: status, headers, cookies, body and size on the wire.
// These are overwritten by the next request, so read them before sending another; cookies alone
// build up.
int TestBrowser::request(const std::string& method, const std::string& target, const std::string& body,
                         const std::map<std::string, std::string>& headers) {
    // 11 means HTTP/1.1, where a connection stays open unless one side says otherwise; keepAlive()
    // relies on that.
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (gzip_) req.set(http::field::accept_encoding, "gzip, deflate");
    // set() replaces a field, so a caller's header wins over the host and encoding above. Stored
    // cookies are set afterwards and win over a Cookie header passed in.
    for (const auto& [k, v] : headers) req.set(k, v);
    if (auto cookies = cookieHeader(); !cookies.empty()) req.set(http::field::cookie, cookies);
    req.body() = body;
    // Works out Content-Length from the body, so it must follow the assignment of the body.
    req.prepare_payload();
    auto res = exchange(connections_, from_, port_, req);
    lastHeaders_.clear();
    for (const auto& f : res) {
        std::string name(f.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // For a repeated header the last value stays in the map. Set-Cookie is still handled in
        // full, because the lines below run for each field.
        lastHeaders_[name] = std::string(f.value());
        if (f.name() != http::field::set_cookie) continue;
        std::string c(f.value());
        // Keeps what stands before the first ';' and splits it at the first '=': "id=a=b; Path=/"
        // stores "a=b" under "id". The attributes are not looked at.
        std::string pair = c.substr(0, c.find(';'));
        auto eq = pair.find('=');
        if (eq == std::string::npos) continue;
        // An empty value (with Max-Age=0) is how the server makes a browser forget a cookie.
        if (eq + 1 == pair.size())
            cookies_.erase(pair.substr(0, eq));
        else
            cookies_[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    lastStatus_ = static_cast<int>(res.result_int());
    // Measured before any unzipping, so for a gzip answer this is the compressed size.
    lastWireBytes_ = res.body().size();
    // API answers are read as the client reads them; static files stay as sent, for their tests.
    lastBody_ = lastHeader("content-encoding") == "gzip" && method == "POST"
                    ? quorvel::http::gunzip(res.body())
                    : res.body();
    return lastStatus_;
}

void TestBrowser::open() {
    reload("");
}

// Starts the page afresh: the screen model and the numbering go back to nothing, while cookies and
// any notices, console lines or frame calls not yet taken stay. A non-empty `previousSid` is sent
// along as the session the page had before.
void TestBrowser::reload(const std::string& previousSid) {
    forms_.clear();
    stack_.clear();
    dialogs_.clear();
    messages_.clear();
    ended_ = false;
    seq_ = 0;
    // With applied_ at 0, the next numbered answer to be applied is number 1; higher ones wait in
    // early_.
    applied_ = 0;
    early_.clear();
    json::object request{{"width", width_}, {"height", height_}, {"page", page_}};
    if (!previousSid.empty()) request["sid"] = previousSid;
    post("/api/session", json::serialize(request), "");
    if (lastStatus_ != 200) throw std::runtime_error("session not created: " + lastBody_);
    json::value v = json::parse(lastBody_);
    // Set before the ack below, which is sent under this session.
    sid_ = std::string(v.as_object().at("sid").as_string());
    endedReason_.clear();
    if (auto it = v.as_object().find("ended"); it != v.as_object().end() && it->value().is_string())
        endedReason_ = std::string(it->value().as_string());
    apply(v);
    // Sent once the first screen is in the model; it takes seq 1, and its own answer is applied as
    // well.
    event("", "", wire::ev::ack, {});
}

// Leaves sid_ and the screen model alone; the answer is only in lastBody_ and the other last
// values.
int TestBrowser::createRaw() {
    return post("/api/session", "{}", "");
}

// The answer is not applied and seq_ does not move, so a test can send any body under any session
// without disturbing its own.
int TestBrowser::sendRaw(const std::string& body, const std::string& sid) {
    return post("/api/event", body, sid);
}

// Overwrites any seq in `ev` with the next one. Unlike event(), it adds no typed values, does not
// repeat a busy answer and returns any status instead of throwing.
int TestBrowser::sendEvent(json::object ev) {
    ev["seq"] = ++seq_;
    return postEvent(json::serialize(ev));
}

// Sends `body` untouched, so calling it twice with one body repeats the same seq. Only a 200 with
// valid JSON reaches the model; a 410 marks the session as ended.
int TestBrowser::postEvent(const std::string& body) {
    int status = post("/api/event", body, sid_);
    json::error_code ec;
    json::value v = json::parse(lastBody_, ec);
    if (!ec && status == 200) apply(v);
    if (status == 410) ended_ = true;
    return status;
}

void TestBrowser::event(const std::string& form, const std::string& control, std::string_view name,
                        json::object params) {
    json::object ev{{"form", form}, {"control", control}, {"event", name}, {"params", std::move(params)}};
    // What type() gathered for this form goes with its next event, whichever control that is for,
    // and is erased so that it goes once. After type("f", "a", "x"), click("f", "b") carries the
    // values {"a": "x"}; text typed in other forms waits for their events.
    if (auto it = typed_.find(form); it != typed_.end()) {
        ev["values"] = it->second;
        typed_.erase(it);
    }
    ev["seq"] = ++seq_;
    // Serialized once, so that each repeat below carries the same seq; a new number would make it
    // a new event.
    const std::string body = json::serialize(ev);
    int status = postEvent(body);
    // As the page does: a "busy" answer (the session did not get to the event within the bound,
    // on a loaded machine) sends the same event again under the same seq, which the server runs
    // once whatever happens and answers with what the first one got.
    for (int again = 0;
         status == 503 && again < kBusyRepeats && lastBody_.find("\"busy\"") != std::string::npos; ++again)
        status = postEvent(body);
    // A 410 is let through, since a session that ends is an outcome a test may expect; postEvent()
    // has noted it in ended_.
    if (status != 200 && status != 410)
        throw std::runtime_error("event " + std::string(name) + " on " + form + "." + control + " answered " +
                                 std::to_string(status) + ": " + lastBody_);
}

// lastOps_ holds the operations of the latest answer, even when they are held back or dropped as
// already applied; an answer without "ops" leaves it empty.
void TestBrowser::apply(const json::value& body) {
    lastOps_.clear();
    if (!body.is_object()) return;
    const json::object& o = body.as_object();
    auto it = o.find("ops");
    if (it == o.end() || !it->value().is_array()) return;
    lastOps_ = it->value().as_array();
    // As the page does: numbered answers in the order of their numbers, the rest at once.
    auto n = o.find("n");
    if (n == o.end() || !n->value().is_int64()) return applyOps(lastOps_);
    const std::int64_t number = n->value().as_int64();
    // Already applied: the same answer can arrive twice, for instance when an event is repeated.
    if (number <= applied_) return;
    early_[number] = lastOps_;
    // Applies as long as the next number is there. With applied_ at 3, answer 5 waits in early_;
    // when 4 comes, the loop applies 4, then 5, and ends with applied_ at 5.
    for (auto next = early_.find(applied_ + 1); next != early_.end(); next = early_.find(applied_ + 1)) {
        json::array ops = std::move(next->second);
        early_.erase(next);
        ++applied_;
        applyOps(ops);
    }
}

void TestBrowser::applyOps(const json::array& ops) {
    for (const auto& op : ops)
        if (op.is_object()) applyOp(op.as_object());
}

// Takes what listen() returned. An answer with "ops" is applied directly; one with "changed" true
// only announces news, which sync() then fetches. False means that there was nothing to do; a
// status other than 200 throws.
bool TestBrowser::follow(const std::pair<int, std::string>& answer) {
    if (answer.first != 200) throw std::runtime_error("channel answered " + std::to_string(answer.first));
    json::error_code ec;
    json::value v = json::parse(answer.second, ec);
    if (ec || !v.is_object()) return false;
    if (v.as_object().contains("ops")) {
        apply(v);
        return true;
    }
    auto changed = v.as_object().find("changed");
    if (changed == v.as_object().end() || !changed->value().is_bool() || !changed->value().as_bool())
        return false;
    sync();
    return true;
}

// Applies an answer obtained some other way, under the same numbering rules; a body that is not
// JSON is ignored.
void TestBrowser::receive(const std::string& body) {
    json::error_code ec;
    json::value v = json::parse(body, ec);
    if (!ec) apply(v);
}

namespace {
// A null removes the property and any other value replaces it whole: {"a":1,"b":2} merged with
// {"b":null,"c":3} gives {"a":1,"c":3}.
void merge(json::object& target, const json::object& props) {
    for (const auto& kv : props) {
        if (kv.value().is_null())
            target.erase(kv.key());
        else
            target[kv.key()] = kv.value();
    }
}
std::string str(const json::object& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->value().is_string() ? std::string(it->value().as_string()) : std::string();
}
}  // namespace

// Changes the model by one operation; an unknown kind does nothing, and a required field that is
// missing throws through at(). In a form, `controls` holds the data by name and `order` the names
// in screen order, so operations that add or remove a control must keep both in step for
// children().
void TestBrowser::applyOp(const json::object& op) {
    std::string kind = str(op, "op");
    std::string formName = str(op, "form");
    if (kind == wire::op::form) {
        Form f;
        f.props = op.at("props").as_object();
        for (const auto& c : op.at("controls").as_array()) {
            const auto& co = c.as_object();
            std::string n = str(co, "name");
            f.order.push_back(n);
            f.controls[n] = Control{str(co, "kind"), str(co, "parent"), co.at("props").as_object()};
        }
        // Replaces the whole form, so controls of an earlier one with the same name do not linger.
        forms_[formName] = std::move(f);
    } else if (kind == wire::op::formset) {
        merge(forms_[formName].props, op.at("props").as_object());
    } else if (kind == wire::op::add) {
        Form& f = forms_[formName];
        std::string n = str(op, "name");
        f.controls[n] = Control{str(op, "kind"), str(op, "parent"), op.at("props").as_object()};
        std::string after = str(op, "after");
        auto pos = after.empty() ? f.order.end() : std::find(f.order.begin(), f.order.end(), after);
        if (pos != f.order.end()) ++pos;
        // A control added again is moved, not listed twice: with the order a, b, c, adding c after
        // a first gives a, b and then a, c, b.
        f.order.erase(std::remove(f.order.begin(), f.order.end(), n), f.order.end());
        if (after.empty()) {
            // First child of its parent: right after the parent, or at the front.
            std::string parent = str(op, "parent");
            // With the order p, x, a first child n of p gives p, n, x. A parent that is not found
            // puts it at the end.
            auto p = parent.empty() ? f.order.begin() : std::find(f.order.begin(), f.order.end(), parent);
            if (p != f.order.end() && !parent.empty()) ++p;
            f.order.insert(p, n);
        } else {
            // Looked up after the erase above, which shifts the places in the vector. An unknown
            // `after` puts the control last.
            pos = std::find(f.order.begin(), f.order.end(), after);
            // The new control may land between its sibling and that sibling's own children. This
            // does no harm, since children() picks by parent and only the order among siblings
            // counts.
            f.order.insert(pos == f.order.end() ? pos : pos + 1, n);
        }
    } else if (kind == wire::op::set) {
        merge(forms_[formName].controls[str(op, "name")].props, op.at("props").as_object());
    } else if (kind == wire::op::remove) {
        Form& f = forms_[formName];
        // The list grows while it is walked, so it gathers descendants at every depth: if p holds
        // q and q holds r, it goes from p to p, q to p, q, r. The index is needed because
        // push_back may move the elements. Erasing waits until the walk over the controls is done.
        std::vector<std::string> gone{str(op, "name")};
        for (std::size_t i = 0; i < gone.size(); ++i)
            for (const auto& [n, c] : f.controls)
                if (c.parent == gone[i]) gone.push_back(n);
        for (const auto& n : gone) {
            f.controls.erase(n);
            f.order.erase(std::remove(f.order.begin(), f.order.end(), n), f.order.end());
        }
    } else if (kind == wire::op::close) {
        forms_.erase(formName);
    } else if (kind == wire::op::stack) {
        // The operation carries the whole stack, so it replaces the old one.
        stack_.clear();
        for (const auto& n : op.at("forms").as_array()) stack_.emplace_back(n.as_string());
    } else if (kind == wire::op::message) {
        messages_.push_back(str(op, "html"));
    } else if (kind == wire::op::ask || kind == wire::op::prompt) {
        // Questions queue up here in order of arrival until answer() takes them.
        dialogs_.push_back(Dialog{kind, static_cast<int>(op.at("id").as_int64()), str(op, "html")});
    } else if (kind == wire::op::notice) {
        notices_.push_back(Notice{str(op, "title"), str(op, "message")});
    } else if (kind == wire::op::console) {
        consoleLines_.push_back(str(op, "line"));
    } else if (kind == wire::op::call) {
        auto args = op.find("args");
        frameCalls_.push_back(FrameCall{
            formName, str(op, "frame"), str(op, "function"),
            args != op.end() && args->value().is_array() ? args->value().as_array() : json::array()});
    } else if (kind == wire::op::end || kind == wire::op::fatal) {
        // The forms stay in the model, so a test can still look at the last screen.
        ended_ = true;
    }
}

void TestBrowser::click(const std::string& f, const std::string& c) {
    event(f, c, wire::ev::click, {});
}
// The index only means something for a given set of items, so the version of the list now in the
// model goes with it.
void TestBrowser::listClick(const std::string& f, const std::string& l, int i) {
    event(f, l, wire::ev::click, {{"index", i}, {"version", listVersion(f, l)}});
}
void TestBrowser::listDblClick(const std::string& f, const std::string& l, int i) {
    event(f, l, wire::ev::dblclick, {{"index", i}, {"version", listVersion(f, l)}});
}
void TestBrowser::listAction(const std::string& f, const std::string& l, int i, const std::string& acao) {
    event(f, l, wire::ev::click, {{"index", i}, {"version", listVersion(f, l)}, {"acao", acao}});
}
// The caller gives the version, so a test can click on a list as it was before the server changed
// it.
void TestBrowser::listClickOn(const std::string& f, const std::string& l, int i, std::int64_t version) {
    event(f, l, wire::ev::click, {{"index", i}, {"version", version}});
}
void TestBrowser::listDblClickOn(const std::string& f, const std::string& l, int i, std::int64_t version) {
    event(f, l, wire::ev::dblclick, {{"index", i}, {"version", version}});
}
// Gives 0 when the form, the control or an integer version is missing, instead of throwing as
// control() does, so a click can be sent for a list that is not on the screen.
std::int64_t TestBrowser::listVersion(const std::string& f, const std::string& l) const {
    auto fi = forms_.find(f);
    if (fi == forms_.end()) return 0;
    auto ci = fi->second.controls.find(l);
    if (ci == fi->second.controls.end()) return 0;
    auto v = ci->second.props.find("version");
    return v != ci->second.props.end() && v->value().is_int64() ? v->value().as_int64() : 0;
}
// Sends nothing: the text waits in typed_ for the form's next event, and a later text for the same
// control replaces it.
void TestBrowser::type(const std::string& f, const std::string& c, const std::string& t) {
    typed_[f][c] = t;
    // Checked first because operator[] would create a form or control that the server never sent.
    if (forms_.count(f) && forms_[f].controls.count(c)) forms_[f].controls[c].props["text"] = t;
}
// type() comes first so that the change event carries the new text.
void TestBrowser::change(const std::string& f, const std::string& c, const std::string& t) {
    type(f, c, t);
    event(f, c, wire::ev::change, {});
}
void TestBrowser::leave(const std::string& f, const std::string& c) {
    event(f, c, wire::ev::exit, {});
}
void TestBrowser::ajax(const std::string& f, const std::string& frame, const std::string& name,
                       const std::vector<std::string>& args) {
    json::array a;
    for (const auto& s : args) a.emplace_back(json::string(s));
    event(f, frame, wire::ev::ajax, {{"name", name}, {"args", std::move(a)}});
}
void TestBrowser::tick(const std::string& f, const std::string& t) {
    event(f, t, wire::ev::timer, {});
}

void TestBrowser::sync() {
    event("", "", wire::ev::sync, {});
}

// Asks on another thread and returns at once. Everything the request needs is copied now, so the
// browser can be used meanwhile; only the connection pool is shared, and it has a lock. The answer
// is neither applied nor recorded, and an empty `sid` means the browser's own session. Dropping
// the future blocks until the request ends, as std::async does.
std::future<std::pair<int, std::string>> TestBrowser::listen(std::string sid) const {
    if (sid.empty()) sid = sid_;
    return std::async(std::launch::async, [port = port_, sid, from = from_, cookies = cookieHeader(),
                                           kept = connections_, have = applied_] {
        http::request<http::string_body> req{http::verb::post, "/api/poll", 11};
        req.set(http::field::host, "127.0.0.1");
        req.set("X-Quorvel-Session", sid);
        if (!cookies.empty()) req.set(http::field::cookie, cookies);
        // Tells the server the number of the last answer applied when listen() was called.
        req.body() = json::serialize(json::object{{"have", have}});
        req.prepare_payload();
        auto res = exchange(kept, from, port, req);
        return std::make_pair(static_cast<int>(res.result_int()), res.body());
    });
}
void TestBrowser::closeButton(const std::string& f) {
    event(f, "", wire::ev::close, {});
}
void TestBrowser::resize(int w, int h) {
    // width_ and height_ stay as they were, so a later reload() sends those and not this size.
    event("", "", wire::ev::resize, {{"width", w}, {"height", h}});
}

// Answers the oldest open question. It is taken off the list before the event is sent, because the
// answer to that event may add new questions.
void TestBrowser::answer(bool yes, const std::string& text) {
    if (dialogs_.empty()) throw std::runtime_error("no question is open");
    Dialog d = dialogs_.front();
    dialogs_.erase(dialogs_.begin());
    event("", "", wire::ev::answer, {{"dialog", d.id}, {"yes", yes}, {"text", text}});
}

// Asks the stack, not forms_: a form can be in the model without being on the stack.
bool TestBrowser::shown(const std::string& f) const {
    return std::find(stack_.begin(), stack_.end(), f) != stack_.end();
}

// The reference points into the model, so do not keep it across an event, which may replace or
// close the form.
const TestBrowser::Form& TestBrowser::form(const std::string& name) const {
    auto it = forms_.find(name);
    if (it == forms_.end()) throw std::runtime_error("form " + name + " is not on the screen");
    return it->second;
}

bool TestBrowser::has(const std::string& f, const std::string& c) const {
    auto it = forms_.find(f);
    return it != forms_.end() && it->second.controls.count(c);
}

const TestBrowser::Control& TestBrowser::control(const std::string& f, const std::string& c) const {
    const Form& fm = form(f);
    auto it = fm.controls.find(c);
    if (it == fm.controls.end()) throw std::runtime_error("control " + f + "." + c + " does not exist");
    return it->second;
}

// Throws when the form or control is missing, but gives an empty string when the property is
// missing or not a string.
std::string TestBrowser::text(const std::string& f, const std::string& c, const std::string& p) const {
    return str(control(f, c).props, p.c_str());
}

// Only an integer counts; a missing property or another type, such as a fraction, gives 0.
std::int64_t TestBrowser::number(const std::string& f, const std::string& c, const std::string& p) const {
    const auto& props = control(f, c).props;
    auto it = props.find(p);
    return it != props.end() && it->value().is_int64() ? it->value().as_int64() : 0;
}

bool TestBrowser::flag(const std::string& f, const std::string& c, const std::string& p, bool dflt) const {
    const auto& props = control(f, c).props;
    auto it = props.find(p);
    return it != props.end() && it->value().is_bool() ? it->value().as_bool() : dflt;
}

std::string TestBrowser::formCaption(const std::string& f) const {
    return str(form(f).props, "caption");
}

std::vector<std::string> TestBrowser::items(const std::string& f, const std::string& l) const {
    std::vector<std::string> out;
    const auto& props = control(f, l).props;
    auto it = props.find("items");
    if (it != props.end() && it->value().is_array())
        for (const auto& i : it->value().as_array()) out.emplace_back(i.as_string());
    return out;
}

// Direct children only, in screen order; an empty `parent` gives the controls that have none.
std::vector<std::string> TestBrowser::children(const std::string& f, const std::string& parent) const {
    std::vector<std::string> out;
    const Form& fm = form(f);
    for (const auto& n : fm.order)
        if (fm.controls.at(n).parent == parent) out.push_back(n);
    return out;
}

// Empties the list, so each call returns what came since the last one. The clear() is there
// because a moved-from vector has no guaranteed content.
std::vector<std::string> TestBrowser::takeMessages() {
    auto m = std::move(messages_);
    messages_.clear();
    return m;
}

std::vector<TestBrowser::Notice> TestBrowser::takeNotices() {
    return std::exchange(notices_, {});
}

std::vector<std::string> TestBrowser::takeConsoleLines() {
    return std::exchange(consoleLines_, {});
}

std::vector<TestBrowser::FrameCall> TestBrowser::takeFrameCalls() {
    return std::exchange(frameCalls_, {});
}

// Written as JSON strings, so quotes and line breaks show up escaped in a failure message.
std::ostream& operator<<(std::ostream& out, const TestBrowser::Notice& n) {
    return out << "notice(" << json::serialize(json::string(n.title)) << ", "
               << json::serialize(json::string(n.message)) << ")";
}

std::ostream& operator<<(std::ostream& out, const TestBrowser::FrameCall& c) {
    return out << c.form << "." << c.frame << "." << c.function << json::serialize(c.args);
}

// Decodes the stored value, so "a%20b" gives "a b"; a missing cookie gives an empty string.
std::string TestBrowser::cookie(const std::string& name) const {
    auto it = cookies_.find(name);
    if (it == cookies_.end()) return {};
    std::string out;
    const std::string& v = it->second;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A '%' with fewer than two characters after it is kept as it is, so "100%" comes out
        // unchanged. Two characters that do not start with a hex number make stoi throw.
        if (v[i] == '%' && i + 2 < v.size()) {
            out += static_cast<char>(std::stoi(v.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

}  // namespace quorvel::test
