// Quorvel against a Firebird server over TCP, as a real installation runs beside the back office.
// scripts/test starts the server and names it in QUORVEL_TEST_FB_HOST / QUORVEL_TEST_FB_PASSWORD.
#include <gtest/gtest.h>

#include <cstdlib>

#include "screens.h"
#include "test_server.h"

using namespace quorvel;

TEST(FirebirdServer, SignInOverTcp) {
    const char* host = std::getenv("QUORVEL_TEST_FB_HOST");
    const char* password = std::getenv("QUORVEL_TEST_FB_PASSWORD");
    if (!host || !password) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
    const char* folder = std::getenv("QUORVEL_TEST_FB_FOLDER");
    test::FreshDatabase db("tcp", host, password, folder ? folder : "/var/lib/firebird/3.0/data");
    db.exec("insert into fecorca(numero,mesaaberta) values(3,'SIM')");
    test::TestServer server(db, [&](Settings& s) {
        s.dbHost = host;
        s.dbPassword = password;
    });
    test::TestBrowser b(server.port());
    test::signIn(b, db);
    ASSERT_EQ(b.top(), "fmain");
    EXPECT_EQ(b.text("fmain", "bmapamesas", "badge"), "1 / 20");
}
