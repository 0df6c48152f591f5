#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::bench {

// A TCP relay on a loopback port of its own to `targetPort`, holding every chunk `delay` before
// passing it on, both ways: a back-office PC on the restaurant's network seen from the server.
class DelayProxy {
  public:
    DelayProxy(int targetPort, std::chrono::microseconds delay);
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;
    int port() const { return port_; }

  private:
    void accept();
    void relay(int from, int to);

    int target_, listener_ = -1, port_ = 0;
    std::chrono::microseconds delay_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<int> sockets_;  // shut down at the end, so that the relays stop reading
    std::vector<std::thread> threads_;
    std::thread acceptor_;
};

}  // namespace quorvel::bench
