#pragma once
// The names of the wire protocol between a session and the browser client. The server, the test
// browser and web/client/client.js (whose header comment lists the same names) all speak it.
//
// A page load starts a session: POST /api/session with {"width", "height"} of the screen answers
// {"sid", "n", "ops"}. A reloaded page sends the "sid" it kept for its tab as well: a live session
// answers under a new "sid" with all its screens and open questions (the old id is refused from
// then on); an unknown one gets a new session, with "ended": "inactivity" when it timed out.
// Every event after that is one POST /api/event with the header
// X-Quorvel-Session: <sid> and the body
//     {"seq": n, "form": f, "control": c, "event": kind, "params": {...}, "values": {...}}
// where `values` holds the texts typed into the form's inputs since its last event. The answer is
// {"n": k, "ops": [{"op": name, ...}, ...]}: what changed on the session's screens while it
// handled the event, applied in order. The client sends one event at a time. Status 410 means
// the session is gone; 400 (malformed) and 429 (flooded) drop the event and the session goes on.
//
// The push channel: POST /api/poll {"have": k} with the same header is held by the server until
// the session's screens changed outside an event (another waiter opened a table) or about 25 s
// passed. Its answer carries the difference itself, {"n": k, "ops": [...]}, given by the
// session's thread once it handles no event (or, for a shared picture that replaces the one the
// browser shows while the session waits, by the thread that drew it, numbered as the session
// would); {"changed": false} when the time passed or a newer
// poll came. The client polls again at once, after a pause when the request failed; the screens'
// own timers keep working whether the channel is up or not.
//
// The order of the answers: every answer that carries the screens' difference (the first screen,
// an event's, the channel's) carries `n`, counting them from 1 for the page. The client applies
// them in the order of `n`: one that comes before an answer it follows (an event's answer that
// overtook the channel's, on another connection) waits for it, one it has applied already is
// dropped. `have` on a poll is the last `n` the page applied: when the channel's last answer is
// newer, the poll gets that answer again at once, so that one lost on the way is not lost. The
// client asks the channel again only once it holds no early answer (it would get the one it
// holds). An answer without `n` (to a repeat of an older event, the end of the session) carries
// no difference and is applied at once.
//
// The page runs only the server's own script files: every page is served with a
// Content-Security-Policy without inline script or eval (server/web_app.h), and what a screen
// asks of the browser beyond its forms (a notice, a console line, a call into a frame's page)
// is a named operation below with its data as JSON.
//
// `seq` numbers a session's events, so that a repeat is safe: when an answer is lost on the way
// the client sends the same event with the same `seq` again, and the session never runs it twice.
// It answers the repeat with what the first one got (once that is ready, if it still runs); a
// `seq` older than the last gets an empty answer.
#include <array>
#include <string_view>

namespace quorvel::ui::wire {

// Operations of an answer.
namespace op {
inline constexpr std::string_view form = "form";        // a form as a whole: props and controls
inline constexpr std::string_view formset = "formset";  // changed props of a form
inline constexpr std::string_view add = "add";          // a control, placed after its sibling `after`
inline constexpr std::string_view set = "set";          // changed props of a control (null: removed)
inline constexpr std::string_view remove = "remove";    // a control and all inside it
inline constexpr std::string_view close = "close";      // a form leaves the screen
inline constexpr std::string_view stack = "stack";      // the shown forms, bottom to top
inline constexpr std::string_view message = "message";  // a message box with an OK button
inline constexpr std::string_view ask = "ask";          // a yes/no question, answered by `answer`
inline constexpr std::string_view prompt = "prompt";    // a text prompt (`numeric`: the digit keypad)
// The page runs no code the server sends: what a screen does in the browser beyond its forms is
// one of these named operations, each with plain JSON data.
inline constexpr std::string_view notice = "notice";    // a passing notice: `title` and `message`
inline constexpr std::string_view console = "console";  // a line for the browser's console: `line`
// A call of the function `function` of the page in URL frame `frame` of form `form`, with the JSON
// values `args`, once the frames' pages have loaded; a page without that function is left alone.
inline constexpr std::string_view call = "call";
inline constexpr std::string_view end = "end";      // the session is over: reload the page
inline constexpr std::string_view fatal = "fatal";  // the session stopped on an error: its page
}  // namespace op

// Event kinds the client sends.
namespace ev {
inline constexpr std::string_view click = "click";        // a tap; on a list with the item `index`
inline constexpr std::string_view dblclick = "dblclick";  // a double tap on a list item `index`
inline constexpr std::string_view change = "change";      // an input's text changed
inline constexpr std::string_view exit = "exit";          // an input lost the focus
inline constexpr std::string_view ajax = "ajax";          // a frame's page: `name` and `args`
inline constexpr std::string_view timer = "timer";        // a timer's tick
inline constexpr std::string_view close = "close";        // the close button of a form's title bar
inline constexpr std::string_view answer = "answer";      // to question `dialog`: `yes` and `text`
inline constexpr std::string_view resize = "resize";      // the screen's new `width` and `height`
inline constexpr std::string_view ack = "ack";            // the first screen has arrived
inline constexpr std::string_view sync = "sync";          // does nothing: its answer brings what changed
}  // namespace ev

// The events a control may take; a control's props list those it takes, and the client sends
// only those.
inline constexpr std::array<std::string_view, 6> controlEvents{ev::click, ev::dblclick, ev::change,
                                                               ev::exit,  ev::ajax,     ev::timer};

}  // namespace quorvel::ui::wire
