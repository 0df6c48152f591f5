// The push channel of the maps: another session's write reaches a map without its timer; the
// channel belongs to its session alone and holds one request.
#include <gtest/gtest.h>

#include <chrono>

#include "mesa_fixture.h"

using namespace quorvel;
using test::TestBrowser;
using namespace std::chrono_literals;

namespace {

const std::string kOcupada = R"(<span style="color: )"
                             "\t"
                             R"(#0000FF;"><i class="fa fa-cutlery fa-1x"></i><br></span>)";

class MapPush : public test::MesaSuite {
  protected:
    static void SetUpTestSuite() { startSuite("push"); }
    static void TearDownTestSuite() { stopSuite(); }
};

TEST_F(MapPush, AnotherSessionsWriteReachesTheMapWithoutItsTimer) {
    abreMapa();
    TestBrowser outro(server->port());
    abreMapa(outro);

    // What the opening of the maps told the channel is taken first.
    auto canal = b->listen();
    while (canal.wait_for(1s) == std::future_status::ready) {
        ASSERT_EQ(canal.get().first, 200);
        canal = b->listen();
    }
    // A second request replaces the one held: a browser costs one, however many it sends.
    auto novo = b->listen();
    ASSERT_EQ(canal.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(canal.get(), std::make_pair(200, std::string(R"({"changed":false})")));

    outro.click("fmapamesas", botao(5));
    outro.click("fmesa", "bconfirma");  // table 5 is opened
    ASSERT_EQ(outro.top(), "ffuncoesmesa");
    ASSERT_EQ(novo.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(novo.get(), std::make_pair(200, std::string(R"({"changed":true})")));
    b->sync();
    EXPECT_EQ(test::legendaSemTile(b->caption("fmapamesas", botao(5))), kOcupada + "5");
    EXPECT_TRUE(b->takeMessages().empty());
}

TEST_F(MapPush, OnlyALiveSessionsOwnIdOpensAChannel) {
    abreMapa();
    for (std::string sid : {std::string("0123456789abcdef0123456789abcdef"), std::string()}) {
        auto canal = b->listen(sid.empty() ? std::string(" ") : sid);
        ASSERT_EQ(canal.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(canal.get().first, 410);
    }
    const std::string sid = b->sid();
    b->click("fmapamesas", "bvolta");
    b->click("fmain", "bsairm");  // the session ends
    auto canal = b->listen(sid);
    ASSERT_EQ(canal.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(canal.get().first, 410);
}

}  // namespace
