#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/protocol.h"

namespace quorvel::metrics {

// Counts of observations by upper bound, and their sum: a Prometheus histogram.
class Histogram {
  public:
    static constexpr std::array<double, 11> kBounds{0.001, 0.005, 0.01, 0.025, 0.05, 0.1,
                                                    0.25,  0.5,   1.0,  2.5,   5.0};
    void observe(std::chrono::steady_clock::duration d);
    // Observations so far.
    std::uint64_t count() const { return count_.load(std::memory_order_relaxed); }
    // The lines of the histogram `name` with the labels `labels` ("kind=\"click\"" or empty).
    void write(std::string& out, std::string_view name, std::string_view labels) const;

  private:
    std::array<std::atomic<std::uint64_t>, kBounds.size()> buckets_{};  // not cumulative
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> sumMicros_{0};
};

// Observes the time from its construction to its end into `h` (none when null), however the
// scope is left.
class Timed {
  public:
    explicit Timed(Histogram* h) : h_(h), start_(std::chrono::steady_clock::now()) {}
    ~Timed() {
        if (h_) h_->observe(std::chrono::steady_clock::now() - start_);
    }
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

  private:
    Histogram* h_;
    std::chrono::steady_clock::time_point start_;
};

// What the server counts while it works, owned by the server's context. Safe to use from many
// threads.
class Registry {
  public:
    // Session events by kind (click, timer, ...): time from the event's arrival until its
    // answer went out. Unknown kinds are counted as "other", so a browser cannot grow the table.
    void event(std::string_view kind, std::chrono::steady_clock::duration d);

    // The counters in the Prometheus text format (sessions and queues are added by the caller,
    // which knows them).
    std::string text() const;

  private:
    // The event kinds of the wire protocol, and last the bucket of every other name.
    static constexpr std::array<std::string_view, 12> kKinds{
        ui::wire::ev::click,  ui::wire::ev::dblclick, ui::wire::ev::change, ui::wire::ev::exit,
        ui::wire::ev::ajax,   ui::wire::ev::timer,    ui::wire::ev::close,  ui::wire::ev::answer,
        ui::wire::ev::resize, ui::wire::ev::ack,      ui::wire::ev::sync,   "other"};
    std::array<Histogram, kKinds.size()> events_{};
};

// A label value in the Prometheus text format: backslash, quote and line feed escaped.
std::string labelValue(std::string_view v);

}  // namespace quorvel::metrics
