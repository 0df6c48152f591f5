#pragma once
// What the scenarios of the load benchmark share: its options, samples and their percentiles, the
// database of the benchmark's evening, the server's settings and its statement count.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace quorvel::bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTables = 100;

struct Options {
    fs::path binary;
    fs::path source = QUORVEL_SOURCE_DIR;
    std::vector<int> sessions{1, 10, 50};
    int seconds = 30;  // of each phase
    int port = 8099;
    std::string scenario = "map";  // or "lines", "kitchen"
    int displays = 8;              // kitchen displays of the "kitchen" scenario
    // Where the server finds the database: "embedded" (the file in this process's engine), "tcp"
    // (the local Firebird server, as scripts/firebird-server starts it) or "proxy" (that server
    // through a relay adding `delayUs` each way).
    std::string db = "embedded";
    int delayUs = 1000;
    // Tables of the map scenario's evening (every third one open); kTables unless --tables.
    int tables = kTables;
    // A second server binary (the build before a change) measured beside `binary` in the same run.
    fs::path compare;
    // Filled from `db` at start.
    std::string dbHost;
    int dbPort = 3050;
    std::string dbPassword = "masterkey";
};

db::ConnectParams paramsOf(const Options& o, const fs::path& db);

double msSince(Clock::time_point t);

struct Samples {
    std::vector<double> ms;
    std::vector<std::size_t> bytes;
    int failures = 0;
    void add(const Samples& o);
};

double percentile(std::vector<double> v, double p);
double mean(const std::vector<std::size_t>& v);

// Runs a shell command; throws when it fails.
void run(const std::string& command);
// The demo database with the benchmark's evening on top (bench/seed.sql).
void makeDatabase(const Options& o, const fs::path& db);
// The server's settings for the benchmark; `extra` is TOML added at the end.
void writeConfig(const Options& o, const fs::path& file, const fs::path& db, const fs::path& dir,
                 const std::string& extra = {});
// The statements the server has sent to the database so far, from its metrics page.
double statementsSoFar(int port);
// A counter of the server's metrics page (`name` as it is written there); nullopt when the server
// does not count it (an older build).
std::optional<double> metricSoFar(int port, const std::string& name);

}  // namespace quorvel::bench
