#pragma once
#include <string>
#include <string_view>

namespace quorvel::log {

enum class Level { debug = 0, info = 1, warn = 2, error = 3 };

// The process-wide log goes to standard error, one line per call. The level is set once at start.
void setLevel(Level level);
Level level();
bool parseLevel(std::string_view text, Level& out);

void write(Level level, std::string_view session, std::string_view message);
inline void debug(std::string_view s, std::string_view m) {
    write(Level::debug, s, m);
}
inline void info(std::string_view s, std::string_view m) {
    write(Level::info, s, m);
}
inline void warn(std::string_view s, std::string_view m) {
    write(Level::warn, s, m);
}
inline void error(std::string_view s, std::string_view m) {
    write(Level::error, s, m);
}

}  // namespace quorvel::log
