#pragma once
// The Firebird server the tests over TCP use: scripts/test starts it and names it in
// QUORVEL_TEST_FB_HOST / QUORVEL_TEST_FB_PASSWORD (and the folder it may write databases to in
// QUORVEL_TEST_FB_FOLDER).
#include <cstdlib>
#include <optional>
#include <string>

namespace quorvel::test {

struct FbServer {
    std::string host, password, folder;
};

// None when no server is named: the tests that need one skip.
inline std::optional<FbServer> fbServer() {
    const char* host = std::getenv("QUORVEL_TEST_FB_HOST");
    const char* password = std::getenv("QUORVEL_TEST_FB_PASSWORD");
    if (!host || !password) return std::nullopt;
    const char* folder = std::getenv("QUORVEL_TEST_FB_FOLDER");
    return FbServer{host, password, folder ? folder : "/var/lib/firebird/3.0/data"};
}

}  // namespace quorvel::test
