/*
 * Runs a loopback TCP listener on one background thread that takes connections in turn, collects
 * the bytes each client sends and answers the status queries found among them. The port is known
 * before the thread starts, so a client may connect as soon as the constructor returns. Finished
 * byte strings go to the list guarded by the mutex, and the condition variable wakes those who
 * wait for them. A pipe polled beside the sockets lets the destructor end the thread's waits.
 */
#include "virtual_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvel::printing {

// ---- NetworkPrinter ----

NetworkPrinter::NetworkPrinter(Options o) : options_(std::move(o)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) throw std::runtime_error("socket failed");
    // Accepted sockets inherit the listener's small buffer, so a client that keeps writing soon
    // stalls instead of having its whole ticket taken in by the kernel.
    if (!options_.reads || options_.stopsReadingAfter > 0) {
        int small = 1;  // the kernel raises it to its minimum
        ::setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    // The port stays zero, so the kernel picks a free one at bind; getsockname then reads it back
    // into the same struct.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe(wake_) != 0) {
        ::close(listen_);
        throw std::runtime_error("test printer cannot listen");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

NetworkPrinter::~NetworkPrinter() {
    char x = 'x';
    // The byte is never read back, so the pipe stays readable: a connection being served ends on
    // it, and serve() then sees it too and returns. Descriptors are closed only after the join.
    [[maybe_unused]] auto n = ::write(wake_[1], &x, 1);
    thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::vector<std::string> NetworkPrinter::connections() const {
    std::lock_guard lock(m_);
    return done_;
}

bool NetworkPrinter::waitForConnections(std::size_t n, std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_);
    // Counts connections since the printer was made, not since this call, so those already
    // finished count too.
    return cv_.wait_for(lock, limit, [&] { return done_.size() >= n; });
}

int NetworkPrinter::unusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

void NetworkPrinter::serve() {
    while (true) {
        pollfd p[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) return;
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (!options_.reads) {
            held_.push_back(fd);
            continue;
        }
        serveConnection(fd);
    }
}

void NetworkPrinter::readAll() {
    std::lock_guard lock(m_);
    options_.stopsReadingAfter = 0;
}

void NetworkPrinter::setStatus(std::map<int, unsigned char> status) {
    std::lock_guard lock(m_);
    options_.status = std::move(status);
}

void NetworkPrinter::serveConnection(int fd) {
    std::string bytes;
    // Kept between reads, so a query split over two reads is still found once its last byte
    // arrives.
    std::size_t scanned = 0;
    std::size_t limit = 0;
    std::map<int, unsigned char> status;
    {
        // A copy taken once per connection: readAll() and setStatus() change the next connection,
        // not this one.
        std::lock_guard lock(m_);
        limit = options_.stopsReadingAfter;
        status = options_.status;
    }
    if (options_.delay.count() > 0) {
        pollfd w{wake_[0], POLLIN, 0};
        if (::poll(&w, 1, static_cast<int>(options_.delay.count())) > 0) {
            ::close(fd);
            return;
        }
    }
    while (true) {
        if (limit > 0 && bytes.size() >= limit) {
            // Jammed: what came so far is on paper, the rest is never taken.
            std::lock_guard lock(m_);
            // Held open, not closed, so the client sees a stalled printer and not a finished one.
            held_.push_back(fd);
            done_.push_back(std::move(bytes));
            cv_.notify_all();
            return;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        if (p[1].revents) break;
        char buf[4096];
        // Never reads past the limit: with 5000, a full first read of 4096 leaves at most 904 for
        // the next.
        std::size_t want = limit > 0 ? std::min(sizeof buf, limit - bytes.size()) : sizeof buf;
        auto n = ::read(fd, buf, want);
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
        // Answer each complete status query once.
        for (; scanned + 3 <= bytes.size(); ++scanned) {
            if (bytes[scanned] != 0x10 || bytes[scanned + 1] != 0x04) continue;
            auto it = status.find(static_cast<unsigned char>(bytes[scanned + 2]));
            if (it != status.end()) {
                char answer = static_cast<char>(it->second);
                ::send(fd, &answer, 1, MSG_NOSIGNAL);
            }
            // With the loop's own step this passes all three bytes of the query.
            scanned += 2;
        }
    }
    ::close(fd);
    {
        std::lock_guard lock(m_);
        done_.push_back(std::move(bytes));
    }
    cv_.notify_all();
}

}  // namespace quorvel::printing
