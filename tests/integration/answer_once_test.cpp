// Every request is answered once, whatever ends first: a flooded queue, the waiting-time sweep,
// the end of the session or a shutdown. The windows are forced by a session held in a task.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <thread>

#include "screens.h"
#include "server/http_server.h"
#include "test_server.h"

using namespace quorvel;
using namespace std::chrono_literals;
using test::TestBrowser;

namespace {

// Holds a session's thread in a task until released.
struct Held {
    std::atomic<bool> running{false}, release{false};
};

std::shared_ptr<Held> hold(ui::Session& s) {
    auto h = std::make_shared<Held>();
    EXPECT_TRUE(s.call([h] {
        h->running = true;
        while (!h->release) std::this_thread::sleep_for(5ms);
    }));
    while (!h->running) std::this_thread::sleep_for(5ms);
    return h;
}

ui::Event syncEvent() {
    ui::Event ev;
    ev.name = "sync";
    return ev;
}

}  // namespace

// A request refused because its session's queue is full is answered by the web layer (429) and
// by nothing else: the sweep of requests that waited too long answers only the queued ones.
TEST(AnswerOnce, AnEventRefusedForAFullQueueIsNotAnsweredAgain) {
    test::FreshDatabase db("answer_once_full");
    test::TestServer server(db);
    TestBrowser b(server.port());
    b.open();
    auto session = server.server().sessions().find(b.sid());
    auto held = hold(*session);

    constexpr int kQueued = 64;
    std::vector<std::shared_ptr<std::atomic<int>>> answers;
    auto counting = [&answers](std::shared_ptr<std::atomic<int>> n) {
        answers.push_back(n);
        return [n](ui::Reply) { ++*n; };
    };
    for (int i = 0; i < kQueued; ++i)
        ASSERT_TRUE(session->post(syncEvent(), counting(std::make_shared<std::atomic<int>>(0)), {}));
    auto refused = std::make_shared<std::atomic<int>>(0);
    EXPECT_FALSE(session->post(syncEvent(), [refused](ui::Reply) { ++*refused; }, {}));
    // Over HTTP the same refusal is a 429, and the browser's next event gets through later.
    EXPECT_EQ(b.sendRaw(R"({"form":"","control":"","event":"sync"})", b.sid()), 429);

    // Later than a request may wait, sooner than a session times out.
    server.server().sessions().reap(std::chrono::steady_clock::now() + 30s);
    for (auto& n : answers) EXPECT_EQ(*n, 1);
    EXPECT_EQ(*refused, 0);

    held->release = true;
    const std::string sync = R"({"form":"","control":"","event":"sync"})";
    while (b.sendRaw(sync, b.sid()) == 429) std::this_thread::sleep_for(5ms);  // until it drained
    EXPECT_EQ(b.lastStatus(), 200);
    for (auto& n : answers) EXPECT_EQ(*n, 1);  // handled after their "busy": not answered twice
}

// A task queued by another thread (the live map's redraw) when its session ends is dropped; the
// requests queued with it learn that the session ended. Before, the task was answered like an
// event: an empty reply function called on the session's thread, and the process aborted.
TEST(AnswerOnce, ATaskStillQueuedWhenItsSessionEndsIsDropped) {
    test::FreshDatabase db("answer_once_task");
    test::TestServer server(db);
    TestBrowser b(server.port());
    b.open();
    auto session = server.server().sessions().find(b.sid());
    auto held = hold(*session);
    std::atomic<bool> ran{false};
    ASSERT_TRUE(session->call([&ran] { ran = true; }));
    auto answered = std::make_shared<std::atomic<int>>(0);
    ASSERT_TRUE(session->post(syncEvent(), [answered](ui::Reply) { ++*answered; }, {}));

    // Timed out with both still queued.
    server.server().sessions().reap(std::chrono::steady_clock::now() + 24h);
    EXPECT_EQ(server.server().sessions().count(), 0u);
    held->release = true;
    while (!session->finished()) std::this_thread::sleep_for(5ms);
    while (server.server().sessions().threads()->running() > 0) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(ran);
    EXPECT_EQ(*answered, 1);
}

// Shutdown joins the sessions' threads: nothing of a session (its screens, the requests it holds,
// the application's context) is left to a thread that outlives the server.
TEST(AnswerOnce, ShutdownJoinsEverySessionThread) {
    test::FreshDatabase db("answer_once_shutdown");
    auto server = std::make_unique<test::TestServer>(db);
    std::vector<std::weak_ptr<ui::Session>> sessions;
    std::vector<std::unique_ptr<TestBrowser>> browsers;
    for (int i = 0; i < 4; ++i) {
        browsers.push_back(std::make_unique<TestBrowser>(server->port()));
        browsers.back()->open();
        sessions.push_back(server->server().sessions().find(browsers.back()->sid()));
    }
    // One is busy in a task that returns only once the session is told to end.
    auto busy = sessions.front().lock();
    std::atomic<bool> inside{false};
    ASSERT_TRUE(busy->call([&inside, s = busy.get()] {
        inside = true;
        s->pause(24h);
    }));
    while (!inside) std::this_thread::sleep_for(5ms);
    busy.reset();

    server->server().sessions().shutdown();
    EXPECT_EQ(server->server().sessions().leftBehind(), 0u);
    EXPECT_EQ(server->server().sessions().threads()->running(), 0u);
    for (auto& w : sessions) EXPECT_TRUE(w.expired());
    server.reset();
}

// The HTTP layer writes one answer per request, even when a handler gives two: the connection
// goes on with the next request and its own answer.
TEST(AnswerOnce, TheHttpLayerWritesOneAnswerPerRequest) {
    namespace net = boost::asio;
    namespace beast = boost::beast;
    namespace bhttp = beast::http;
    net::io_context ioc;
    http::Server server(ioc, "127.0.0.1", 0, [](http::Request req, http::Respond respond) {
        respond(http::Response{200, "text/plain", "first " + req.target, {}, {}});
        if (req.target == "/twice") respond(http::Response{503, "text/plain", "second", {}, {}});
    });
    std::thread io([&ioc] { ioc.run(); });

    net::io_context client;
    beast::tcp_stream stream(client);
    stream.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                          static_cast<unsigned short>(server.port())));
    beast::flat_buffer buffer;
    for (std::string target : {"/twice", "/after", "/twice", "/last"}) {
        bhttp::request<bhttp::empty_body> req{bhttp::verb::get, target, 11};
        req.set(bhttp::field::host, "127.0.0.1");
        bhttp::write(stream, req);
        bhttp::response<bhttp::string_body> res;
        bhttp::read(stream, buffer, res);
        EXPECT_EQ(res.result_int(), 200u) << target;
        EXPECT_EQ(res.body(), "first " + target);
    }
    beast::error_code ec;
    stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ec);
    server.stop();
    ioc.stop();
    io.join();
}
