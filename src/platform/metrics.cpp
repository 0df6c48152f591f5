/*
 * Counts how long events take and prints the totals in the Prometheus text format. Registry picks
 * the histogram for an event's kind, and that histogram adds the duration to relaxed atomic
 * counters, so threads record without a lock. Buckets hold separate counts while recording and are
 * summed up only when written.
 */
#include "platform/metrics.h"

#include <cstdio>

namespace quorvel::metrics {
namespace {
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}
}  // namespace

void Histogram::observe(std::chrono::steady_clock::duration d) {
    double s = std::chrono::duration<double>(d).count();
    // Only the first bound that fits is counted: 0.03 s goes to the 0.05 bucket. Anything over 5 s
    // enters no bucket and shows only in the total count.
    for (std::size_t i = 0; i < kBounds.size(); ++i)
        if (s <= kBounds[i]) {
            buckets_[i].fetch_add(1, std::memory_order_relaxed);
            break;
        }
    count_.fetch_add(1, std::memory_order_relaxed);
    sumMicros_.fetch_add(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count()),
        std::memory_order_relaxed);
}

void Histogram::write(std::string& out, std::string_view name, std::string_view labels) const {
    std::string sep = labels.empty() ? "" : ",";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBounds.size(); ++i) {
        // Prometheus expects each bucket to include all smaller ones: stored counts 2, 3, 1 are
        // written as 2, 5, 6.
        cumulative += buckets_[i].load(std::memory_order_relaxed);
        out += std::string(name) + "_bucket{" + std::string(labels) + sep + "le=\"" + number(kBounds[i]) +
               "\"} " + std::to_string(cumulative) + "\n";
    }
    // Read once, so that the +Inf bucket and the _count line show the same number. The counters
    // are loaded one by one, so observations made meanwhile may appear in some lines and not yet
    // in others.
    std::uint64_t count = count_.load(std::memory_order_relaxed);
    std::string braces = labels.empty() ? "" : "{" + std::string(labels) + "}";
    out += std::string(name) + "_bucket{" + std::string(labels) + sep + "le=\"+Inf\"} " +
           std::to_string(count) + "\n";
    // The sum is kept in whole microseconds, so it can be an integer counter, and is turned into
    // seconds here.
    out += std::string(name) + "_sum" + braces + " " +
           number(static_cast<double>(sumMicros_.load(std::memory_order_relaxed)) / 1e6) + "\n";
    out += std::string(name) + "_count" + braces + " " + std::to_string(count) + "\n";
}

void Registry::event(std::string_view kind, std::chrono::steady_clock::duration d) {
    // The search stops at the last entry without comparing it, so an unknown kind lands there;
    // "other" must therefore stay last in kKinds.
    std::size_t i = 0;
    while (i + 1 < kKinds.size() && kKinds[i] != kind) ++i;
    events_[i].observe(d);
}

std::string Registry::text() const {
    std::string out;
    out += "# HELP quorvel_event_seconds Time from the arrival of a session event to its answer, by kind.\n";
    out += "# TYPE quorvel_event_seconds histogram\n";
    for (std::size_t i = 0; i < kKinds.size(); ++i)
        events_[i].write(out, "quorvel_event_seconds", "kind=\"" + std::string(kKinds[i]) + "\"");
    return out;
}

// Needed for label values that come from outside; the kinds written by text() are fixed plain
// words.
std::string labelValue(std::string_view v) {
    std::string out;
    for (char c : v) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace quorvel::metrics
