#pragma once
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace quorvel::db {

// Runs a script of statements separated by ";" (comments and quoted text respected), each
// committed on its own. COMMIT lines and isql's SET commands are skipped.
void runScript(Connection& conn, const std::string& script);
std::vector<std::string> splitScript(const std::string& script);

}  // namespace quorvel::db
