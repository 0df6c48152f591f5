#pragma once
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "printing/port.h"

namespace quorvel::db {
class Connection;
}

namespace quorvel {

// "quorvel check": everything an installer needs to know before the first waiter signs in.
// Reads the settings (every bad value and unknown key), attaches to the database, compares it
// with the tables and columns Quorvel uses, reads the operators and lists every printer path
// the back office stores with where the printer map sends it and whether it opens. With
// `printTest` (a stored printer path) it prints a short test page there, paper cut included.
// Writes one line per finding to `out`; answers the exit code: 0 when all is well, 1 when any
// problem was found.
int runCheck(const std::string& configFile, const std::map<std::string, std::string>& env,
             const std::string& printTest, std::ostream& out, bool install = false);

// At start, for the log: every printer path the back office stores that the printer map does not
// lead anywhere (a warning each, with the sectors that print there), and how many there are.
// The printer paths of `soTela` (kitchen stations shown on a display instead of paper) are left out.
void logPrintersAtStart(db::Connection& conn, const printing::PrinterPorts& ports,
                        const std::set<std::string>& soTela);

}  // namespace quorvel
