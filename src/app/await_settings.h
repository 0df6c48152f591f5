#pragma once
#include <map>
#include <optional>
#include <string>

#include "server/settings.h"

namespace quorvel {

// A new installation's settings file does not name the database yet (database.path). Rather than
// attach to a default path that leads nowhere and fill the log with connection errors, the
// program says so in one line, answers every request "not configured" (GET /healthz:
// {"status":"not configured"}, HTTP 503) and reads the file again whenever it changes. Answers the
// settings once the file names the database, or nothing when SIGINT or SIGTERM came first.
// `current` are the settings read from `file` at start (they say where to listen); `port` is the
// --port of the command line.
std::optional<Settings> awaitSettings(const std::string& file, const std::map<std::string, std::string>& env,
                                      std::optional<int> port, const Settings& current);

}  // namespace quorvel
