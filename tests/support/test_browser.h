#pragma once
#include <future>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace quorvel::test {

// Drives a real session over HTTP as the browser client does: creates it, keeps a model of the
// forms and controls from the operations it receives, and sends taps, texts, page events, timer
// ticks and answers. Screen tests read what a waiter would see from this model.
class TestBrowser {
  public:
    struct Control {
        std::string kind, parent;
        json::object props;
    };
    struct Form {
        json::object props;
        std::vector<std::string> order;
        std::map<std::string, Control> controls;
    };
    struct Dialog {
        std::string kind;  // ask or prompt
        int id = 0;
        std::string html;
    };
    // A passing notice.
    struct Notice {
        std::string title, message;
        bool operator==(const Notice&) const = default;
    };
    // A call of a function of the page in a URL frame, with its arguments.
    struct FrameCall {
        std::string form, frame, function;
        json::array args;
        bool operator==(const FrameCall&) const = default;
    };

    explicit TestBrowser(int port, int width = 360, int height = 740);
    // Connects from this local address (another loopback address is another client to the server).
    void connectFrom(std::string address);
    // Keeps its connections open between requests, as a browser does (HTTP/1.1 keep-alive): one
    // for events, others for push channels. Off by default: each request opens its own, so that
    // tests of the server's connection limits see only the connections they make.
    void keepAlive(bool on);

    // The page the sessions of this browser are opened from ("/" by default; "/cozinha?estacao=Bar").
    void setPage(std::string page) { page_ = std::move(page); }
    // A new session (a page load).
    void open();
    // A reload of the page: the session of `sid` when it is still alive, else a new one.
    void reload(const std::string& sid);
    void reload() { reload(sid_); }
    // Why the session of the id given to the last reload ended, when the server said.
    const std::string& endedReason() const { return endedReason_; }
    const std::string& sid() const { return sid_; }
    bool ended() const { return ended_; }

    // ---- what the waiter does ----
    void click(const std::string& form, const std::string& control);
    void listClick(const std::string& form, const std::string& list, int index);
    void listDblClick(const std::string& form, const std::string& list, int index);
    // A tap on the element of item `index` that carries data-acao="`acao`" (a button in the item).
    void listAction(const std::string& form, const std::string& list, int index, const std::string& acao);
    // The version of the list's items as last received: a tap carries it, as the page's does.
    std::int64_t listVersion(const std::string& form, const std::string& list) const;
    // A tap counted on an earlier version of the list (a page that had not yet drawn the last one).
    void listClickOn(const std::string& form, const std::string& list, int index, std::int64_t version);
    void listDblClickOn(const std::string& form, const std::string& list, int index, std::int64_t version);
    // Types into an input; the text travels with the next event of that form.
    void type(const std::string& form, const std::string& control, const std::string& text);
    // Types and fires the change event.
    void change(const std::string& form, const std::string& control, const std::string& text);
    void leave(const std::string& form, const std::string& control);  // the exit event
    void ajax(const std::string& form, const std::string& frame, const std::string& name,
              const std::vector<std::string>& args);
    void tick(const std::string& form, const std::string& timer);
    // Catches up with what changed on the screens without the push channel (an event that does
    // nothing, whose answer carries the difference).
    void sync();
    // Opens the push channel of session `sid` (this browser's when empty) on a thread of its own:
    // the status and body of the answer, once the server gives it. The answer carries what changed;
    // receive() applies it.
    std::future<std::pair<int, std::string>> listen(std::string sid = {}) const;
    // Applies the push channel's answer `body` in its turn, as the page does: answers are applied
    // in the order of their numbers, and one that comes before those it follows (an event's
    // answer that overtook the channel's) waits for them.
    void receive(const std::string& body);
    // Takes what the push channel answered (`answer` from listen()): the difference it carries,
    // or the "sync" event's answer from a server whose channel only says that the screens changed
    // (a build from before, for the benchmark's comparisons). False when nothing changed.
    bool follow(const std::pair<int, std::string>& answer);
    // The number of the last answer applied.
    std::int64_t applied() const { return applied_; }
    void closeButton(const std::string& form);
    // Answers the oldest open question or prompt.
    void answer(bool yes, const std::string& text = {});
    void resize(int width, int height);
    // Sends any event as it is; answers the HTTP status and keeps the body in lastBody().
    int sendRaw(const std::string& body, const std::string& sid);
    // Asks for a new session and confirms nothing: the HTTP status (the body in lastBody()).
    int createRaw();
    int sendEvent(json::object event);
    // A plain GET (static files); the answer's headers are kept in lastHeader().
    int get(const std::string& target, const std::map<std::string, std::string>& headers = {});
    std::string lastHeader(const std::string& name) const;

    // ---- what the waiter sees ----
    const std::vector<std::string>& stack() const { return stack_; }
    std::string top() const { return stack_.empty() ? std::string() : stack_.back(); }
    bool shown(const std::string& form) const;
    const Form& form(const std::string& name) const;
    bool has(const std::string& form, const std::string& control) const;
    const Control& control(const std::string& form, const std::string& control) const;
    std::string text(const std::string& form, const std::string& control, const std::string& prop) const;
    std::int64_t number(const std::string& form, const std::string& control, const std::string& prop) const;
    bool flag(const std::string& form, const std::string& control, const std::string& prop,
              bool dflt = true) const;
    std::string caption(const std::string& form, const std::string& control) const {
        return text(form, control, "caption");
    }
    std::string formCaption(const std::string& form) const;
    std::vector<std::string> items(const std::string& form, const std::string& list) const;
    // Controls whose parent is `parent`, in order.
    std::vector<std::string> children(const std::string& form, const std::string& parent) const;

    // Message boxes since the last call (their HTML), then forgotten.
    std::vector<std::string> takeMessages();
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    // Passing notices, console lines and calls into frames' pages since the last call of each,
    // then forgotten.
    std::vector<Notice> takeNotices();
    std::vector<std::string> takeConsoleLines();
    std::vector<FrameCall> takeFrameCalls();
    std::string cookie(const std::string& name) const;
    void setCookie(const std::string& name, const std::string& value) { cookies_[name] = value; }

    // Asks for compressed answers, as a browser does; lastWireBytes() then counts what travelled.
    void acceptGzip(bool on) { gzip_ = on; }
    std::size_t lastWireBytes() const { return lastWireBytes_; }

    int lastStatus() const { return lastStatus_; }
    const std::string& lastBody() const { return lastBody_; }
    std::size_t lastBytes() const { return lastBody_.size(); }
    const json::array& lastOps() const { return lastOps_; }

    struct Connections;  // the idle connections kept for reuse

  private:
    void event(const std::string& form, const std::string& control, std::string_view name,
               json::object params);
    int post(const std::string& target, const std::string& body, const std::string& sid);
    int request(const std::string& method, const std::string& target, const std::string& body,
                const std::map<std::string, std::string>& headers);
    void apply(const json::value& body);
    void applyOps(const json::array& ops);
    void applyOp(const json::object& op);

    // Posts one event's body as it is (its seq already in it) and applies the answer.
    int postEvent(const std::string& body);
    static constexpr int kBusyRepeats = 3;      // "busy" answers an action sends its event again after
    std::shared_ptr<Connections> connections_;  // with keepAlive(true); shared with push channels
    int port_, width_, height_;
    std::string from_;
    std::string page_ = "/";
    std::string sid_;
    std::string endedReason_;
    std::int64_t seq_ = 0;
    std::int64_t applied_ = 0;                   // the number of the last answer applied
    std::map<std::int64_t, json::array> early_;  // answers that came before those they follow
    bool ended_ = false;
    std::map<std::string, Form> forms_;
    std::vector<std::string> stack_;
    std::map<std::string, json::object> typed_;  // form -> control -> text
    std::vector<std::string> messages_, consoleLines_;
    std::vector<Notice> notices_;
    std::vector<FrameCall> frameCalls_;
    std::vector<Dialog> dialogs_;
    std::map<std::string, std::string> cookies_;
    std::string cookieHeader() const;  // what a browser sends of its cookies
    int lastStatus_ = 0;
    bool gzip_ = false;
    std::size_t lastWireBytes_ = 0;
    std::string lastBody_;
    std::map<std::string, std::string> lastHeaders_;
    json::array lastOps_;
};

// For the failure messages of tests.
std::ostream& operator<<(std::ostream& out, const TestBrowser::Notice& n);
std::ostream& operator<<(std::ostream& out, const TestBrowser::FrameCall& c);

}  // namespace quorvel::test
