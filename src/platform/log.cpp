#include "platform/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace quorvel::log {
namespace {
std::atomic<int> gLevel{static_cast<int>(Level::info)};
std::mutex gWrite;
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
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string line = std::string(stamp) + " " + name(l) + " ";
    if (!session.empty()) line += "[" + std::string(session.substr(0, 8)) + "] ";
    line += message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    std::lock_guard lock(gWrite);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quorvel::log
