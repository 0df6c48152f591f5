/*
 * Walks a test browser through the sign-in page by sending the page's events as ajax calls, the
 * database path before the operator.
 */
#include "screens.h"

namespace quorvel::test {

void testPath(TestBrowser& b, const std::string& path) {
    b.ajax("facesso", "UnimURLFrame1", "CaminhoBanco", {"banco=" + path});
}

void enter(TestBrowser& b, const std::string& user, const std::string& password) {
    b.ajax("facesso", "UnimURLFrame1", "Entrar", {"email=" + user, "senha=" + password});
}

void confirmWaiter(TestBrowser& b, const std::string& code) {
    b.ajax("facesso", "UnimURLFrame1", "ConfirmaAtendente", {"atendente=" + code});
}

void signIn(TestBrowser& b, const FreshDatabase& db, const Credentials& c) {
    signIn(b, db.path(), c);
}

void signIn(TestBrowser& b, const std::string& path, const Credentials& c) {
    b.open();
    testPath(b, path);
    enter(b, c.user, c.password);
    confirmWaiter(b, c.waiter);
    // Drops what the sign-in steps reported, so a test sees only messages of its own actions.
    b.takeMessages();
}

void signInKitchen(TestBrowser& b, const std::string& path, const std::string& page, const Credentials& c) {
    b.setPage(page);
    b.open();
    testPath(b, path);
    // Emptied before enter(), not after, so that messages from the password step are left for the
    // caller.
    b.takeMessages();
    enter(b, c.user, c.password);
}

}  // namespace quorvel::test
