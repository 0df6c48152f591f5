#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "platform/datetime.h"
#include "platform/html.h"
#include "platform/ui/event.h"
#include "platform/ui/form.h"
#include "platform/ui/ops.h"

namespace quorvel::ui {

class Picture;

// The application's per-session state (the session module).
class SessionModule {
  public:
    virtual ~SessionModule() = default;
};

// What the platform needs from the application to run a session.
struct Application {
    std::function<std::unique_ptr<SessionModule>(class Session&)> makeModule;
    // Shows the first screen of a new session.
    std::function<void(class Session&)> start;
    Clock clock = systemNow;
    // The page shown when a session cannot go on at all (an error outside any screen).
    std::function<std::string(const std::string& message)> errorPage;
    // True for the form whose showing means the browser signed in (the main menu): the session
    // leaves the small budget of sessions that have not.
    std::function<bool(const Form&)> signsIn;
    // Asked before each event of a signed-in session, on its thread: false ends the session
    // instead (its sign-in was revoked); the browser starts a new one.
    std::function<bool(class Session&)> stillSignedIn;
    // Runs after each event a signed-in waiter caused (not the client's own acknowledgements and
    // synchronisations), on the session's thread.
    std::function<void(class Session&)> afterEvent;
};

// The keypad a prompt opens on a phone.
enum class Keypad { text, numeric };

// Thrown inside a session's handlers when the session ends under them (time-out, shutdown):
// it unwinds every waiting handler. Not a std::exception, so handlers never swallow it.
struct SessionEnded {};

// The threads of the sessions. Each is joined once it ended; a shutdown joins them all, so that
// nothing a session holds (its screens, the application's context, the requests it owes an
// answer) outlives the server that made it.
class SessionThreads {
  public:
    SessionThreads() = default;
    SessionThreads(const SessionThreads&) = delete;
    SessionThreads& operator=(const SessionThreads&) = delete;
    ~SessionThreads();
    // Runs `body` on a thread of its own; false when none could be started (out of threads or
    // memory), and `body` is not run then.
    bool start(std::function<void()> body);
    // Joins the threads that ended.
    void joinEnded();
    // Waits up to `bound` for every thread to end and joins them; those still running then are
    // let go (detached) and counted in the answer.
    std::size_t joinAll(std::chrono::steady_clock::duration bound);
    std::size_t running() const;

  private:
    // Shared with the threads: one let go may end after this object is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        std::map<std::uint64_t, std::thread> threads;
        std::vector<std::uint64_t> ended;
        std::uint64_t next = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// One browser session. Its events run one at a time, in order, on a thread of its own; a handler
// that waits (a modal form, a question) handles the next events of the session meanwhile. While
// the session waits for input, what changed on its screens goes back to the waiting request.
class Session : public std::enable_shared_from_this<Session> {
  public:
    // `address` is the browser's network address as the server saw it (for the log and the
    // sign-in's guard against guessing); `browser` the key of the browser that made the session
    // (kept in a cookie of its own), which every later request must carry.
    Session(std::string id, const Application& app, int screenWidth, int screenHeight,
            std::string address = {}, std::string browser = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& id() const { return id_; }
    const std::string& address() const { return address_; }
    // The page the browser opened the session from ("/", "/cozinha?estacao=Bar"), as it said; set
    // before start(), read by the application's first screen.
    void setEntry(std::string page) { entry_ = std::move(page); }
    const std::string& entry() const { return entry_; }
    // Whether a request carrying the browser key `browser` comes from the browser that made the
    // session. A session made without a key belongs to nobody else either: it takes none.
    bool belongsTo(std::string_view browser) const;
    // Notes the address a request of the session came from; a change is logged (a phone that
    // roamed to another access point, or someone else holding the session's id and key).
    void seenFrom(const std::string& address);

    // ---- called by the HTTP layer, from any thread ----
    // Starts the session's thread on `threads` (which joins it once it ended), or on a thread
    // nobody joins when null. The thread keeps the session alive until it ends. `reply` gets the
    // first screen. False when no thread could be started (the system is out of threads or
    // memory): `reply` is not called then.
    bool start(ReplyFn reply, std::map<std::string, std::string> cookies, SessionThreads* threads = nullptr);
    // Answers "busy" (503) to every request that has waited longer than `bound` for this
    // session; the browser asks again and gets the real answer once there is one.
    void expireWaiting(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration bound);
    // Queues an event; false when the session has ended or is flooded, and `reply` is then
    // neither called nor kept: the caller answers the request.
    bool post(Event ev, ReplyFn reply, std::map<std::string, std::string> cookies);
    // Runs `task` on the session's thread between two events, as a handler would run; what it
    // changes reaches the browser with the answer to the next event. No request waits for it: a
    // task still queued when the session ends is dropped. False when the session has ended or
    // has too many tasks queued.
    bool call(std::function<void()> task);
    // The push channel of the browser (a long poll): once push() is called, the session's thread
    // answers `reply` with what changed on the screens (numbered like every answer, see
    // protocol.h); at once when the browser has not applied the last such answer (`have`, the
    // number of the last answer it applied, is older: that answer again); {"changed": false} when
    // expirePoll finds it waited longer than its bound, or a newer poll replaces it. At most one
    // poll and one answer are kept, however little the browser reads. False when the session has
    // ended.
    bool poll(ReplyFn reply, std::uint64_t have = 0);
    // Tells the browser that its screens changed outside an event (from any thread): the
    // difference goes over the push channel once no event is being handled.
    void push();
    void expirePoll(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration bound);
    // The events, tasks and reloads the session's thread has taken so far: what it said on its
    // thread holds from any thread as long as this has not moved on.
    std::uint64_t activity() const;
    // A picture brought to the browser without waking the session's thread (a map drawn once for
    // many phones, answered from the thread that drew it): when the session has taken nothing
    // since `activity`, its browser has been sent all it shows, the box `before` was drawn in
    // shows `before` there, and its thread waits with the push channel held, answers the channel
    // with what takes `before` to `after` there, numbered as the thread would number it; the
    // thread shows `after` in place of `before` when it next wakes, before anything else. True
    // also when nothing differs. False, with nothing done, otherwise: the caller wakes the session
    // as usual. Any thread.
    bool advancePicture(std::uint64_t activity, const std::shared_ptr<const Picture>& before,
                        std::shared_ptr<const Picture> after);
    // A reloaded page takes the session back: `reply` gets every screen and open question as if
    // they were new. False when the session has ended.
    bool reattach(ReplyFn reply, std::map<std::string, std::string> cookies, int screenWidth,
                  int screenHeight);
    // Ends the session from outside (time-out, shutdown).
    void terminate();
    bool finished() const { return finished_; }
    std::chrono::steady_clock::time_point lastSeen() const;
    bool acknowledged() const { return acknowledged_; }
    // Whether the browser signed in (see Application::signsIn). The first screen's "ack" proves
    // only that a page drew it.
    bool signedIn() const { return signedIn_; }

    // ---- used by screens, on the session's thread ----
    template <class T>
    T& module() {
        return static_cast<T&>(*module_);
    }
    // The live instance of a form class, created (and its onCreate run) when there is none.
    template <class T>
    T& form() {
        auto it = live_.find(std::type_index(typeid(T)));
        if (it != live_.end()) return static_cast<T&>(*it->second);
        auto f = std::make_shared<T>(*this);
        T& ref = *f;
        adopt(std::type_index(typeid(T)), f);
        return ref;
    }
    // The live instance, or null; never creates one.
    template <class T>
    T* findForm() {
        auto it = live_.find(std::type_index(typeid(T)));
        return it == live_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

    // A message box with an OK button; the text may hold HTML. The handler goes on.
    void showMessage(const Html& text);
    // The error report: the text, a carriage return, the class of the error, a carriage return
    // and its message.
    void errorReport(std::string_view text, const std::exception& e);
    // A yes/no question that waits for the answer: true for yes. The wait is that of
    // Form::showModal, with the same rules for the caller: the session handles its next events
    // meanwhile (only timers and the answer get through while the question is open), and what
    // they may free must not be held across the call.
    bool ask(const Html& text);
    // A yes/no question whose answer goes to `answer` later; the handler goes on at once.
    void ask(const Html& text, std::function<void(bool yes)> answer);
    // A text prompt with OK and Cancel; `answer` gets the button (true for OK) and the text.
    void prompt(const Html& text, std::string value, std::function<void(bool ok, std::string text)> answer,
                Keypad keypad = Keypad::text);
    // The passing notice, as Ext.example.msg(title, message) shows it.
    void notice(std::string_view title, std::string_view message);
    // A line in the browser's console (console.log).
    void consoleLog(std::string_view line);
    // Calls `function` of the page in URL frame `frame` with `args` once the page has loaded;
    // nothing happens when the page has no such function. The browser runs no script we send.
    void callFrame(const Control& frame, std::string_view function, json::array args = {});

    std::string cookie(const std::string& name) const;
    void setCookie(const std::string& name, const std::string& value, int days);
    void setCookie(const std::string& name, const std::string& value, std::chrono::seconds maxAge);
    // The browser forgets the cookie.
    void clearCookie(const std::string& name);

    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    DateTime now() const { return app_.clock(); }

    // Closes the shown forms from the top down until `stop` holds for the one on top, which is
    // then told it is uncovered (Form::onUncovered; the forms closed on the way are not). Answers
    // that form, or null when none was left. The one way back from deep in a flow: a screen names
    // where it goes back to, never the screens in between.
    Form* unwindTo(const std::function<bool(const Form&)>& stop);

    // Ends the session: its screens go away and the browser starts a new one.
    void end();

    // Waits on the session's thread without handling events (they queue); ends early, with the
    // session, when it is terminated.
    void pause(std::chrono::milliseconds d);

    // Handles events until `done` answers true (the nested loop of modal forms and questions).
    void runUntil(const std::function<bool()>& done);

  private:
    friend class Form;
    // A request's answer that may be given once only: by the session, or as "busy" when the
    // session takes too long.
    struct Waiting {
        std::atomic<bool> done{false};
        ReplyFn fn;
        std::chrono::steady_clock::time_point since;
    };
    ReplyFn bounded(ReplyFn fn);  // under mutex_

    // A request of the browser: every one has a reply that is given once.
    struct Pending {
        Event event;
        ReplyFn reply;
        std::map<std::string, std::string> cookies;
        bool reattach = false;  // a reloaded page (reattach)
        int width = 0, height = 0;
    };
    using DialogAnswer = std::function<void(bool, std::string)>;
    struct Dialog {
        DialogAnswer answer;
        json::object op;  // as sent, for a page that is reloaded
    };
    // A control that shows a picture (Control::showPicture): its buttons are the picture's.
    struct PictureSnap {
        std::string box;
        std::shared_ptr<const Picture> picture;
    };
    struct ControlSnap {
        std::string kind;
        std::string parent;
        // Shared with the snapshot before while the control did not change: an unchanged control
        // is neither copied nor compared again.
        std::shared_ptr<const json::object> props;
        unsigned events = 0;  // bit i: it takes wire::controlEvents[i]
        std::uint64_t serial = 0, version = 0;
    };
    struct FormSnap {
        json::object props;
        std::vector<std::pair<std::string, ControlSnap>> controls;
        // The form and its controls as they were taken, to tell an answer whether it must walk
        // the form again (see Form::layout_); `live[i]` is controls[i]'s control.
        std::uint64_t instance = 0, layout = 0, version = 0;
        std::vector<const Control*> live;
        std::vector<PictureSnap> pictures;  // a picture shown changes the layout
    };

    void adopt(std::type_index type, std::shared_ptr<Form> f);
    // The form on top after the one above it left, unless the stack is unwinding or the session ending.
    void uncovered();
    void formShown(Form& f);
    void formHidden(Form& f);
    void formClosed(Form& f);

    void threadMain(ReplyFn firstReply);
    // The next request, or none when a task ran instead (the caller looks at its condition again).
    std::optional<Pending> waitEvent();
    void runTask(const std::function<void()>& task);
    void dispatch(Pending& p);
    void dispatchEvent(const Event& ev);
    void redrawAll(Pending& p);
    // `tile`: the event is a tap on a button of the picture `control` shows.
    bool accepts(const Event& ev, Form*& form, Control*& control, bool& tile);
    void applyValues(Form& form, const json::object& values);
    int openDialog(json::object op, std::function<void(bool, std::string)> answer);
    // Answers the request that waits for this session's screens (an event's, else the push
    // channel's when a push is due) with what changed since the last answer.
    void flush(bool ended = false);
    // What changed on the screens since the browser's last answer, recorded as sent.
    Ops difference();
    // Shows the pictures advancePicture brought to the browser meanwhile; on waking.
    struct Advanced {
        std::shared_ptr<const Picture> shown;  // what the box showed when they began
        std::shared_ptr<const Picture> now;    // what the browser shows there now
    };
    void takeAdvanced(std::vector<Advanced> advanced);
    // `before`: what the browser was last sent of the form, whose unchanged controls are reused.
    FormSnap snapshot(Form& f, const FormSnap* before) const;
    void diffForm(const std::string& name, const FormSnap& now, Ops& ops);
    // A form with the controls it had in `sent`: only the changed ones are read again, into `sent`
    // and `ops`; false (nothing done) when it has other controls now.
    bool refresh(Form& f, FormSnap& sent, Ops& ops);
    Form* topForm() const;

    std::string id_;
    std::string address_;
    std::string entry_;
    const std::string browser_;
    const Application app_;  // a copy: a stuck thread may outlive the server that made it
    std::unique_ptr<SessionModule> module_;
    int screenWidth_, screenHeight_;

    // Shared with the HTTP layer.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending> queue_;
    std::deque<std::function<void()>> tasks_;  // from call(), kept apart: nobody waits for them
    std::chrono::steady_clock::time_point lastSeen_;
    std::string lastAddress_;  // where the last request came from
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> acknowledged_{false};
    std::atomic<bool> signedIn_{false};
    std::int64_t lastSeq_ = 0;        // the last numbered event taken
    std::optional<Reply> lastReply_;  // its answer, for a browser that lost it
    ReplyFn duplicateWaiter_;         // a repeat that came while it was being handled
    std::vector<std::shared_ptr<Waiting>> waiting_;
    ReplyFn poller_;  // the push channel's request, held until a push or its bound
    std::chrono::steady_clock::time_point pollSince_;
    bool pushed_ = false;            // a push whose difference no answer has carried yet
    std::optional<Reply> lastPush_;  // the channel's last answer, until the browser has applied it
    std::uint64_t lastPushNumber_ = 0;
    // While the session's thread waits for work (idle_), advancePicture may answer on its behalf:
    // it reads sent_, setCookies_ and settledAt_ and numbers with answers_, all of which the thread
    // leaves alone until it has woken under this mutex.
    bool idle_ = false;
    std::uint64_t activity_ = 0;      // written under mutex_, by the session's thread only
    std::vector<Advanced> advanced_;  // what advancePicture brought, for the thread to show

    // The session thread's own.
    std::map<std::type_index, std::shared_ptr<Form>> live_;
    std::vector<std::shared_ptr<Form>> dying_;  // closed, kept until their handlers return
    std::vector<Form*> stack_;                  // shown forms, bottom to top
    std::map<std::string, FormSnap> sent_;      // what the browser shows, by form name
    std::vector<std::string> sentStack_;
    std::uint64_t answers_ = 0;  // the numbered answers given to this page
    // The activity at the last difference worked out: equal to activity_, the screens are as
    // sent (or about to be) since the last event or task.
    std::uint64_t settledAt_ = ~std::uint64_t{0};
    json::array outbox_;
    std::vector<std::string> setCookies_;
    std::map<std::string, std::string> cookies_;
    std::vector<ReplyFn> awaiting_;
    std::map<int, Dialog> dialogs_;  // open questions and prompts, by id
    int nextDialog_ = 1;
    std::uint64_t controlSerials_ = 0;  // see Form::nextSerial
    int depth_ = 0;
    int waits_ = 0;  // nested loops entered so far (a handler that waited is not slow)
    bool ending_ = false;
    bool unwinding_ = false;  // in unwindTo: the forms uncovered on the way are not told
};

}  // namespace quorvel::ui
