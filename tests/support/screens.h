#pragma once
#include <string>

#include "fresh_db.h"
#include "test_browser.h"

namespace quorvel::test {

// The demo operator and waiter of db/demo.sql.
struct Credentials {
    std::string user = "DEMO";
    std::string password = "demo";
    std::string waiter = "1234";
};

// Opens a session and goes the sign-in road: database path, operator, waiter. Afterwards the
// main menu is on top (when the credentials are right).
void signIn(TestBrowser& b, const FreshDatabase& db, const Credentials& c = {});
// The same on the database at `path`, as the server names it.
void signIn(TestBrowser& b, const std::string& path, const Credentials& c = {});

// Opens the kitchen display at `page` and signs in with the operator's password (the database path
// first): afterwards the display is on top (when all is right).
void signInKitchen(TestBrowser& b, const std::string& path, const std::string& page = "/cozinha",
                   const Credentials& c = {});

// The sign-in page's events.
void testPath(TestBrowser& b, const std::string& path);
void enter(TestBrowser& b, const std::string& user, const std::string& password);
void confirmWaiter(TestBrowser& b, const std::string& code);

// A map tile's caption without what the tile adds after the table's own markup (the minutes since
// the last line, the mark of unsent lines).
inline std::string legendaSemTile(const std::string& caption) {
    return caption.substr(0, caption.find(R"(<span class="q-tile)"));
}

}  // namespace quorvel::test
