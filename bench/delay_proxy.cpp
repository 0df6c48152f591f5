/*
 * Accepts TCP clients on a loopback port chosen by the kernel, opens one connection to the target
 * for each, and copies bytes between the two with a thread per direction. The constructor starts
 * the accept thread, which records each socket pair and starts its two relays. Sockets of a
 * connected pair stay open until the destructor, even after their relays have ended.
 */
#include "delay_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quorvel::bench {
namespace {
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}
void noDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}
}  // namespace

DelayProxy::DelayProxy(int targetPort, std::chrono::microseconds delay) : target_(targetPort), delay_(delay) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 64) != 0)
        throw std::runtime_error("the delay proxy cannot listen");
    // Binding to port 0 let the kernel choose, so the real number is read back here.
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept(); });
}

DelayProxy::~DelayProxy() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    // With the accept thread joined, nothing adds to the lists, so no lock is needed. Shutdown
    // wakes relays blocked in read; closing waits for the joins, so no relay can meet a reused
    // descriptor.
    for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
    for (auto& t : threads_) t.join();
    for (int fd : sockets_) close(fd);
}

void DelayProxy::accept() {
    while (!stop_) {
        int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(target_);
        if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(client);
            if (server >= 0) close(server);
            continue;
        }
        noDelay(client);
        noDelay(server);
        std::lock_guard lock(mutex_);
        sockets_.push_back(client);
        sockets_.push_back(server);
        threads_.emplace_back([this, client, server] { relay(client, server); });
        threads_.emplace_back([this, client, server] { relay(server, client); });
    }
}

void DelayProxy::relay(int from, int to) {
    char buf[64 * 1024];
    while (true) {
        const ssize_t n = read(from, buf, sizeof buf);
        if (n <= 0) break;
        // The next read waits too: three chunks read separately at 1000 us take at least 3 ms.
        std::this_thread::sleep_for(delay_);
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, buf + done, static_cast<std::size_t>(n - done));
            if (w <= 0) break;
            done += w;
        }
    }
    // The other direction ends too; the sockets are closed with the proxy.
    shutdown(to, SHUT_WR);
    shutdown(from, SHUT_RD);
}

}  // namespace quorvel::bench
