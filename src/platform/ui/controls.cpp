/*
 * Turns browser events into calls of the handlers that screens set on buttons, inputs, lists,
 * frames and timers. The list does the most work: clear() starts a numbered version, add() fills
 * it, and handleEvent() matches a tap's version and index with what the list holds now. Selection
 * and action word are stored before the handler runs, so that it can read them.
 */
#include "platform/ui/controls.h"

#include <algorithm>

#include "platform/log.h"

namespace quorvel::ui {
namespace {
// Handlers are copied before they run: a handler may free its own control (a map rebuild).
void run(const Handler& h) {
    if (h) {
        Handler copy = h;
        // The control may no longer exist when this returns, so the handleEvent methods call run
        // as their last step.
        copy();
    }
}
}  // namespace

void Button::handleEvent(const Event&) {
    run(onClick);
}

void Edit::handleEvent(const Event& ev) {
    // Anything but "change" runs onExit; this relies on takesEvent having let through only these
    // two events.
    run(ev.name == wire::ev::change ? onChange : onExit);
}

// The line feed goes between lines only: "a" then "b" gives "a\nb". Adding an empty line to an
// empty memo leaves it empty.
void Memo::addLine(std::string_view line) {
    std::string t = text();
    if (!t.empty()) t += '\n';
    t += line;
    setText(t);
}

// A final line feed yields an empty last line: "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string> Memo::lines() const {
    std::vector<std::string> out;
    std::string t = text();
    if (t.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = t.find('\n', start);
        std::string line = t.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

void ListBox::clear() {
    if (std::any_of(keys_.begin(), keys_.end(), [](const std::string& k) { return !k.empty(); })) {
        // Stored under the number still in force, before the increment below. The map is ordered
        // by version, so the entry dropped beyond kKeptVersions is the oldest. Lists without keys
        // store nothing, as no tap could be traced through them.
        earlier_[version_] = std::move(keys_);
        while (earlier_.size() > kKeptVersions) earlier_.erase(earlier_.begin());
    }
    // Needed even after the move, which leaves the vector in an unspecified state.
    keys_.clear();
    set("items", json::array());
    set("version", ++version_);
    itemIndex_ = -1;
}

// Appending keeps the version: the items already there keep their indexes, so a tap on the shorter
// list still means the same item.
void ListBox::add(const Html& item, std::string key) {
    json::value& items = mutableProp("items");
    // On a list never cleared, mutableProp has just created "items" as null.
    if (!items.is_array()) items = json::array();
    items.as_array().emplace_back(json::string(item.markup));
    // Brings keys_ to the number of earlier items, so that keys_[i] belongs to items[i] even when
    // items came in through assignProps.
    keys_.resize(items.as_array().size() - 1);
    keys_.push_back(std::move(key));
}

// If version 3 had keys A, B, C and the list now has C, A, index 2 of version 3 leads to C and
// returns 0. Items without a key are not traced, and a repeated key leads to its first place.
std::optional<std::size_t> ListBox::sameItem(std::int64_t seen, std::size_t index) const {
    auto then = earlier_.find(seen);
    if (then == earlier_.end() || index >= then->second.size() || then->second[index].empty())
        return std::nullopt;
    const std::string& key = then->second[index];
    auto now = std::find(keys_.begin(), keys_.end(), key);
    if (now == keys_.end()) return std::nullopt;
    return static_cast<std::size_t>(now - keys_.begin());
}

std::size_t ListBox::count() const {
    auto it = props().find("items");
    return it != props().end() && it->value().is_array() ? it->value().as_array().size() : 0;
}

std::string ListBox::selectedText() const {
    auto it = props().find("items");
    if (itemIndex_ < 0 || it == props().end() || !it->value().is_array()) return {};
    const auto& items = it->value().as_array();
    if (static_cast<std::size_t>(itemIndex_) >= items.size()) return {};
    return std::string(items[static_cast<std::size_t>(itemIndex_)].as_string());
}

void ListBox::handleEvent(const Event& ev) {
    // The index comes from the browser: it must name an item the list holds now.
    auto it = ev.params.find("index");
    if (it == ev.params.end() || !it->value().is_int64()) return;
    auto index = it->value().as_int64();
    if (index < 0) return;
    // An index counted in items the list no longer holds would pick another item: it counts only
    // for the version it was made on, or through the key of what it showed.
    auto v = ev.params.find("version");
    // A tap without an integer version counts as made on version 0, the number a list has until
    // its first clear().
    const std::int64_t visto = v != ev.params.end() && v->value().is_int64() ? v->value().as_int64() : 0;
    if (visto != version_) {
        auto same = sameItem(visto, static_cast<std::size_t>(index));
        if (!same) {
            log::debug("", "tap on " + name() + " dropped: the list changed since it was shown");
            return;
        }
        index = static_cast<std::int64_t>(*same);
    }
    // Still needed when the versions agree, because the browser's index has not yet been compared
    // with the item count.
    if (static_cast<std::size_t>(index) >= count()) return;
    itemIndex_ = static_cast<int>(index);
    // Only a short word of lower-case letters names an action drawn in the item; anything else
    // from the browser is a plain tap.
    acao_.clear();
    if (auto a = ev.params.find("acao"); a != ev.params.end() && a->value().is_string()) {
        std::string_view w = a->value().as_string();
        if (!w.empty() && w.size() <= 16 &&
            std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
            acao_ = std::string(w);
    }
    run(ev.name == wire::ev::click ? onClick : onDblClick);
}

void UrlFrame::handleEvent(const Event& ev) {
    std::string name;
    std::map<std::string, std::string> params;
    if (auto it = ev.params.find("name"); it != ev.params.end() && it->value().is_string())
        name = std::string(it->value().as_string());
    if (auto it = ev.params.find("args"); it != ev.params.end() && it->value().is_array()) {
        for (const auto& a : it->value().as_array()) {
            if (!a.is_string()) continue;
            std::string_view s = a.as_string();
            // Splits at the first '=' only: "a=b=c" gives a the value "b=c", and "a" alone gives
            // it an empty value. A repeated name keeps its last value.
            auto eq = s.find('=');
            if (eq == std::string_view::npos)
                params[std::string(s)] = "";
            else
                params[std::string(s.substr(0, eq))] = std::string(s.substr(eq + 1));
        }
    }
    if (onAjax) {
        // Copied for the same reason as in run, which takes only handlers without parameters.
        auto copy = onAjax;
        copy(name, params);
    }
}

void Timer::handleEvent(const Event&) {
    run(onTimer);
}

}  // namespace quorvel::ui
