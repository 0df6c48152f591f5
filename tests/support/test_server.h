#pragma once
#include <functional>
#include <memory>
#include <string>

#include "fresh_db.h"
#include "platform/datetime.h"
#include "server/settings.h"
#include "server/tserver.h"
#include "session/app_context.h"

namespace quorvel::test {

// Settings for a server under test: loopback, a free port, the fresh database, the keys that
// the test passwords use.
Settings testSettings(const FreshDatabase& db);

// The real Quorvel server, in this process, on a free port.
class TestServer {
  public:
    explicit TestServer(const FreshDatabase& db, std::function<void(Settings&)> adjust = {}, Clock clock = {},
                        MonitorSettings monitor = {});
    ~TestServer();
    int port() const { return server_->port(); }
    Tserver& server() { return *server_; }
    const Settings& settings() const { return server_->settings(); }
    // What the sessions share: printer ports and the retry queue of failed prints.
    AppContext& context() { return *context_; }

    static constexpr const char* kCipherKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static constexpr int kScramble = 200;

  private:
    std::string fila_;  // its print queue file, its own while it lives
    std::shared_ptr<AppContext> context_;
    std::unique_ptr<Tserver> server_;
};

}  // namespace quorvel::test
