// The sign-in attacked as an outsider would: forged waiter steps, guessing, and the stored
// password forms that must keep working meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "ao_mesmo_tempo.h"
#include "screens.h"
#include "session/tgeral.h"
#include "test_server.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

const test::TestBrowser::FrameCall kAbreModal{"facesso", "UnimURLFrame1", "abremodal", {}};
const std::string kNaoAchei =
    "<center>Não achei nenhum Atendente/Garçom com esta identificação,tente novamente<center>";
const std::string kMuitas =
    "<center>Muitas tentativas sem sucesso. Aguarde alguns minutos e tente novamente.</center>";

class SignInAttack : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        db = std::make_unique<test::FreshDatabase>("attack_signin");
        // "G;ato" scrambled with the test constant: bytes 0x81 and 0x8D have no WIN1252 character.
        db->exec("insert into param(codigo,usuario,senha) values(20,'DORA',x'818D675459')");
        // Two operators whose names LIKE would confuse, each with a parameter row of its own.
        db->exec("insert into param(codigo,usuario,senha) values(21,'JOAO','x')");
        db->exec("insert into param(codigo,usuario,senha) values(22,'JO_O','x')");
        db->exec(
            "insert into param2(codigo,usuario,caminhoimpressaomesa) values(21,'JOAO','/dev/null/joao')");
        db->exec(
            "insert into param2(codigo,usuario,caminhoimpressaomesa) values(22,'JO_O','/dev/null/jo_o')");
        server = std::make_unique<test::TestServer>(*db);
    }
    static void TearDownTestSuite() {
        server.reset();
        db.reset();
    }
    // A session with the database path set, ready for "Entrar".
    std::unique_ptr<TestBrowser> fresh(test::TestServer& s) {
        auto b = std::make_unique<TestBrowser>(s.port());
        b->open();
        test::testPath(*b, db->path());
        b->takeMessages();
        return b;
    }
    // Reads a field of the session module on the session's own thread.
    static std::string field(test::TestServer& s, const std::string& sid,
                             std::function<std::string(const Tgeral&)> member) {
        auto session = s.server().sessions().find(sid);
        std::promise<std::string> value;
        session->call([&] { value.set_value(member(Tgeral::of(*session))); });
        return value.get_future().get();
    }

    static std::unique_ptr<test::FreshDatabase> db;
    static std::unique_ptr<test::TestServer> server;
};
std::unique_ptr<test::FreshDatabase> SignInAttack::db;
std::unique_ptr<test::TestServer> SignInAttack::server;

TEST_F(SignInAttack, WaiterStepOnlyAfterAPasswordAccepted) {
    // Each road sends the waiter code without a password accepted in the same session.
    struct Road {
        const char* name;
        std::function<void(TestBrowser&)> before;
    } roads[] = {
        {"nothing at all", [](TestBrowser&) {}},
        {"a wrong password", [](TestBrowser& b) { test::enter(b, "DEMO", "errada"); }},
        {"a right password, then a wrong one",
         [](TestBrowser& b) {
             test::enter(b, "DEMO", "demo");
             test::enter(b, "DEMO", "errada");
         }},
        {"a right password, then another database",
         [](TestBrowser& b) {
             test::enter(b, "DEMO", "demo");
             test::testPath(b, "/tmp/quorvel-tests/outro.fdb");
         }},
    };
    for (const auto& road : roads) {
        TestBrowser b(server->port());
        b.open();
        road.before(b);
        b.takeMessages();
        test::confirmWaiter(b, "1234");
        EXPECT_EQ(b.top(), "facesso") << road.name;
        EXPECT_FALSE(b.shown("fmain")) << road.name;
        EXPECT_EQ(b.takeMessages(), std::vector<std::string>{kNaoAchei}) << road.name;
    }
    // The right road still opens the menu.
    auto b = fresh(*server);
    test::enter(*b, "DEMO", "demo");
    test::confirmWaiter(*b, "1234");
    EXPECT_EQ(b->top(), "fmain");
}

TEST_F(SignInAttack, MistypedPasswordDoesNotLockOutTheScrambledForm) {
    auto b = fresh(*server);
    test::enter(*b, "DORA", "errada");
    EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Senha inválida"});
    test::enter(*b, "DORA", "G;ato");
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_EQ(b->takeFrameCalls(), std::vector<test::TestBrowser::FrameCall>{kAbreModal});
}

TEST_F(SignInAttack, OperatorParametersAreThoseOfTheExactUserName) {
    for (const char* user : {"JO_O", "JOAO"}) {
        TestBrowser b(server->port());
        test::signIn(b, *db, {user, "x", "1234"});
        ASSERT_EQ(b.top(), "fmain") << user;
        std::string expected = std::string("/dev/null/") + (user[2] == '_' ? "jo_o" : "joao");
        EXPECT_EQ(field(*server, b.sid(), [](const Tgeral& g) { return g.parametros.caminhoimpressaomesa; }),
                  expected)
            << user;
    }
}

// All the waiters sign in as the one back-office operator. A stranger guessing its password from
// three addresses at once locks it for those addresses alone: a waiter on a fourth signs in, so
// does a phone that signed in before from a guessing address (its device cookie), and so does a
// colleague behind a guessing address with another operator.
TEST_F(SignInAttack, GuessersLockTheirOwnAddressesNotTheWaiters) {
    test::TestServer guarded(*db, [](Settings& s) {
        s.signinDelayAfter = 1000;  // no waits: this test is about what is locked
        s.signinLockAfter = 20;
        s.signinLockMinutes = 5;
    });
    auto from = [&](const std::string& address) {
        auto b = std::make_unique<TestBrowser>(guarded.port());
        b->connectFrom(address);
        b->open();
        test::testPath(*b, db->path());
        b->takeMessages();
        return b;
    };
    const std::vector<std::string> guessers{"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    auto regular = from(guessers[0]);
    test::enter(*regular, "DEMO", "demo");
    test::confirmWaiter(*regular, "1234");
    ASSERT_EQ(regular->top(), "fmain");
    regular->click("fmain", "bsairm");

    std::vector<std::function<void()>> guessing;
    for (const auto& address : guessers)
        guessing.push_back([&from, address] {
            auto b = from(address);
            for (int i = 0; i < 20; ++i) test::enter(*b, "DEMO", "errada" + std::to_string(i));
        });
    test::aoMesmoTempo(guessing);

    for (const auto& address : guessers) {
        auto b = from(address);
        test::enter(*b, "DEMO", "demo");
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{kMuitas}) << address;
        EXPECT_TRUE(b->takeFrameCalls().empty()) << address;
    }
    auto colleague = from(guessers[1]);
    test::enter(*colleague, "JOAO", "x");
    EXPECT_EQ(colleague->takeFrameCalls(), std::vector<test::TestBrowser::FrameCall>{kAbreModal});

    auto fourth = from("127.0.0.5");
    regular->open();
    test::testPath(*regular, db->path());
    for (auto* phone : {fourth.get(), regular.get()}) {
        test::enter(*phone, "DEMO", "demo");
        test::confirmWaiter(*phone, "1234");
        EXPECT_EQ(phone->top(), "fmain") << (phone == fourth.get() ? "a fourth address" : "a known phone");
    }
}

// Waiter codes are guessed within one session: that session is locked, the operator and the
// address are not.
TEST_F(SignInAttack, GuessingWaiterCodesLocksTheSession) {
    test::TestServer guarded(*db, [](Settings& s) {
        s.signinDelayAfter = 10;
        s.signinLockAfter = 3;
        s.signinLockMinutes = 5;
    });
    auto a = fresh(guarded);
    test::enter(*a, "DEMO", "demo");
    for (const char* code : {"999997", "999998", "999999"}) test::confirmWaiter(*a, code);
    a->takeMessages();
    test::confirmWaiter(*a, "1234");
    EXPECT_EQ(a->takeMessages(), std::vector<std::string>{kMuitas});
    EXPECT_FALSE(a->shown("fmain"));

    auto b = fresh(guarded);
    test::enter(*b, "DEMO", "demo");
    test::confirmWaiter(*b, "1234");
    EXPECT_TRUE(b->shown("fmain"));
}

}  // namespace
