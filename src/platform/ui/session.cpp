/*
 * Runs a user's session on a thread of its own. HTTP threads hand over events, tasks and page
 * reloads through queues guarded by mutex_; the session thread takes them out in waitEvent, lets
 * forms and controls handle them, and sends what changed when it runs out of work. A modal
 * question runs the same loop again inside a handler, so loops can nest. Ending is a flag that the
 * waiting points turn into a SessionEnded exception, which unwinds to threadMain; there the
 * remaining requests are answered and the forms destroyed. SessionThreads keeps the thread handles
 * so that they can be joined within a time limit.
 */
#include "platform/ui/session.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <system_error>
#include <utility>

#include "platform/error.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/ui/protocol.h"

namespace quorvel::ui {
namespace {

// Bounds queue_ and tasks_ separately. A reattach is queued even beyond it.
constexpr std::size_t kMaxQueued = 64;
// What an input and a prompt take; the client's inputs stop at the same lengths.
constexpr std::size_t kMaxValueChars = 10000;
constexpr std::size_t kMaxPromptChars = 1000;
// An event handled slower than this (without waiting for the waiter) is worth a warning.
constexpr long long kSlowEventMs = 2000;

// Works byte by byte, so "a b" becomes "a%20b" and a two-byte UTF-8 letter becomes two escapes.
// Semicolons and equal signs are escaped too and cannot be taken for the cookie's own syntax. The
// unsigned char matters: isalnum must not be given a negative value.
std::string percentEncode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// gmtime_r fills the caller's own struct, so session threads can format dates at the same time.
// Time 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string httpDate(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

}  // namespace

// lastSeen_ starts at the creation time, so silence is measured even before the first event.
// lastAddress_ copies the member because the parameter has been moved from.
Session::Session(std::string id, const Application& app, int w, int h, std::string address,
                 std::string browser)
    : id_(std::move(id)),
      address_(std::move(address)),
      browser_(std::move(browser)),
      app_(app),
      screenWidth_(w),
      screenHeight_(h),
      lastSeen_(std::chrono::steady_clock::now()),
      lastAddress_(address_) {}

// A session made without a browser key belongs to no browser. CRYPTO_memcmp takes the same time
// wherever the bytes differ, but needs equal lengths, hence the size test before it.
bool Session::belongsTo(std::string_view browser) const {
    if (browser_.empty() || browser.size() != browser_.size()) return false;
    return CRYPTO_memcmp(browser.data(), browser_.data(), browser_.size()) == 0;
}

// Swaps the address under the lock and logs after it, so each change is logged once with its true
// predecessor.
void Session::seenFrom(const std::string& address) {
    std::string before;
    {
        std::lock_guard lock(mutex_);
        if (address.empty() || address == lastAddress_) return;
        before = std::exchange(lastAddress_, address);
    }
    log::info(id_, "session now reached from " + address + " (before from " + before + ")");
}

Session::~Session() = default;

std::chrono::steady_clock::time_point Session::lastSeen() const {
    std::lock_guard lock(mutex_);
    return lastSeen_;
}

// With a bound of zero nothing is waited for: ended threads are joined and the rest detached,
// because destroying a joinable std::thread would end the process.
SessionThreads::~SessionThreads() {
    joinAll(std::chrono::steady_clock::duration::zero());
}

// The lock is held until the handle is stored. A body that finishes at once must wait for it
// before it reports its key, so a key never appears in ended ahead of its handle. The thread
// shares state_, so one that was detached can still report after this object is gone.
bool SessionThreads::start(std::function<void()> body) {
    std::lock_guard lock(state_->mutex);
    const std::uint64_t key = state_->next++;
    try {
        state_->threads.emplace(key, std::thread([state = state_, key, body = std::move(body)]() mutable {
                                    body();
                                    body = nullptr;  // what it held goes before the thread counts as ended
                                    std::lock_guard guard(state->mutex);
                                    state->ended.push_back(key);
                                    state->done.notify_all();
                                }));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Takes the handles out under the lock and joins them after it, so that start and running are not
// held up. A join here is short, as these threads have already reported their end.
void SessionThreads::joinEnded() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(state_->mutex);
        for (auto key : state_->ended) {
            // A key without a handle comes from a thread that joinAll detached earlier.
            if (auto it = state_->threads.find(key); it != state_->threads.end()) {
                ended.push_back(std::move(it->second));
                state_->threads.erase(it);
            }
        }
        state_->ended.clear();
    }
    for (auto& t : ended) t.join();
}

// Waits until as many threads have ended as there are handles, or until the bound is over. With
// three threads of which two end in time, the full bound passes, two are joined, one is detached
// and 1 is returned. With no threads it returns at once.
std::size_t SessionThreads::joinAll(std::chrono::steady_clock::duration bound) {
    {
        std::unique_lock lock(state_->mutex);
        state_->done.wait_for(lock, bound, [&] { return state_->ended.size() >= state_->threads.size(); });
    }
    joinEnded();
    std::lock_guard lock(state_->mutex);
    const std::size_t left = state_->threads.size();
    for (auto& [key, t] : state_->threads) t.detach();
    state_->threads.clear();
    return left;
}

std::size_t SessionThreads::running() const {
    std::lock_guard lock(state_->mutex);
    // A detached thread that reports later leaves a key without a handle. One key and no handles
    // must give 0, not wrap round to a huge unsigned number.
    return state_->threads.size() - std::min(state_->ended.size(), state_->threads.size());
}

bool Session::start(ReplyFn reply, std::map<std::string, std::string> cookies, SessionThreads* threads) {
    cookies_ = std::move(cookies);
    ReplyFn first;
    {
        // Bounded like any answer, so that a shutdown answers it and lets go of the request.
        std::lock_guard lock(mutex_);
        first = bounded(std::move(reply));
    }
    // The body holds a shared pointer to the session, so the object outlives its removal from any
    // map until threadMain returns. The session must therefore be owned by a shared_ptr before
    // start is called.
    auto body = [self = shared_from_this(), first]() mutable {
        self->threadMain(std::move(first));
        self.reset();
    };
    bool started = false;
    if (threads) {
        started = threads->start(std::move(body));
    } else {
        try {
            std::thread(std::move(body)).detach();
            started = true;
        } catch (const std::system_error&) {
        }
    }
    if (!started) {
        log::error(id_, "no thread for a new session");
        finished_ = true;
        std::lock_guard lock(mutex_);
        // The first reply is dropped without being called; the caller learns from the false result
        // that the request is still open.
        waiting_.clear();
    }
    return started;
}

// Wraps a reply so that it is given at most once, by the session or by expireWaiting, whichever
// sets done first. Copies of the returned function share one Waiting, so calling two of them still
// answers once. The caller must hold mutex_, since waiting_ is changed here.
ReplyFn Session::bounded(ReplyFn fn) {
    auto w = std::make_shared<Waiting>();
    w->fn = std::move(fn);
    w->since = std::chrono::steady_clock::now();
    std::erase_if(waiting_, [](const auto& x) { return x->done.load(); });
    waiting_.push_back(w);
    return [w](Reply r) {
        if (w->done.exchange(true)) return;
        // Let go of the request once answered: it holds a connection of the HTTP server.
        ReplyFn answer = std::move(w->fn);
        // The entry can stay in waiting_ until the next sweep, and a moved-from std::function need
        // not be empty.
        w->fn = nullptr;
        answer(std::move(r));
    };
}

void Session::expireWaiting(std::chrono::steady_clock::time_point now,
                            std::chrono::steady_clock::duration bound) {
    std::vector<std::shared_ptr<Waiting>> late;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(waiting_, [&](const auto& w) {
            if (w->done) return true;
            // A wait exactly as long as the bound stays: with 20 seconds, a request is let go only
            // when it is older than that.
            if (now - w->since <= bound) return false;
            late.push_back(w);
            return true;
        });
    }
    for (auto& w : late) {
        // The session may have answered between the two loops; then its answer stands.
        if (w->done.exchange(true)) continue;
        log::warn(id_, "a request waited too long for its session and was asked to come again");
        ReplyFn fn = std::move(w->fn);
        w->fn = nullptr;
        // Only the request is given up, not its event, which stays queued and still runs. A
        // numbered event's real answer is kept in lastReply_, where the browser finds it when it
        // sends the same number again.
        fn(Reply{json::object{{"error", "busy"}}, {}, 503, {}});
    }
}

// Returns false without calling the reply when the session is over or the queue is full. Once it
// returns true, the reply belongs to the session and expireWaiting can answer it as well.
bool Session::post(Event ev, ReplyFn reply, std::map<std::string, std::string> cookies) {
    std::unique_lock lock(mutex_);
    if (finished_ || stop_) return false;
    // Number 0 marks an event without numbering, which is never taken for a repeat. With lastSeq_
    // at 7, events 7 and 3 are repeats and 8 is new.
    const bool repeat = ev.seq > 0 && ev.seq <= lastSeq_;
    // Refused before its reply is registered: the caller answers it, and nothing else may.
    if (!repeat && queue_.size() >= kMaxQueued) return false;
    lastSeen_ = std::chrono::steady_clock::now();
    reply = bounded(std::move(reply));
    if (repeat) {
        // The browser sent an event again because its answer was lost on the way: answer it
        // with what the first one got, and never run it twice.
        if (ev.seq == lastSeq_ && lastReply_) {
            // Copied under the lock and sent after it, so that the reply does not run while mutex_
            // is held.
            Reply copy = *lastReply_;
            lock.unlock();
            reply(std::move(copy));
        } else if (ev.seq == lastSeq_) {
            // The first copy is still queued or running, so this reply is parked until that one is
            // answered. A further repeat takes its place; the parked one replaced is then left to
            // expireWaiting.
            duplicateWaiter_ = std::move(reply);
        } else {
            // The answer to an older number is no longer kept, so the browser gets an empty one.
            lock.unlock();
            reply(Reply{{}, {}, 200, Ops{}});
        }
        return true;
    }
    if (ev.seq > 0) {
        lastSeq_ = ev.seq;
        lastReply_.reset();
        duplicateWaiter_ = nullptr;
        // Keeps the answer for a repeat, but only while this is still the newest number: if 8 has
        // been posted before 7 is answered, the answer to 7 must not be stored as that of 8. The
        // parked repeat gets a copy first, because the last call moves the answer away.
        reply = [this, seq = ev.seq, inner = std::move(reply)](Reply r) {
            ReplyFn duplicate;
            {
                std::lock_guard guard(mutex_);
                if (seq == lastSeq_) {
                    lastReply_ = r;
                    duplicate = std::move(duplicateWaiter_);
                    duplicateWaiter_ = nullptr;
                }
            }
            if (duplicate) duplicate(r);
            inner(std::move(r));
        };
    }
    queue_.push_back(Pending{std::move(ev), std::move(reply), std::move(cookies)});
    wake_.notify_one();
    return true;
}

// Queues work for the session thread from any other thread. False means that the task was not
// taken and will not run.
bool Session::call(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (finished_ || stop_ || tasks_.size() >= kMaxQueued) return false;
    tasks_.push_back(std::move(task));
    wake_.notify_one();
    return true;
}

bool Session::reattach(ReplyFn reply, std::map<std::string, std::string> cookies, int w, int h) {
    std::lock_guard lock(mutex_);
    if (finished_ || stop_) return false;
    lastSeen_ = std::chrono::steady_clock::now();
    // The new page numbers its events from one again.
    lastSeq_ = 0;
    lastReply_.reset();
    // The parked reply is still listed in waiting_, so its request ends as busy once its time is
    // over.
    duplicateWaiter_ = nullptr;
    Pending p;
    // A session stuck in a long call answers busy meanwhile, like any request.
    p.reply = bounded(std::move(reply));
    p.cookies = std::move(cookies);
    p.reattach = true;
    p.width = w;
    p.height = h;
    // Queued behind the old page's events, which therefore run before the screen is drawn anew.
    queue_.push_back(std::move(p));
    wake_.notify_one();
    return true;
}

// Only raises the flag and wakes the thread: a handler at work goes on until it next waits.
// Setting the flag under the mutex keeps the wake-up from falling between a waiter's check and its
// sleep.
void Session::terminate() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    wake_.notify_all();
}

void Session::threadMain(ReplyFn firstReply) {
    awaiting_.push_back(std::move(firstReply));
    bool fatal = false;
    try {
        module_ = app_.makeModule(*this);
        app_.start(*this);
        // The condition never comes true, so this loop is left only by an exception.
        runUntil([] { return false; });
    } catch (const SessionEnded&) {
    } catch (const std::exception& e) {
        log::error(id_, std::string("session stopped by an error: ") + e.what());
        fatal = true;
        std::string message = sanitizeUtf8(e.what());
        outbox_.push_back(json::object{{"op", wire::op::fatal},
                                       {"message", message},
                                       {"html", app_.errorPage ? app_.errorPage(message) : std::string()}});
    }
    {
        // post, call and reattach test finished_ under this same mutex, so nothing can be queued
        // after the swap below and stay unanswered.
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    flush(!fatal);
    // Requests that came in while the session was ending learn that it is gone.
    std::deque<Pending> rest;
    std::deque<std::function<void()>> tasks;  // dropped: nobody waits for them
    {
        std::lock_guard lock(mutex_);
        rest.swap(queue_);
        tasks.swap(tasks_);
    }
    for (auto& p : rest) {
        Ops end;
        end.add(json::object{{"op", wire::op::end}});
        p.reply(Reply{{}, {}, 200, std::move(end)});
    }
    // Screens go before the session module whose connection they use.
    dialogs_.clear();
    // stack_ holds plain pointers to forms owned by live_, so it is emptied before them.
    stack_.clear();
    live_.clear();
    dying_.clear();
    module_.reset();
    log::debug(id_, "session thread ended");
}

// Sleeps for d on the session thread without handling events. A terminate cuts the sleep short,
// and the caller is left by SessionEnded.
void Session::pause(std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, d, [&] { return stop_.load(); })) throw SessionEnded{};
}

// The event loop, used for the whole session and again inside a handler that waits for an answer.
// depth_ tells how many loops are nested and falls again when one is left by an exception. waits_
// only grows, which lets dispatchEvent see whether a handler waited.
void Session::runUntil(const std::function<bool()>& done) {
    ++depth_;
    ++waits_;
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } guard{depth_};
    while (!done()) {
        if (ending_) throw SessionEnded{};
        std::optional<Pending> p = waitEvent();
        if (p) dispatch(*p);
        // Between two events of the outermost loop no handler runs: closed forms may go now.
        if (depth_ == 1) dying_.clear();
    }
    // An inner loop whose condition came true returns even when the session is ending, so that its
    // handler can finish; the outermost one throws instead.
    if (ending_ && depth_ == 1) throw SessionEnded{};
}

std::optional<Session::Pending> Session::waitEvent() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Sending is put off while work is queued. The lock is released for it, and an event that
        // arrives meanwhile is caught by the condition of the wait below, which is tested before
        // sleeping.
        if (queue_.empty() && tasks_.empty() && !stop_) {
            lock.unlock();
            flush();
            lock.lock();
        }
        // A push whose channel is held wakes the session too: its difference goes out above.
        idle_ = true;
        wake_.wait(lock, [&] { return stop_ || !queue_.empty() || !tasks_.empty() || (pushed_ && poller_); });
        idle_ = false;
        // What the browser was brought meanwhile is shown first: what follows starts from it.
        if (!advanced_.empty()) {
            auto advanced = std::exchange(advanced_, {});
            lock.unlock();
            takeAdvanced(std::move(advanced));
            lock.lock();
        }
        // Tested before the queues, so a terminated session starts no more of its queued work.
        if (stop_) throw SessionEnded{};
        // Tasks go ahead of events. The empty result sends runUntil back to its condition, which
        // the task may have made true.
        if (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            ++activity_;
            lock.unlock();
            runTask(task);
            return std::nullopt;
        }
        if (!queue_.empty()) {
            Pending p = std::move(queue_.front());
            queue_.pop_front();
            ++activity_;
            return p;
        }
    }
}

void Session::runTask(const std::function<void()>& task) {
    // No browser waits for it: its changes go out with the next event's answer.
    try {
        task();
    } catch (const SessionEnded&) {
        // Passed on so that it reaches threadMain instead of being logged as a failed task.
        throw;
    } catch (const std::exception& e) {
        log::warn(id_, std::string("task failed: ") + e.what());
    }
}

void Session::dispatch(Pending& p) {
    if (p.reattach) return redrawAll(p);
    cookies_ = std::move(p.cookies);
    // Handed over before the handler runs: if the handler asks a modal question, the flush in the
    // nested loop answers this event with that question. Otherwise the browser would wait for the
    // handler, and the handler for the browser.
    awaiting_.push_back(std::move(p.reply));
    try {
        // Asked before each event of a signed-in session. When the answer is no, the event is not
        // run, and the loop throws at its next round.
        if (signedIn_ && app_.stillSignedIn && !app_.stillSignedIn(*this)) return end();
        dispatchEvent(p.event);
        const std::string& n = p.event.name;
        if (signedIn_ && app_.afterEvent && n != wire::ev::ack && n != wire::ev::sync &&
            n != wire::ev::resize)
            app_.afterEvent(*this);
    } catch (const SessionEnded&) {
        throw;
    } catch (const std::exception& e) {
        // What no handler caught is shown in a message box; the session goes on.
        log::warn(id_, "unhandled error in " + p.event.form + "." + p.event.control + ": " + e.what());
        showMessage(html::text(e.what()));
    }
}

void Session::dispatchEvent(const Event& ev) {
    if (ev.name == wire::ev::ack) {
        // From here on the registry no longer ends the session as one that never reached a
        // browser.
        acknowledged_ = true;
        return;
    }
    // Nothing to run: its answer carries what changed since the last one.
    if (ev.name == wire::ev::sync) return;
    if (ev.name == wire::ev::resize) {
        auto w = ev.params.find("width"), h = ev.params.find("height");
        // Both sizes must be integers or neither is taken. They are held between 100 and 10000, so
        // a width of 50 becomes 100.
        if (w != ev.params.end() && w->value().is_int64() && h != ev.params.end() && h->value().is_int64()) {
            screenWidth_ = static_cast<int>(std::clamp<std::int64_t>(w->value().as_int64(), 100, 10000));
            screenHeight_ = static_cast<int>(std::clamp<std::int64_t>(h->value().as_int64(), 100, 10000));
        }
        return;
    }
    if (ev.name == wire::ev::answer) {
        auto id = ev.params.find("dialog");
        if (id == ev.params.end() || !id->value().is_int64()) return;
        auto it = dialogs_.find(static_cast<int>(id->value().as_int64()));
        if (it == dialogs_.end()) {
            log::warn(id_, "answer to a question that is not open dropped");
            return;
        }
        // Taken out and erased before it is called, so the callback may open a new question, and a
        // second answer to the same id is dropped.
        auto answer = std::move(it->second.answer);
        dialogs_.erase(it);
        // A missing or wrongly typed value counts as no, and as empty text.
        bool yes = false;
        std::string text;
        if (auto y = ev.params.find("yes"); y != ev.params.end() && y->value().is_bool())
            yes = y->value().as_bool();
        if (auto t = ev.params.find("text"); t != ev.params.end() && t->value().is_string())
            text = leftChars(std::string(t->value().as_string()), kMaxPromptChars);
        if (answer) answer(yes, std::move(text));
        return;
    }
    Form* form = nullptr;
    Control* control = nullptr;
    bool tile = false;
    if (!accepts(ev, form, control, tile)) {
        // A tap on a control that a redraw took away, hid or disabled while the tap was on its way:
        // the form may still tell the waiter what became of it.
        const bool late = form && ev.name == wire::ev::click && !ev.control.empty() && dialogs_.empty() &&
                          form == topForm() && (control == nullptr || (!tile && !control->interactive()));
        if (late && form->lateClick(ev.control)) {
            log::debug(id_, "late click on " + ev.form + "." + ev.control + " answered by its form");
            return;
        }
        log::warn(id_, "event dropped: " + ev.name + " on " + ev.form + "." + ev.control);
        return;
    }
    // Applied before the handler runs, so that it reads what was just typed. A timer on a form
    // beneath others brings no values in.
    if (form == topForm()) applyValues(*form, ev.values);
    const auto started = std::chrono::steady_clock::now();
    // Logs the time when the scope is left. A handler that took 2500 ms gives a warning, but if
    // waits_ grew meanwhile because it asked a question, the same 2500 ms goes to debug.
    struct Timing {
        const Session& s;
        const Event& ev;
        std::chrono::steady_clock::time_point started;
        int waits;
        // Also when the handler leaves by an error. A handler that waited in a modal loop counts
        // the waiter's time too: it is not slow, and stays at debug level.
        ~Timing() {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            started)
                          .count();
            std::string line = "event " + ev.name + " on " + ev.form + "." + ev.control + " took " +
                               std::to_string(ms) + " ms";
            if (ms > kSlowEventMs && s.waits_ == waits)
                log::warn(s.id(), line);
            else
                log::debug(s.id(), line);
        }
    } timing{*this, ev, started, waits_};
    // For a picture's button, control is the one showing the picture, while ev.control names the
    // button.
    if (tile)
        control->tapPicture(ev.control);
    else
        control->handleEvent(ev);
}

void Session::redrawAll(Pending& p) {
    // Answers still owed to the page that is gone get what changed, so that what follows is drawn
    // whole for the new one.
    flush();
    sent_.clear();
    sentStack_.clear();
    // The new page numbers the answers from one again; what the old one was owed is gone with it.
    answers_ = 0;
    ReplyFn oldChannel;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock and answered after it, so that the old page's held request does
        // not stay open.
        oldChannel = std::exchange(poller_, nullptr);
        lastPush_.reset();
        lastPushNumber_ = 0;
        pushed_ = false;
    }
    if (oldChannel) oldChannel(Reply{json::object{{"changed", false}}, {}, 200, {}});
    screenWidth_ = std::clamp(p.width, 100, 10000);
    screenHeight_ = std::clamp(p.height, 100, 10000);
    cookies_ = std::move(p.cookies);
    // Open questions are sent again under their old ids, so the new page's answers still find them
    // in dialogs_.
    for (const auto& [id, d] : dialogs_) outbox_.push_back(d.op);
    awaiting_.push_back(std::move(p.reply));
    log::info(id_, "session taken back by a reloaded page");
}

// Decides whether an event may run and finds its target. form and control can be set even when the
// result is false; dispatchEvent uses them to recognise a late click.
bool Session::accepts(const Event& ev, Form*& form, Control*& control, bool& tile) {
    form = nullptr;
    tile = false;
    for (auto& [type, f] : live_)
        if (f->name() == ev.form && f->isShown()) form = f.get();
    if (!form) return false;
    if (ev.name == wire::ev::timer) {
        // A timer ticks for any live form on the screen, also beneath others.
        control = form->find(ev.control);
        return control && control->kind() == "timer" && control->enabled() &&
               control->takesEvent(wire::ev::timer);
    }
    // An open question blocks everything but timers and the events handled earlier, and only the
    // top form takes input.
    if (!dialogs_.empty() || form != topForm()) return false;
    // An event without a control name is meant for the form itself.
    if (ev.control.empty()) {
        control = form;
        return form->takesEvent(ev.name);
    }
    control = form->find(ev.control);
    if (control) return control->interactive() && control->takesEvent(ev.name);
    // A button of a picture a control shows: the picture's own, there and tappable.
    control = form->showingTile(ev.control);
    tile = control != nullptr;
    return control && ev.name == wire::ev::click && control->interactive() &&
           control->pictureTakesTap(ev.control);
}

// Takes over typed text, skipping unknown controls, those that take no value or cannot be used
// now, and values that are not strings. Longer text is cut to kMaxValueChars.
void Session::applyValues(Form& form, const json::object& values) {
    auto snap = sent_.find(form.name());
    for (const auto& kv : values) {
        Control* c = form.find(kv.key());
        if (!c || !c->takesValue() || !c->interactive() || !kv.value().is_string()) continue;
        std::string v = leftChars(std::string(kv.value().as_string()), kMaxValueChars);
        c->applyValue(v);
        // The browser already shows this text: record it as sent, so that it is not echoed back
        // over what the waiter typed since.
        if (snap != sent_.end())
            for (auto& [name, cs] : snap->second.controls)
                if (name == c->name()) {
                    // Changes a copy, so that another holder of the old properties does not see
                    // them change.
                    auto props = std::make_shared<json::object>(*cs.props);
                    (*props)["text"] = json::string(v);
                    cs.props = std::move(props);
                }
    }
}

// The form is listed before onCreate runs, so code called from there already finds it in live_.
// The shared pointer held here keeps it alive even if it closes itself meanwhile.
void Session::adopt(std::type_index type, std::shared_ptr<Form> f) {
    live_[type] = f;
    f->created_ = true;
    f->onCreate();
}

void Session::formShown(Form& f) {
    if (!signedIn_ && app_.signsIn && app_.signsIn(f)) signedIn_ = true;
    // Removing it first keeps each form on the stack once: with A, B, C open, showing A gives B,
    // C, A.
    stack_.erase(std::remove(stack_.begin(), stack_.end(), &f), stack_.end());
    stack_.push_back(&f);
}

void Session::formHidden(Form& f) {
    stack_.erase(std::remove(stack_.begin(), stack_.end(), &f), stack_.end());
}

// Moves the form to dying_ instead of destroying it, because one of its own handlers may be the
// caller. The outermost loop destroys it later.
void Session::formClosed(Form& f) {
    formHidden(f);
    for (auto it = live_.begin(); it != live_.end(); ++it) {
        if (it->second.get() == &f) {
            dying_.push_back(std::move(it->second));
            live_.erase(it);
            break;
        }
    }
}

Form* Session::topForm() const {
    return stack_.empty() ? nullptr : stack_.back();
}

void Session::uncovered() {
    if (unwinding_ || ending_) return;
    if (Form* f = topForm(); f && !f->isClosed()) f->onUncovered();
}

// Closes forms from the top until stop accepts one. With A, B, C open and stop accepting A, C and
// B are closed, and A is told once that it is uncovered, not after each close. Returns null when
// no form is left.
Form* Session::unwindTo(const std::function<bool(const Form&)>& stop) {
    {
        // Puts back the earlier value, so an unwind started inside another leaves the flag set for
        // the outer one.
        struct Unwinding {
            bool& b;
            bool before;
            ~Unwinding() { b = before; }
        } guard{unwinding_, unwinding_};
        unwinding_ = true;
        while (Form* f = topForm()) {
            if (stop(*f)) break;
            f->close();
            if (topForm() == f) break;  // a form that did not leave: nothing below is reached
        }
    }
    uncovered();
    return topForm();
}

void Session::showMessage(const Html& text) {
    outbox_.push_back(json::object{{"op", wire::op::message}, {"html", text.markup}});
}

void Session::errorReport(std::string_view text, const std::exception& e) {
    log::warn(id_, std::string(text) + " - " + e.what());
    showMessage(
        Html{html::escape(text) + "\r" + html::escape(errorClassName(e)) + "\r" + html::escape(e.what())});
}

// Keeps a copy of the operation with its id, for redrawAll to send again after a reload.
int Session::openDialog(json::object op, std::function<void(bool, std::string)> answer) {
    int id = nextDialog_++;
    op["id"] = id;
    dialogs_[id] = Dialog{std::move(answer), op};
    outbox_.push_back(std::move(op));
    return id;
}

// Blocks the calling handler while a nested loop goes on handling events, until the answer
// arrives.
bool Session::ask(const Html& text) {
    bool done = false, result = false;
    int id =
        openDialog(json::object{{"op", wire::op::ask}, {"html", text.markup}}, [&](bool yes, std::string) {
            result = yes;
            done = true;
        });
    // The callback refers to this function's local variables, so it must not outlive them, also
    // when the wait is left by SessionEnded.
    struct Forget {
        Session* s;
        int id;
        ~Forget() { s->dialogs_.erase(id); }
    } forget{this, id};
    runUntil([&] { return done; });
    return result;
}

// Returns at once; the answer is called later from dispatchEvent, so what it captures must live
// until then.
void Session::ask(const Html& text, std::function<void(bool)> answer) {
    openDialog(json::object{{"op", wire::op::ask}, {"html", text.markup}},
               [a = std::move(answer)](bool yes, std::string) {
                   if (a) a(yes);
               });
}

void Session::prompt(const Html& text, std::string value, std::function<void(bool, std::string)> answer,
                     Keypad keypad) {
    json::object op{{"op", wire::op::prompt}, {"html", text.markup}, {"value", value}};
    if (keypad == Keypad::numeric) op["numeric"] = true;
    openDialog(std::move(op), std::move(answer));
}

void Session::notice(std::string_view title, std::string_view message) {
    outbox_.push_back(json::object{{"op", wire::op::notice}, {"title", title}, {"message", message}});
}

void Session::consoleLog(std::string_view line) {
    outbox_.push_back(json::object{{"op", wire::op::console}, {"line", line}});
}

void Session::callFrame(const Control& frame, std::string_view function, json::array args) {
    outbox_.push_back(json::object{{"op", wire::op::call},
                                   {"form", frame.form().name()},
                                   {"frame", frame.name()},
                                   {"function", function},
                                   {"args", std::move(args)}});
}

std::string Session::cookie(const std::string& name) const {
    auto it = cookies_.find(name);
    return it == cookies_.end() ? std::string() : it->second;
}

void Session::setCookie(const std::string& name, const std::string& value, int days) {
    // Multiplied as time_t, since an int product would overflow beyond 24855 days. For 30 days it
    // adds 2592000 seconds.
    std::time_t expires = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
    setCookies_.push_back(percentEncode(name) + "=" + percentEncode(value) + "; Path=/; Expires=" +
                          httpDate(expires) + "; SameSite=Lax; HttpOnly");  // no script reads them
    // Lets cookie() return the new value during the same event; the next event replaces the whole
    // map with what the browser sent.
    cookies_[name] = value;
}

// Max-Age is counted by the browser from the moment it receives the cookie, so no date is needed
// here.
void Session::setCookie(const std::string& name, const std::string& value, std::chrono::seconds maxAge) {
    setCookies_.push_back(percentEncode(name) + "=" + percentEncode(value) + "; Path=/; Max-Age=" +
                          std::to_string(maxAge.count()) + "; SameSite=Strict; HttpOnly");
    cookies_[name] = value;
}

void Session::clearCookie(const std::string& name) {
    // Max-Age=0 makes the browser drop the cookie; name and path must match those it was set with.
    setCookies_.push_back(percentEncode(name) + "=; Path=/; Max-Age=0; SameSite=Strict; HttpOnly");
    cookies_.erase(name);
}

// Only sets a flag: the running handler finishes first, and runUntil throws when it next comes
// round.
void Session::end() {
    ending_ = true;
}

}  // namespace quorvel::ui
