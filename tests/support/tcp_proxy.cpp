#include "tcp_proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <list>
#include <stdexcept>
#include <vector>

namespace quorvel::test {
namespace {

void closeFd(int& fd) {
    // -1 marks a descriptor as closed, so a second call does nothing and a failed constructor may
    // pass both of its descriptors, opened or not.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Non-blocking, and each write sent at once: the relay must not add a wait of its own to the
// small requests and answers of the database protocol.
void nonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) closeFd(fd);
    ::freeaddrinfo(found);
    return fd;
}

// One forwarded connection: the client's socket and the server's, and what waits to be written
// to each of them.
struct Pair {
    std::array<int, 2> fd{-1, -1};
    // pending[i] waits for fd[i]: what is read from the client (0) goes to pending[1].
    std::array<std::string, 2> pending;
    Pair() = default;
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    ~Pair() {
        closeFd(fd[0]);
        closeFd(fd[1]);
    }
};

}  // namespace

TcpProxy::TcpProxy(const std::string& host, int port) : targetHost_(host), targetPort_(port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port stays 0, so the kernel picks a free port, which getsockname() then reads back.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || wake_ < 0 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        closeFd(listener_);
        closeFd(wake_);
        throw std::runtime_error("the test proxy cannot listen");
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

TcpProxy::~TcpProxy() {
    thread_.request_stop();
    const std::uint64_t one = 1;
    // Ends the poll at once instead of after its timeout of up to a second. The sockets are closed
    // only after the assignment below has joined the thread that uses them.
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    thread_ = {};
    closeFd(listener_);
    closeFd(wake_);
}

void TcpProxy::cut() {
    set(Mode::cut);
}
void TcpProxy::restore() {
    set(Mode::forward);
}
void TcpProxy::freeze() {
    set(Mode::frozen);
}
void TcpProxy::stall(std::chrono::milliseconds atMost) {
    {
        std::lock_guard g(lock_);
        stallEnds_ = std::chrono::steady_clock::now() + atMost;
    }
    set(Mode::stalled);
}

void TcpProxy::set(Mode mode) {
    std::unique_lock g(lock_);
    mode_ = mode;
    // If asked_ was 3, this call waits for done_ to reach 4; a pass that takes in several changes
    // at once releases all their callers.
    const std::uint64_t ticket = ++asked_;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    // Back once the thread works in the new mode: after cut(), no connection is left.
    applied_.wait(g, [&] { return done_ >= ticket; });
}

void TcpProxy::run(std::stop_token stop) {
    std::list<Pair> pairs;
    std::vector<pollfd> polled;
    std::vector<std::pair<Pair*, int>> owners;  // for each polled socket past the first two
    Mode last = Mode::forward;
    while (!stop.stop_requested()) {
        Mode mode;
        {
            std::lock_guard g(lock_);
            mode = mode_;
            if (mode == Mode::cut) pairs.clear();
            // The end of a stall: a connection that had something under way when it began, sent
            // something since or ended is lost with what it held; an idle one goes on.
            if (last == Mode::stalled && mode != Mode::stalled)
                pairs.remove_if([](const Pair& p) {
                    pollfd f{p.fd[0], POLLIN | POLLRDHUP, 0};
                    return !p.pending[0].empty() || !p.pending[1].empty() || ::poll(&f, 1, 0) != 0;
                });
            last = mode;
            done_ = asked_;
        }
        applied_.notify_all();

        polled.assign({pollfd{wake_, POLLIN, 0}, pollfd{listener_, POLLIN, 0}});
        owners.clear();
        if (mode == Mode::stalled) {
            // Nothing is read or written: only a side that ends is looked for.
            for (Pair& p : pairs) {
                polled.push_back(pollfd{p.fd[0], POLLRDHUP, 0});
                owners.emplace_back(&p, 0);
            }
        } else if (mode == Mode::forward) {
            for (Pair& p : pairs) {
                for (int side = 0; side < 2; ++side) {
                    short events = 0;
                    // Read only what the other side has room for, so that nothing piles up here.
                    if (p.pending[1 - side].empty()) events |= POLLIN;
                    if (!p.pending[side].empty()) events |= POLLOUT;
                    polled.push_back(pollfd{p.fd[side], events, 0});
                    owners.emplace_back(&p, side);
                }
            }
        }
        int wait = 1000;
        if (mode == Mode::stalled) {
            std::lock_guard g(lock_);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                stallEnds_ - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1000));
        }
        if (::poll(polled.data(), polled.size(), wait) < 0 && errno != EINTR) return;

        if (polled[0].revents & POLLIN) {
            std::uint64_t count;
            [[maybe_unused]] auto n = ::read(wake_, &count, sizeof count);
        }
        if (polled[1].revents & POLLIN) {
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                if (mode == Mode::cut) {
                    ::close(client);  // refused
                } else {
                    int server = connectTo(targetHost_, targetPort_);
                    if (server < 0) {
                        ::close(client);
                    } else {
                        nonBlocking(client);
                        nonBlocking(server);
                        Pair& p = pairs.emplace_back();
                        p.fd = {client, server};
                    }
                }
            }
        }

        if (mode == Mode::stalled) {
            bool givenUp = false;
            for (std::size_t i = 2; i < polled.size(); ++i)
                givenUp = givenUp || (polled[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
            std::lock_guard g(lock_);
            if (mode_ == Mode::stalled && (givenUp || std::chrono::steady_clock::now() >= stallEnds_))
                mode_ = Mode::forward;  // the held ones go at the next turn
            continue;
        }

        std::vector<Pair*> closed;
        for (std::size_t i = 2; i < polled.size(); ++i) {
            auto [p, side] = owners[i - 2];
            const short got = polled[i].revents;
            if (got & POLLOUT) {
                std::string& out = p->pending[side];
                ssize_t n = ::send(p->fd[side], out.data(), out.size(), MSG_NOSIGNAL);
                if (n > 0) out.erase(0, static_cast<std::size_t>(n));
                if (n < 0 && errno != EAGAIN && errno != EINTR) closed.push_back(p);
            }
            if (got & (POLLIN | POLLHUP | POLLERR)) {
                char buf[65536];
                ssize_t n = ::recv(p->fd[side], buf, sizeof buf, 0);
                if (n > 0)
                    p->pending[1 - side].append(buf, static_cast<std::size_t>(n));
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    closed.push_back(p);  // one side ended: so does the other
            }
        }
        pairs.remove_if([&](const Pair& p) {
            for (Pair* c : closed)
                if (c == &p) return true;
            return false;
        });
    }
}

}  // namespace quorvel::test
