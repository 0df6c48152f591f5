/*
 * Gathers the operations of an answer as JSON text and writes the whole answer out. Own text
 * collects in open_ until a shared piece arrives; the two then go into pieces_ one after the
 * other, so writeTo keeps the order in which they were added.
 */
#include "platform/ui/ops.h"

#include <utility>

#include "platform/ui/event.h"

namespace quorvel::ui {

void Ops::add(const json::object& op) {
    begin();
    open_ += json::serialize(op);
}

void Ops::addShared(Shared ops, std::size_t count) {
    if (count == 0 || !ops || ops->empty()) return;
    begin();
    // begin() has counted one of them already: for 3 operations this adds the other 2.
    count_ += count - 1;
    text(std::move(ops));
}

void Ops::begin() {
    if (count_++ > 0) open_ += ',';
}

void Ops::text(std::string_view own) {
    open_ += own;
}

void Ops::text(Shared shared) {
    if (!open_.empty()) pieces_.push_back(std::make_shared<const std::string>(std::exchange(open_, {})));
    pieces_.push_back(std::move(shared));
}

// From {a: 1, b: 2} to {a: 1, c: 3} the answer is {c: 3, b: null}.
json::object propsDelta(const json::object& before, const json::object& after) {
    json::object delta;
    for (const auto& kv : after) {
        auto it = before.find(kv.key());
        if (it == before.end() || it->value() != kv.value()) delta[kv.key()] = kv.value();
    }
    for (const auto& kv : before)
        if (!after.contains(kv.key())) delta[kv.key()] = nullptr;
    return delta;
}

std::string serialize(const Reply& r) {
    if (!r.ops) return json::serialize(r.body);
    std::string out = "{";
    for (const auto& kv : r.body) {
        // r.ops supplies this key below, and it must not appear twice.
        if (kv.key() == "ops") continue;
        out += json::serialize(json::string(kv.key()));
        out += ':';
        out += json::serialize(kv.value());
        out += ',';
    }
    out += "\"ops\":";
    r.ops->writeTo(out);
    out += '}';
    return out;
}

void Ops::writeTo(std::string& out) const {
    std::size_t size = open_.size() + 2;
    for (const auto& p : pieces_) size += p->size();
    out.reserve(out.size() + size);
    out += '[';
    for (const auto& p : pieces_) out += *p;
    out += open_;
    out += ']';
}

}  // namespace quorvel::ui
