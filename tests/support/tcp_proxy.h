#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quorvel::test {

// A loopback TCP forwarder between the program under test and a server (the Firebird server),
// which a test uses to make the server go away or stop answering without touching the server.
// One thread forwards every connection; it is joined when the proxy goes.
class TcpProxy {
  public:
    // Listens on 127.0.0.1, on a free port, and forwards to `host`:`port`.
    TcpProxy(const std::string& host, int port);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const { return port_; }
    // Closes every connection and refuses new ones, as a server restarted or lost would.
    void cut();
    // Connections are accepted and forwarded again (the frozen ones too).
    void restore();
    // Connections stay open but no byte goes through any more: a server that stopped answering.
    void freeze();
    // Frozen until the program gives up on one of the connections (closes it, as a call cut short
    // does), `atMost` has passed, or restore(): then the connections that were waiting for an
    // answer are lost with what they held, the idle ones go on, and new ones go through. A network
    // that hangs as long as the program waits, and comes back by itself after a while.
    void stall(std::chrono::milliseconds atMost);

  private:
    enum class Mode { forward, cut, frozen, stalled };
    void set(Mode mode);
    void run(std::stop_token stop);

    int listener_ = -1;
    int wake_ = -1;  // an eventfd: the thread looks at the mode again
    int port_ = 0;
    std::string targetHost_;
    int targetPort_;
    std::mutex lock_;
    std::condition_variable applied_;
    Mode mode_ = Mode::forward;
    std::chrono::steady_clock::time_point stallEnds_;
    std::uint64_t asked_ = 0, done_ = 0;  // mode changes asked for, and applied by the thread
    std::jthread thread_;                 // last: stops before what it uses goes
};

}  // namespace quorvel::test
