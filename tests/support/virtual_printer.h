#pragma once
// The virtual printer of the tests: the decoder of what a receipt printer got
// (printing/escpos_decoder.h, also behind quorvel-escpos) and a network printer to print to.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printing/escpos_decoder.h"

namespace quorvel::printing {

// A network receipt printer on 127.0.0.1 (an ephemeral port) for tests. Like a real port-9100
// printer it serves one connection at a time, keeps the bytes of each, and answers the status
// query DLE EOT n with the byte set for n (no answer when none is set).
class NetworkPrinter {
  public:
    struct Options {
        std::map<int, unsigned char> status;  // answer to DLE EOT n
        bool reads = true;  // false: accepts connections and never reads them, with a tiny buffer
        // Above 0: reads that many bytes of each connection, keeps them as that connection's
        // bytes at once, and then stops reading it (a printer that jams mid-ticket); tiny buffer.
        std::size_t stopsReadingAfter = 0;
        // A slow printer: waits this long after taking a connection before it reads it (the time a
        // real one spends printing the ticket before).
        std::chrono::milliseconds delay{0};
    };
    NetworkPrinter() : NetworkPrinter(Options{}) {}
    explicit NetworkPrinter(Options o);
    ~NetworkPrinter();
    NetworkPrinter(const NetworkPrinter&) = delete;
    NetworkPrinter& operator=(const NetworkPrinter&) = delete;

    int port() const { return port_; }
    std::string address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    // Bytes of every connection closed so far, in the order they were served.
    std::vector<std::string> connections() const;
    // Waits until n connections have been served and closed; false when that takes too long.
    bool waitForConnections(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Connections from now on are read to their end again (the printer is back).
    void readAll();
    // Connections from now on get these answers to DLE EOT n (paper put in, cover closed).
    void setStatus(std::map<int, unsigned char> status);
    // A port on 127.0.0.1 that nothing listens on (connections are refused).
    static int unusedPort();

  private:
    void serve();
    void serveConnection(int fd);

    Options options_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<std::string> done_;
    std::vector<int> held_;  // connections accepted and never read
    std::thread thread_;
};

}  // namespace quorvel::printing
