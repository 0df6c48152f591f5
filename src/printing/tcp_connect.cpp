/*
 * Opens the TCP connection to a printer, with one absolute deadline covering both the name lookup
 * and the connection attempts. procura turns the host into a list of socket addresses, and
 * conectaTcp tries them in order until one accepts. A refused address leads to the next one, while
 * a passed deadline ends the whole attempt with an exception. The error of the last address tried
 * decides which exception is thrown when none accepts.
 */
#include "printing/tcp_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "printing/port_errors.h"

namespace quorvel::printing {
namespace {

struct Endereco {
    sockaddr_storage addr{};
    socklen_t len = 0;
};

// getaddrinfo has no time-out of its own: it runs on a helper thread that is left behind when
// the deadline passes, so a slow name server never holds up a waiter.
struct Busca {
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m, like the two results below, which may be read only once this is true.
    bool pronta = false;
    int rc = 0;
    std::vector<Endereco> enderecos;
};

std::vector<Endereco> procura(const PortAddress& a, Clock::time_point deadline,
                              std::chrono::milliseconds timeout) {
    Endereco numerico;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&numerico.addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&numerico.addr);
    // A numeric IPv4 or IPv6 host is converted directly, with no helper thread and no name server
    // involved.
    if (inet_pton(AF_INET, a.host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(a.port));
        numerico.len = sizeof(sockaddr_in);
        return {numerico};
    }
    if (inet_pton(AF_INET6, a.host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(a.port));
        numerico.len = sizeof(sockaddr_in6);
        return {numerico};
    }

    auto busca = std::make_shared<Busca>();
    // The captures are copies, and the shared pointer keeps Busca alive, because this thread may
    // outlive the call that started it.
    std::thread([busca, host = a.host, port = std::to_string(a.port)] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // Without a socket type, getaddrinfo may return the same address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* res = nullptr;
        int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
        std::vector<Endereco> found;
        for (auto* p = res; rc == 0 && p; p = p->ai_next) {
            Endereco e;
            std::memcpy(&e.addr, p->ai_addr, p->ai_addrlen);
            e.len = p->ai_addrlen;
            found.push_back(e);
        }
        if (res) freeaddrinfo(res);
        std::lock_guard lock(busca->m);
        busca->rc = rc;
        busca->enderecos = std::move(found);
        busca->pronta = true;
        busca->cv.notify_all();
    }).detach();

    std::unique_lock lock(busca->m);
    // The predicate covers an answer that arrives before the wait begins as well as spurious
    // wake-ups.
    if (!busca->cv.wait_until(lock, deadline, [&] { return busca->pronta; }))
        throw erroTempoEsgotado(a, "ao procurar o endereço da impressora", timeout);
    if (busca->rc != 0 || busca->enderecos.empty())
        throw erroAoAbrir(a, "servidor \"" + a.host + "\" desconhecido (" + gai_strerror(busca->rc) + ")");
    return busca->enderecos;
}

}  // namespace

UniqueFd conectaTcp(const PortAddress& a, Clock::time_point deadline, std::chrono::milliseconds timeout) {
    int ultimoErro = 0;
    for (const auto& e : procura(a, deadline, timeout)) {
        UniqueFd fd(::socket(e.addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // Failures are kept rather than thrown, since a later address may still work, for example
        // IPv4 after an unreachable IPv6.
        if (!fd) {
            ultimoErro = errno;
            continue;
        }
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&e.addr), e.len) == 0) return fd;
        if (errno != EINPROGRESS) {
            ultimoErro = errno;
            continue;
        }
        short ev = waitFd(fd.get(), POLLOUT, deadline);
        // The deadline is shared by all addresses, so once it passes there is no time left to try
        // another.
        if (ev == 0) throw erroTempoEsgotado(a, "ao conectar com a impressora", timeout);
        int err = 0;
        socklen_t len = sizeof err;
        // A writable socket only means that the attempt has ended; SO_ERROR tells whether it
        // succeeded, with 0 for connected.
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err == 0) return fd;
        ultimoErro = err;
    }
    // The system may give up on an address before the deadline does; that is reported as a
    // time-out too.
    if (ultimoErro == ETIMEDOUT) throw erroTempoEsgotado(a, "ao conectar com a impressora", timeout);
    throw erroSemImpressora(a, motivoDoErro(ultimoErro));
}

}  // namespace quorvel::printing
