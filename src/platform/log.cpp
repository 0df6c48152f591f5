/*
 * Filters messages by a process-wide level and writes each as one line to standard error. A line
 * is built and cleaned in the calling thread; the lock is held only while it is written, so
 * threads do not mix their output.
 */
#include "platform/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quorvel::log {
namespace {
// Atomic, because write reads it without taking the lock.
std::atomic<int> gLevel{static_cast<int>(Level::info)};
std::mutex gWrite;
constexpr std::size_t kMaxMessageBytes = 2000;
const char* name(Level l) {
    switch (l) {
        case Level::debug:
            return "debug";
        case Level::info:
            return "info";
        case Level::warn:
            return "warn";
        default:
            return "error";
    }
}
}  // namespace

void setLevel(Level level) {
    gLevel = static_cast<int>(level);
}
Level level() {
    return static_cast<Level>(gLevel.load());
}

// Matches the exact lower-case names that the log lines show. When none matches, out keeps its
// value, so the caller can set a default beforehand.
bool parseLevel(std::string_view t, Level& out) {
    for (Level l : {Level::debug, Level::info, Level::warn, Level::error})
        if (t == name(l)) {
            out = l;
            return true;
        }
    return false;
}

void write(Level l, std::string_view session, std::string_view message) {
    if (static_cast<int>(l) < gLevel.load()) return;
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    // The reentrant form fills a local struct, where localtime would share one buffer between
    // threads.
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " " + name(l) + " ";
    // Eight characters are enough to tell sessions apart in the log without printing the whole
    // identifier.
    if (!session.empty()) line += "[" + std::string(session.substr(0, 8)) + "] ";
    // Messages may quote what a browser sent: one line each, no terminal controls, bounded.
    line += message.substr(0, kMaxMessageBytes);
    // Runs before the line feed is added, so that the only one left ends the line. The cast keeps
    // UTF-8 bytes, which are negative where char is signed, from counting as controls.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    line += '\n';
    std::lock_guard lock(gWrite);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quorvel::log
