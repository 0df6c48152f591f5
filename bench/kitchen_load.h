#pragma once
#include <filesystem>

#include "load_common.h"

namespace quorvel::bench {

// Scenario "kitchen": kitchen displays (--displays, half the kitchen, half the bar) and waiters (the
// last of --sessions) at once. Waiters send orders from their phones, and for each the time from
// the send to its station's display showing the card, and from the tap on the display to the
// waiter's phone hearing it, are samples; the statements per second reaching the database are
// counted with one display and with all of them. See bench/README.md. Answers the exit code.
int kitchenScenario(const Options& o, const std::filesystem::path& dir, const std::filesystem::path& db);

}  // namespace quorvel::bench
