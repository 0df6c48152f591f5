// Slow connections: one client holding many connections open, each sending a request head a byte
// at a time, cannot shut the door on a waiter at another address.
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <future>
#include <thread>

#include "screens.h"
#include "test_server.h"

using namespace quorvel;
using namespace std::chrono_literals;
using test::TestBrowser;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// One connection of the attacker: a partial request head, then a byte now and then.
struct Slow {
    explicit Slow(net::io_context& io) : socket(io) {}
    tcp::socket socket;
    std::size_t sent = 0;
    bool closed = false;
};

void connectSlow(Slow& c, int port) {
    boost::system::error_code ec;
    c.socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)),
                     ec);
    c.sent = 0;
    c.closed = static_cast<bool>(ec);
    if (!ec) c.socket.non_blocking(true, ec);
}

// Sends one more byte of a head that never ends; true when the server has closed the connection.
bool trickle(Slow& c) {
    static const std::string head = "GET / HTTP/1.1\r\nHost: quorvel\r\nX-Slow: ";
    boost::system::error_code ec;
    char in[256];
    c.socket.read_some(net::buffer(in), ec);
    if (ec && ec != net::error::would_block) return true;
    const char byte = c.sent < head.size() ? head[c.sent] : 'a';
    c.socket.write_some(net::buffer(&byte, 1), ec);
    if (ec && ec != net::error::would_block) return true;
    if (!ec) ++c.sent;
    return false;
}

}  // namespace

TEST(SlowConnections, OneClientCannotHoldTheDoor) {
    constexpr std::size_t kPerAddress = 8;
    test::FreshDatabase db("attack_slow");
    test::TestServer server(db, [](Settings& s) {
        s.maxConnectionsPerAddress = static_cast<int>(kPerAddress);
        s.maxConnections = 24;
        s.headTimeoutSeconds = 1;
    });
    net::io_context io;
    std::vector<std::unique_ptr<Slow>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<Slow>(io));
        connectSlow(*slow.back(), server.port());
    }
    std::size_t mostOpen = 0, refusedAtOnce = 0, cutWhileSending = 0;
    // Every round sends a byte on each connection; one the server closed is opened again at once.
    auto round = [&] {
        for (auto& c : slow) {
            if (!c->closed && !trickle(*c)) continue;
            if (c->sent > 3)
                ++cutWhileSending;
            else
                ++refusedAtOnce;
            c->socket = tcp::socket(io);
            connectSlow(*c, server.port());
        }
        mostOpen = std::max(mostOpen, server.server().connections());
        std::this_thread::sleep_for(20ms);
    };
    // The head's deadline cuts a connection that keeps sending.
    for (int i = 0; i < 3000 && cutWhileSending == 0; ++i) round();
    EXPECT_GT(cutWhileSending, 0u);
    EXPECT_GE(refusedAtOnce, 40 - kPerAddress);

    // Meanwhile a phone at another address loads the page and signs in.
    auto waiter = std::async(std::launch::async, [&] {
        TestBrowser w(server.port());
        w.connectFrom("127.0.0.2");
        const int page = w.get("/");
        test::signIn(w, db);
        return std::make_pair(page, w.top());
    });
    while (waiter.wait_for(0s) != std::future_status::ready) round();
    auto [page, top] = waiter.get();
    EXPECT_EQ(page, 200);
    EXPECT_EQ(top, "fmain");
    // The attacker's own share, and the waiter's one or two connections.
    EXPECT_LE(mostOpen, kPerAddress + 2);
}
