// The sign-in page: database path, operator and password in their three stored forms, waiter.
#include <gtest/gtest.h>

#include "orders/routines.h"
#include "screens.h"
#include "session/cipher.h"
#include "test_server.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

// The database and the server are made once and shared by the suite's tests, while each test gets
// a browser of its own. Cookies set in one test therefore never reach the next, but a row a test
// changed would stay for those that run later.
class SignIn : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        db = std::make_unique<test::FreshDatabase>("signin");
        // Operators with each stored form of the password "s3gredo".
        TCriptografa cipher(test::TestServer::kCipherKey);
        // The scrambled and ciphered forms are built with TestServer's own constants. With other
        // values the stored text would not match what the sign-in compares, and the accepted cases
        // below would fail.
        db->conn().execute("insert into param(codigo,usuario,senha) values(10,'ANA',?)",
                           {embaralha("s3gredo", test::TestServer::kScramble)});
        db->conn().execute("insert into param(codigo,usuario,senha) values(11,'CARLOS',?)",
                           {cipher.TextToCriptoHex("s3gredo")});
        db->exec("insert into param(codigo,usuario,senha) values(12,'BETO','s3gredo   ')");
        db->exec("insert into param2(codigo,usuario,numerodemesas) values(10,'ANA',12)");
        // The identification differs from the row's code on purpose: 40 against '0040'.
        // WaiterIdentification types "40" and must be refused.
        db->exec("insert into vendedor(codigo,nome,codigoidentificacao) values(40,'LUCAS','0040')");
        server = std::make_unique<test::TestServer>(*db);
    }
    static void TearDownTestSuite() {
        // The server goes first, as it was built on the database.
        server.reset();
        db.reset();
    }
    void SetUp() override {
        b = std::make_unique<TestBrowser>(server->port());
        // The page is loaded before the test body runs, with no cookie yet. A test that needs one
        // sets it and calls open() again.
        b->open();
    }
    std::vector<std::string> messages() { return b->takeMessages(); }
    // The sign-in form is a page inside a frame, so its state is checked as pieces of HTML and not
    // as controls.
    std::string frameHtml() { return b->text("facesso", "UnimURLFrame1", "html"); }

    static std::unique_ptr<test::FreshDatabase> db;
    static std::unique_ptr<test::TestServer> server;
    std::unique_ptr<TestBrowser> b;
};
std::unique_ptr<test::FreshDatabase> SignIn::db;
std::unique_ptr<test::TestServer> SignIn::server;

TEST_F(SignIn, FirstScreenIsTheSignInPage) {
    EXPECT_EQ(b->top(), "facesso");
    EXPECT_EQ(b->formCaption("facesso"), "Quorvel");
    std::string page = frameHtml();
    EXPECT_NE(page.find(R"(id="caminhobanco">Sem caminho do banco ...)"), std::string::npos);
    EXPECT_NE(page.find("value=\"" + db->path() + "\""), std::string::npos);  // the dialog's default path
    EXPECT_EQ(page.find("https://"), std::string::npos);                      // nothing from a public CDN
}

TEST_F(SignIn, NeedsADatabasePathFirst) {
    // This operator and password are accepted in the other tests, so the path never given is the
    // only thing that can stop the sign-in here.
    test::enter(*b, "demo", "demo");
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "<center>Configure o caminho do seu banco para poder acessar o sistema</center>"});
}

TEST_F(SignIn, PathTestConnectsAndIsRemembered) {
    // A path that cannot be opened comes first, then the good one in the same page: a failed try
    // must not block the next.
    test::testPath(*b, "/tmp/quorvel-tests/nao-existe.fdb");
    EXPECT_EQ(messages(), std::vector<std::string>{"Erro ao conectar seu banco de dados, procure o suporte"});
    test::testPath(*b, db->path());
    EXPECT_EQ(messages(), std::vector<std::string>{"<center>Conectado com sucesso<center>"});
    EXPECT_NE(frameHtml().find("id=\"caminhobanco\">" + db->path()), std::string::npos);
    test::enter(*b, "demo", "demo");
    EXPECT_EQ(b->cookie("mesacaminhobanco"), db->path());
    EXPECT_EQ(b->cookie("mesausuario"), "demo");
    // A browser that signed in before shows its path and its operator's name, and may press
    // "Entrar" at once.
    TestBrowser again(server->port());
    // The cookies go in before open(), because the page is drawn with the values they hold at that
    // moment.
    again.setCookie("mesacaminhobanco", b->cookie("mesacaminhobanco"));
    again.setCookie("mesausuario", b->cookie("mesausuario"));
    again.open();
    const std::string pagina = again.text("facesso", "UnimURLFrame1", "html");
    EXPECT_NE(pagina.find("id=\"caminhobanco\">" + db->path()), std::string::npos);
    EXPECT_NE(pagina.find(R"(id="emaillogin" value="demo" )"), std::string::npos);
    // With the name already filled in, the focus starts on the password.
    EXPECT_NE(pagina.find(R"(autocomplete="current-password" autofocus>)"), std::string::npos);
    // A name is an attribute's text, whatever it holds.
    TestBrowser estranho(server->port());
    // Decoded, the cookie reads a" onfocus="alert(1)">. The quotes and the closing bracket must
    // come out as entities; as they are, the first quote would end the value and the rest would
    // become an attribute.
    estranho.setCookie("mesausuario", "a%22%20onfocus%3D%22alert(1)%22%3E");
    estranho.open();
    EXPECT_NE(estranho.text("facesso", "UnimURLFrame1", "html")
                  .find(R"(id="emaillogin" value="a&quot; onfocus=&quot;alert(1)&quot;&gt;" )"),
              std::string::npos);
    // No path test comes before this sign-in: the path from the cookie is enough.
    test::enter(again, "demo", "demo");
    EXPECT_TRUE(again.takeMessages().empty());
    // An accepted password shows up as one call into the frame's page, abremodal without
    // arguments, which opens the waiter dialog.
    ASSERT_EQ(again.takeFrameCalls(),
              (std::vector<TestBrowser::FrameCall>{{"facesso", "UnimURLFrame1", "abremodal", {}}}));
}

// Names with quotes must end as "not found", the same as any unknown name, and not as a database
// error or a match. The overlong name checks the same for text beyond the column's size.
TEST_F(SignIn, OperatorAndPasswordCases) {
    struct Case {
        const char* user;
        const char* password;
        const char* message;  // empty: accepted, the waiter dialog opens
    } cases[] = {
        {"demo", "demo", ""},       // user names match regardless of case
        {"  Demo ", " demo ", ""},  // and of surrounding blanks
        {"ana", "s3gredo", ""},     // scrambled form
        {"CARLOS", "s3gredo", ""},  // cipher form
        {"beto", "s3gredo", ""},    // clear, stored with trailing blanks
        {"demo", "errada", "Senha inválida"},
        {"ana", "errada", "Senha inválida"},
        {"ninguem", "x", "Usuário não encontrado"},
        {"o'brien", "x", "Usuário não encontrado"},
        {"x' or '1'='1", "x", "Usuário não encontrado"},
        {"muito longo para a coluna de usuarios da tabela de operadores", "x", "Usuário não encontrado"},
        {"", "demo", "Digite o usuário cadastrado"},
        {"   ", "demo", "Digite o usuário cadastrado"},
        {"demo", " ", "Digite a senha cadastrada"},
    };
    for (const auto& c : cases) {
        b->open();
        test::testPath(*b, db->path());
        // Drops the message of the path test, so that what is read after enter() belongs to the
        // sign-in alone.
        messages();
        test::enter(*b, c.user, c.password);
        auto m = messages();
        // Taken in every round, refused ones too, so that no call is left over to be counted in
        // the next case.
        auto scripts = b->takeFrameCalls();
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(m.empty()) << c.user << ": " << (m.empty() ? "" : m[0]);
            EXPECT_EQ(scripts.size(), 1u) << c.user;
        } else {
            EXPECT_EQ(m, std::vector<std::string>{c.message}) << c.user;
            EXPECT_TRUE(scripts.empty()) << c.user;
        }
    }
}

TEST_F(SignIn, WaiterIdentification) {
    test::testPath(*b, db->path());
    test::enter(*b, "demo", "demo");
    messages();
    // An empty identification has its own message and is not reported as a waiter not found.
    test::confirmWaiter(*b, "");
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "<center>Digite a senha para que seja encontrado o Garçom/Atendente</center>"});
    // "40" is a waiter's code but nobody's identification, and the last one starts with a valid
    // identification followed by a quote. Each must leave the sign-in page on top, and the right
    // one is still accepted after these three.
    for (const char* wrong : {"9999", "40", "1234' or '1'='1"}) {
        test::confirmWaiter(*b, wrong);
        EXPECT_EQ(messages(), std::vector<std::string>{"<center>Não achei nenhum Atendente/Garçom com esta "
                                                       "identificação,tente novamente<center>"})
            << wrong;
        EXPECT_EQ(b->top(), "facesso");
    }
    test::confirmWaiter(*b, "1234");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(b->top(), "fmain");
    EXPECT_TRUE(b->shown("facesso"));  // the sign-in page stays underneath
}

TEST_F(SignIn, UnreachableDatabaseIsReported) {
    // The remembered path leads nowhere: the operator look-up fails and says so, and only so (the
    // operator was not looked at, so he is not "not found").
    b->setCookie("mesacaminhobanco", "%2Ftmp%2Fquorvel-tests%2Fsumiu.fdb");
    b->open();
    test::enter(*b, "demo", "demo");
    auto m = messages();
    // Exactly one message: a second one would mean that the failed look-up was also taken for an
    // unknown operator.
    ASSERT_EQ(m.size(), 1u);
    // rfind from position 0 makes this a "starts with" check. The text after the class name is the
    // database's own and is left uncompared.
    EXPECT_EQ(m[0].rfind("Erro de autenticação de usuário\rEDatabaseError\r", 0), 0u) << m[0];
}

}  // namespace
