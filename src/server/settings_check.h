#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "server/settings.h"

namespace quorvel {

// Reads the settings as Settings::load does, but tells every bad value and every key of the
// file that no setting reads, one message each (never the value: it may be a secret), instead
// of stopping at the first. What could not be read keeps its default.
Settings loadSettingsReportingProblems(const std::string& file, const std::map<std::string, std::string>& env,
                                       std::vector<std::string>& problems);

// The keys of the settings file that no setting reads: most often a typing error that would
// silently leave the default in place.
std::vector<std::string> unknownSettings(const std::string& file);

// The default database of the installation as the settings give it.
db::ConnectParams databaseParams(const Settings& s);

}  // namespace quorvel
