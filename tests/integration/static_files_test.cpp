// The page shell and the static folders: what is served, compressed, and what no path may reach.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "app/application.h"
#include "fresh_db.h"
#include "server/tserver.h"
#include "server/web_app.h"
#include "test_browser.h"

using namespace quorvel;

namespace {

// Runs a real server over the source tree's web folder and asks for paths with a plain browser,
// checking status, headers and body. No database is created: FreshDatabase only supplies the
// location of the sources. The server is shared by the tests, and the one that plants extra
// entries in the web folder removes them itself.
class StaticFiles : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Settings s;
        s.listen = "127.0.0.1";
        // Port 0 lets the system choose a free one; the tests ask server->port() for it.
        s.port = 0;
        s.webRoot = test::FreshDatabase::sourceDir() + "/web";
        s.logLevel = log::Level::error;
        s.printerQueueInMemory = true;  // serves files only: nothing to print, no file to share
        server = std::make_unique<Tserver>(s, makeApplication(s, s.webRoot));
        server->start();
    }
    static void TearDownTestSuite() { server.reset(); }
    static std::unique_ptr<Tserver> server;
};
std::unique_ptr<Tserver> StaticFiles::server;

// The icon font of the screens, cut by scripts/icons under a name that carries its hash.
std::string iconFont() {
    for (const auto& e : std::filesystem::directory_iterator(test::FreshDatabase::sourceDir() +
                                                             "/web/files/font-awesome/fonts"))
        if (e.path().extension() == ".woff2") return e.path().filename().string();
    return "missing.woff2";
}

TEST_F(StaticFiles, ThePageAndItsFilesAreServed) {
    test::TestBrowser b(server->port());
    ASSERT_EQ(b.get("/"), 200);
    EXPECT_NE(b.lastBody().find("<title>Quorvel</title>"), std::string::npos);
    EXPECT_NE(b.lastBody().find("files/font-awesome/css/font-awesome.min.css"), std::string::npos);
    EXPECT_EQ(b.get("/client/client.js"), 200);
    EXPECT_EQ(b.lastHeader("content-type"), "application/javascript; charset=utf-8");
    EXPECT_EQ(b.get("/assets/img/images2.jpg"), 200);
    EXPECT_EQ(b.lastHeader("content-type"), "image/jpeg");
    EXPECT_EQ(b.get("/files/font-awesome/fonts/" + iconFont()), 200);
    EXPECT_EQ(b.lastHeader("content-type"), "application/font");
    EXPECT_EQ(b.get("/client/client.css", {{"Accept-Encoding", "gzip, deflate"}}), 200);
    EXPECT_EQ(b.lastHeader("content-encoding"), "gzip");
    EXPECT_EQ(b.get("/nada.html"), 404);
}

// A copy the browser holds costs a few hundred bytes to confirm; a file whose name carries a hash
// of its content is never asked for again; the page and the style sheets always are.
TEST_F(StaticFiles, CopiesInTheBrowserAreConfirmedOrKept) {
    test::TestBrowser b(server->port());
    const std::string font = "/files/font-awesome/fonts/" + iconFont();
    struct Case {
        std::string target, cache;
        bool gzip;
    };
    for (const Case& c : {Case{"/", "no-cache", true}, Case{"/client/client.js", "no-cache", true},
                          Case{"/files/font-awesome/css/font-awesome.min.css", "no-cache", true},
                          Case{font, "public, max-age=31536000, immutable", false},
                          Case{"/assets/img/images2.jpg", "public, max-age=86400", false}}) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(b.get(c.target, {{"Accept-Encoding", "gzip"}}), 200);
        EXPECT_EQ(b.lastHeader("cache-control"), c.cache);
        EXPECT_EQ(b.lastHeader("content-encoding"), c.gzip ? "gzip" : "");
        const std::string tag = b.lastHeader("etag");
        ASSERT_FALSE(tag.empty());
        EXPECT_EQ(b.get(c.target, {{"If-None-Match", "\"other\", " + tag}}), 304);
        EXPECT_EQ(b.lastBody(), "");
        EXPECT_EQ(b.lastHeader("etag"), tag);
        EXPECT_EQ(b.get(c.target, {{"If-None-Match", "W/\"0-0\""}}), 200);
        EXPECT_FALSE(b.lastBody().empty());
    }
}

TEST_F(StaticFiles, NoPathLeavesTheStaticFolders) {
    // A file beside the folders that must stay out of reach.
    const std::string secret = test::FreshDatabase::sourceDir() + "/web/segredo.txt";
    { std::ofstream(secret) << "x"; }
    std::filesystem::path link = test::FreshDatabase::sourceDir() + "/web/files/fora";
    // A run cut short may have left the link behind, and create_symlink throws when the name
    // exists.
    std::filesystem::remove(link);
    // The link lies inside a served folder but leads out of it, so a check on the text of the path
    // alone would let /files/fora/segredo.txt through.
    std::filesystem::create_symlink(test::FreshDatabase::sourceDir() + "/web", link);
    test::TestBrowser b(server->port());
    for (const char* target :
         {"/files/../segredo.txt", "/files/%2e%2e/segredo.txt", "/assets/..%2fsegredo.txt",
          "/files/..\\segredo.txt", "/files//etc/passwd", "/files/%2Fetc%2Fpasswd", "/client/%00",
          "/files/fora/segredo.txt", "/files/fora/client/index.html", "/templates/signin.html",
          "/../../etc/passwd", "/files/%zz"}) {
        // EXPECT rather than ASSERT: the loop goes on after a failure and the clean-up below still
        // runs.
        EXPECT_EQ(b.get(target), 404) << target;
    }
    // remove() takes away the link itself, not the web folder it points to.
    std::filesystem::remove(link);
    std::filesystem::remove(secret);
}

// What a browser shows when its session stopped on an error: Portuguese, the message as text.
TEST(ErrorPage, SaysWhatHappenedInPortugueseWithTheMessageAsText) {
    std::ifstream in(test::FreshDatabase::sourceDir() + "/web/templates/error.html");
    const std::string page = WebApp::fillErrorPage(std::string(std::istreambuf_iterator<char>(in), {}),
                                                   "<b>falhou</b> & parou", "/?a=1&b=2");
    for (const char* parte : {"Ocorreu um erro na aplicação:", "&lt;b&gt;falhou&lt;/b&gt; &amp; parou",
                              R"(href="/?a=1&amp;b=2">Reinicie a aplicação<)"})
        EXPECT_NE(page.find(parte), std::string::npos) << parte;
}

// The browser runs only the server's own script files: every answer forbids inline script and
// eval (frames' pages, set as srcdoc, inherit the policy of the page), and the pages the frames
// show are written to live with that.
TEST_F(StaticFiles, PagesRunOnlyTheServersOwnScriptFiles) {
    test::TestBrowser b(server->port());
    auto scriptSources = [&] {
        const std::string policy = b.lastHeader("content-security-policy");
        auto at = policy.find("script-src ");
        return at == std::string::npos ? std::string("(none)") : policy.substr(at, policy.find(';', at) - at);
    };
    for (const char* target : {"/", "/client/client.js", "/nada.html"}) {
        b.get(target);
        EXPECT_EQ(scriptSources(), "script-src 'self'") << target;
    }
    b.createRaw();
    EXPECT_EQ(scriptSources(), "script-src 'self'");

    const std::regex inlineScript(R"(<script(?![^>]*\bsrc=)[^>]*>)", std::regex::icase);
    const std::regex handler(R"(<[^>]*\son[a-z]+\s*=)", std::regex::icase);
    for (const char* page : {"signin.html", "cliente.html", "error.html"}) {
        std::ifstream in(test::FreshDatabase::sourceDir() + "/web/templates/" + page);
        const std::string html{std::istreambuf_iterator<char>(in), {}};
        ASSERT_FALSE(html.empty()) << page;
        EXPECT_FALSE(std::regex_search(html, inlineScript)) << page;
        EXPECT_FALSE(std::regex_search(html, handler)) << page;
    }
}

TEST_F(StaticFiles, OtherMethodsAreRefused) {
    test::TestBrowser b(server->port());
    // An event is answered 410, gone, and not 404, so the two cases can be told apart.
    EXPECT_EQ(b.sendRaw("{}", ""), 410);  // an event without a session
    EXPECT_EQ(b.get("/api/session"), 404);
}

}  // namespace
