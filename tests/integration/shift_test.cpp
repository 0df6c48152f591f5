// A signed-in phone comes back to its main menu after a restart of the server, and only while its
// shift lasts and its operator's password and waiter's code are the ones it signed in with; a
// session answers only the browser that made it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/revoga.h"
#include "mesa_fixture.h"
#include "platform/json.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

constexpr const char* kTurno = "quorvel_turno";

class Shift : public ::testing::Test {
  public:
    static void SetUpTestSuite() { db = std::make_unique<test::FreshDatabase>("shift"); }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override {
        clock.set(18, 0);
        start();
    }
    void TearDown() override {
        server.reset();
        // Every test signs the demo operator and waiter in with their own secrets.
        db->exec("update param set senha='demo' where usuario='DEMO'");
        db->exec(
            "update vendedor set codigoidentificacao='1234' where codigoidentificacao<>'1234' and codigo=1");
    }
    // Starts the server again on the same port, as a restart of the service does.
    void start() {
        server.reset();
        server = std::make_unique<test::TestServer>(
            *db, [this](Settings& s) { s.port = port; }, clock.fn());
        port = server->port();
    }
    std::unique_ptr<TestBrowser> signedInPhone() {
        auto b = std::make_unique<TestBrowser>(server->port());
        test::signIn(*b, *db);
        EXPECT_EQ(b->top(), "fmain");
        EXPECT_FALSE(b->cookie(kTurno).empty());
        return b;
    }

    static inline std::unique_ptr<test::FreshDatabase> db;
    test::TestClock clock;
    std::unique_ptr<test::TestServer> server;
    int port = 0;  // the first start's, kept by every restart
};

TEST_F(Shift, ARestartOrAnEndedSessionBringsThePhoneBackToItsMainMenu) {
    auto phone = signedInPhone();
    start();
    phone->open();
    EXPECT_EQ(phone->top(), "fmain");
    EXPECT_FALSE(phone->shown("facesso"));
    // Signed in as before: the map opens with the operator's tables and the waiter's name on lines.
    phone->click("fmain", "bmapamesas");
    EXPECT_EQ(phone->top(), "fmapamesas");

    // A browser that never signed in still starts at the sign-in page.
    TestBrowser stranger(server->port());
    stranger.open();
    EXPECT_EQ(stranger.top(), "facesso");
}

TEST_F(Shift, TheCredentialEndsWithTheShiftOrAfterHoursWithoutUse) {
    // Signed in at `from`, opened again at `to` (the next day when `to` is earlier); the shift
    // ends at 06:00 and four hours without use end it too.
    struct Case {
        int from, to;  // hour * 100 + minute
        bool back;
    };
    const Case cases[] = {{1800, 2100, true}, {1800, 2201, false}, {300, 559, true}, {300, 600, false}};
    for (const auto& c : cases) {
        clock.set(c.from / 100, c.from % 100);
        auto phone = signedInPhone();
        clock.set(c.to / 100, c.to % 100, 0, c.to < c.from ? Date{2024, 5, 11} : Date{2024, 5, 10});
        phone->open();
        EXPECT_EQ(phone->top(), c.back ? "fmain" : "facesso") << c.from << " -> " << c.to;
        EXPECT_EQ(phone->cookie(kTurno).empty(), !c.back) << c.from << " -> " << c.to;
    }
    // Each use moves the idle limit on: used at 21:00, still good at 00:30.
    clock.set(18, 0);
    auto phone = signedInPhone();
    clock.set(21, 0);
    phone->click("fmain", "bmapamesas");
    clock.set(0, 30, 0, Date{2024, 5, 11});
    phone->open();
    EXPECT_EQ(phone->top(), "fmain");
}

TEST_F(Shift, ChangedSecretsAForgedCredentialOrSigningOutEndIt) {
    struct Case {
        const char* what;
        std::function<void(Shift&, TestBrowser&)> change;
    };
    const std::vector<Case> cases{
        {"the operator's password changed",
         [](Shift&, TestBrowser&) { db->exec("update param set senha='nova' where usuario='DEMO'"); }},
        {"the waiter's code changed",
         [](Shift&, TestBrowser&) {
             db->exec("update vendedor set codigoidentificacao='4321' where codigoidentificacao='1234'");
         }},
        {"the credential was altered",
         [](Shift&, TestBrowser& b) {
             std::string v = b.cookie(kTurno);
             v[v.size() / 2] = v[v.size() / 2] == 'A' ? 'B' : 'A';
             b.setCookie(kTurno, v);
         }},
        {"the server's key was deleted (revokes them all)",
         [](Shift& t, TestBrowser&) {
             t.server.reset();
             std::filesystem::remove(t.db->sideFile(".chave-turno"));
             t.start();
         }},
        {"the waiter signed out",
         [](Shift&, TestBrowser& b) {
             b.click("fmain", "bsairm");
             EXPECT_TRUE(b.cookie(kTurno).empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto phone = signedInPhone();
        c.change(*this, *phone);
        start();
        phone->open();
        EXPECT_EQ(phone->top(), "facesso") << c.what;
        EXPECT_TRUE(phone->cookie(kTurno).empty()) << c.what;
        TearDown();
        start();
    }
}

// "Sair" revokes the credential on the server: a copy of the cookie in another browser stops at
// once, in the session it had opened already and in any new one, also after a restart. The
// waiter's next sign-in gets a credential that holds.
TEST_F(Shift, SigningOutRevokesEveryCopyOfTheCredential) {
    auto phone = signedInPhone();
    const std::string copied = phone->cookie(kTurno);
    TestBrowser copy(server->port());
    copy.setCookie(kTurno, copied);
    copy.open();
    ASSERT_EQ(copy.top(), "fmain");
    phone->click("fmain", "bsairm");

    copy.click("fmain", "bmapamesas");
    EXPECT_TRUE(copy.ended());
    EXPECT_FALSE(copy.shown("fmapamesas"));
    for (bool restarted : {false, true}) {
        if (restarted) start();
        TestBrowser later(server->port());
        later.setCookie(kTurno, copied);
        later.open();
        EXPECT_EQ(later.top(), "facesso") << "restarted " << restarted;
        EXPECT_TRUE(later.cookie(kTurno).empty()) << "restarted " << restarted;
    }
    phone = signedInPhone();
    start();
    phone->open();
    EXPECT_EQ(phone->top(), "fmain");
}

// The owner revokes every credential of one waiter, then all of them, with Quorvel running: those
// phones end at their next request and their credentials no longer sign in; the others go on.
TEST_F(Shift, TheOwnerRevokesOneWaitersCredentialsOrAll) {
    auto maria = signedInPhone();
    auto joao = std::make_unique<TestBrowser>(server->port());
    test::signIn(*joao, *db, {"DEMO", "demo", "2222"});
    ASSERT_EQ(joao->top(), "fmain");
    const std::string config = db->sideFile(".revoga.toml");
    std::ofstream(config) << "[security]\nshift_revoked_file = \"" << server->settings().shiftRevokedFile
                          << "\"\n";
    std::ostringstream out;
    for (const char* bad : {"", "x", "-1"}) EXPECT_EQ(runRevogaTurnos(config, {}, bad, false, out), 2) << bad;
    EXPECT_EQ(runRevogaTurnos(config, {}, "1", true, out), 2);

    ASSERT_EQ(runRevogaTurnos(config, {}, "1", false, out), 0) << out.str();
    maria->click("fmain", "bmapamesas");
    EXPECT_TRUE(maria->ended());
    maria->open();
    EXPECT_EQ(maria->top(), "facesso");
    joao->click("fmain", "bmapamesas");
    EXPECT_EQ(joao->top(), "fmapamesas");

    ASSERT_EQ(runRevogaTurnos(config, {}, {}, true, out), 0) << out.str();
    joao->sync();
    EXPECT_TRUE(joao->ended());
    joao->open();
    EXPECT_EQ(joao->top(), "facesso");
    std::filesystem::remove(config);
}

TEST_F(Shift, ASessionAnswersOnlyTheBrowserThatMadeIt) {
    auto phone = signedInPhone();
    const std::string sid = phone->sid();
    // Someone with the session's id but not the phone's cookies: an event, the push channel and
    // a reload all find no session, and the phone goes on as before.
    TestBrowser other(server->port());
    other.open();
    const std::string event =
        json::serialize(json::object{{"form", "fmain"}, {"control", "bmapamesas"}, {"event", "click"}});
    EXPECT_EQ(other.sendRaw(event, sid), 410);
    auto poll = other.listen(sid);
    EXPECT_EQ(poll.get().first, 410);
    other.reload(sid);
    EXPECT_NE(other.sid(), sid);
    EXPECT_EQ(other.top(), "facesso");
    phone->click("fmain", "bmapamesas");
    EXPECT_EQ(phone->top(), "fmapamesas");
    EXPECT_EQ(phone->sid(), sid);
}

}  // namespace
