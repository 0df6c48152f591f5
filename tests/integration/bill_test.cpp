// The partial bill from the table functions menu: the prompt, the statement on the real database,
// the printout on the bill printer with its paper cut, and what the waiter sees when it fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "conta_esperada.h"
#include "orders/conta.h"
#include "platform/db/query.h"
#include "screens.h"
#include "test_server.h"
#include "virtual_printer.h"

using namespace quorvel;
using test::TestBrowser;
namespace fs = std::filesystem;

namespace {

// The server's clock in these tests: 14/12/2026 12:45.
const DateTime kAgora{Date{2026, 12, 14}, TimeOfDay{12, 45, 0}};

// Sets a parameter of the demo operator for one test and puts it back afterwards.
class OperatorParam {
  public:
    // The column name is joined into the SQL because a statement parameter can stand only for a
    // value, while the value itself is bound. Create the object before the sign-in that should see
    // the new value.
    OperatorParam(test::FreshDatabase& db, const std::string& column, const std::string& value)
        : db_(db), column_(column) {
        // Read before the update below overwrites it, since the destructor needs it.
        old_ = db.scalar("select " + column + " from param2 where codigo = 1");
        db.conn().execute("update param2 set " + column + " = ? where codigo = 1",
                          {value.empty() ? db::Param{} : db::Param{value}});
    }
    // The database serves the whole suite, so a value left behind would reach later tests. Doing
    // this in the destructor also covers a test that leaves early through a failed ASSERT.
    ~OperatorParam() { db_.conn().execute("update param2 set " + column_ + " = ? where codigo = 1", {old_}); }

  private:
    // Held by reference, so the database must outlive this object. Bill::db does: it is released
    // in TearDownTestSuite, after the test bodies have ended.
    test::FreshDatabase& db_;
    std::string column_, old_;
};

// A network printer that is switched off: its address takes no connection (the one place in
// its queue is taken and nothing ever accepts), so connecting waits until the port's time-out.
class SilentPrinter {
  public:
    // Builds the full queue in a fixed order: listen first, learn the port, then connect the
    // filler to it. The filler must come after listen(), or its own connection would be refused.
    SilentPrinter() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, which makes bind() pick a free one.
        // getsockname() then writes the chosen port back into the same structure, and the filler's
        // connect() uses it from there.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen_, 0) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("silent printer cannot listen");
        port_ = ntohs(a.sin_port);
        // This connection stays open and unaccepted on purpose: it occupies the queue, so the
        // server's later attempt gets neither an acceptance nor a refusal.
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("silent printer cannot fill its queue");
    }
    ~SilentPrinter() { unplug(); }
    // A copy would hold the same descriptor numbers and close them a second time.
    SilentPrinter(const SilentPrinter&) = delete;
    SilentPrinter& operator=(const SilentPrinter&) = delete;

    // The port number is kept after unplug(), so the address still names the same place, which
    // then refuses.
    std::string address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    // Connections are refused from now on.
    void unplug() {
        if (filler_ >= 0) ::close(filler_);
        if (listen_ >= 0) ::close(listen_);
        // Setting both to -1 makes a second call harmless. The destructor calls unplug() again
        // after a test already did, and by then the old numbers could belong to other sockets of
        // this process.
        filler_ = listen_ = -1;
    }

  private:
    int listen_ = -1, filler_ = -1, port_ = 0;
};

// Fixture for the bill tests. The database is made once and keeps its rows from test to test, so
// each test works on table numbers of its own; a new test needs a free number. The server, the
// browser and the printout folder are new for each test, and the server exists only after start(),
// which lets a test put its rows and operator settings in place first.
class Bill : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { db = std::make_unique<test::FreshDatabase>("bill"); }
    static void TearDownTestSuite() { db.reset(); }

    void SetUp() override {
        // Process id and test name keep runs that go on at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("quorvel-bill-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Only the path is set here. The file is not created, so its existence later proves that
        // something was printed.
        conta = dir / "conta.prn";
    }
    void TearDown() override {
        // The browser goes before the server it talks to, and the folder last, when no server is
        // left that could still write into it.
        b.reset();
        server.reset();
        fs::remove_all(dir);
    }

    // The server with the bill printer \\CAIXA\CONTA on `destino` (the file `conta` by default).
    void start(std::string destino = {}, int timeoutSeconds = 5) {
        if (destino.empty()) destino = conta.string();
        // A test may call start() more than once to change the printer; the old browser and server
        // are then dropped in the same order as in TearDown.
        b.reset();
        server.reset();
        server = std::make_unique<test::TestServer>(
            *db,
            [destino, timeoutSeconds](Settings& s) {
                // Unescaped, the key reads \\CAIXA\CONTA, the path for which the map gives the
                // real destination.
                s.printerMap["\\\\CAIXA\\CONTA"] = destino;
                s.printerTimeoutSeconds = timeoutSeconds;
            },
            [] { return kAgora; });
        b = signedIn();
    }

    std::unique_ptr<TestBrowser> signedIn(const test::Credentials& c = {}) {
        auto browser = std::make_unique<TestBrowser>(server->port());
        test::signIn(*browser, *db, c);
        return browser;
    }

    // Main menu -> table map -> the table's contents -> "Confirmar Mesa" -> table functions.
    static void openTable(TestBrowser& br, int mesa) {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on from
        // whatever screen was reached.
        br.click("fmain", "bmapamesas");
        ASSERT_EQ(br.top(), "fmapamesas");
        br.click("fmapamesas", "teste" + std::to_string(mesa));
        ASSERT_EQ(br.top(), "fmesa");
        br.click("fmesa", "bconfirma");
        ASSERT_EQ(br.top(), "ffuncoesmesa");
    }

    // "Parcial", then the prompt answered.
    static void askBill(TestBrowser& br, bool ok, const std::string& typed) {
        // The prompt is answered but its outcome is left unchecked, because callers expect
        // different ones: a printout, a message or, after Cancel, nothing.
        br.click("ffuncoesmesa", "brelatoriosm");
        ASSERT_FALSE(br.dialogs().empty());
        EXPECT_EQ(br.dialogs().back().kind, "prompt");
        EXPECT_EQ(br.dialogs().back().html, "Informe o nº de ocupantes da mesa:");
        br.answer(ok, typed);
    }

    std::vector<std::string> printed() const {
        // A missing file gives an empty list, so a test can look at the lines without first asking
        // whether anything was printed.
        return fs::exists(conta) ? printing::decodePrintFile(conta).texts() : std::vector<std::string>{};
    }
    std::string bytes() const {
        std::ifstream in(conta, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void addLine(int mesa, int seq, const std::string& qtd, const std::string& descricao,
                        const std::string& preco, const std::string& total) {
        // The bound values follow the column list, not the order of this function's arguments:
        // price comes before quantity. The total is stored as given and not computed, so the
        // caller keeps it in step, as in 2 x 12.5 = 25. The amounts must be readable by
        // Fixed::parse, whose result is used unchecked.
        db->conn().execute(
            "insert into "
            "orcamento(numero,sequencia,codigo_produto,descricao,preco_venda,quantidade,totalitem,"
            "data,hora,vendedor) values(?,?,1,?,?,?,?,'2026-12-14','12:05:00',1)",
            {std::int64_t{mesa}, std::int64_t{seq}, descricao, *Fixed::parse(preco), *Fixed::parse(qtd),
             *Fixed::parse(total)});
    }
    // `extras` holds either nothing or three values in the order acrescimo, frete, desconto, as in
    // "10, 5, 2"; fewer would not match the column list. The opening time of 12:00 against the
    // server's 12:45 gives the stay of 45 minutes on the printed bill.
    static void addHeader(int mesa, const std::string& extras = "") {
        db->exec("insert into fecorca(numero,data,hora,cliente,nome,vendedor,mesaaberta" +
                 std::string(extras.empty() ? "" : ",acrescimo,frete,desconto") + ") values(" +
                 std::to_string(mesa) + ",'2026-12-14','12:00:00',0,' ',1,'SIM'" +
                 (extras.empty() ? "" : "," + extras) + ")");
    }

    static std::unique_ptr<test::FreshDatabase> db;
    std::unique_ptr<test::TestServer> server;
    std::unique_ptr<TestBrowser> b;
    fs::path dir, conta;
};
std::unique_ptr<test::FreshDatabase> Bill::db;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(Bill, PrintsTheWholeBillWithTheSignedInWaiterAndCutsThePaper) {
    addHeader(7, "10, 5, 2");
    // Sequence 2 is inserted before sequence 1, so the expected order 01, 02 on paper cannot come
    // from the order of insertion.
    addLine(7, 2, "1", "FILE A PARMEGIANA COM ARROZ E FRITAS GRAN", "25", "25");
    addLine(7, 1, "2", "PÃO DE QUEIJO", "12.5", "25");
    start();
    // Another waiter than the one who opened the table and ordered: the bill names who prints it.
    b = signedIn({"DEMO", "demo", "2222"});
    openTable(*b, 7);
    askBill(*b, true, "4");
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_EQ(b->top(), "ffuncoesmesa");

    // The long description is cut into pieces of 15 characters: "FILE A PARMEGIA", then "NA COM
    // ARROZ E " on a line of its own, indented by 9 to stand under the first. The rest, "FRITAS
    // GRAN", is not expected on the bill.
    std::vector<std::string> want =
        test::contaEsperada("Atendente: 2 - JOÃO PEDRO", {
                                                             "01 2,000 PÃO DE QUEIJO      12,50    25,00",
                                                             "02 1,000 FILE A PARMEGIA    25,00    25,00",
                                                             "         NA COM ARROZ E ",
                                                         });
    want.emplace_back("");  // the line feed after the paper cut
    auto out = printing::decodePrintFile(conta);
    auto texts = out.texts();
    // Runs to the longer of the two lists, so a missing or surplus line shows up as "(none)" with
    // its number instead of going unnoticed.
    for (std::size_t i = 0; i < std::max(texts.size(), want.size()); ++i)
        EXPECT_EQ(i < texts.size() ? texts[i] : "(none)", i < want.size() ? want[i] : "(none)")
            << "line " << i + 1;
    // Plain text, lines ended by CR LF, then the Daruma cut written to the same port.
    std::string raw = bytes();
    ASSERT_GT(raw.size(), 4u);
    // These seven bytes are a blank, CR LF, the two bytes of the cut (ESC and m), and CR LF again.
    EXPECT_EQ(raw.substr(raw.size() - 7), " \r\n\x1b\x6d\r\n");
    ASSERT_EQ(out.cuts.size(), 1u);
    EXPECT_EQ(out.cuts[0].command, "ESC m");
    // Indexes count from 0, so size() - 1 is the empty last line: the cut comes after the whole
    // text and before that final line feed.
    EXPECT_EQ(out.cuts[0].beforeLine, want.size() - 1);
    EXPECT_EQ(out.inits, 0);
    // Nothing is written to the database.
    EXPECT_EQ(db->scalar("select count(*) from fecorca where numero = 7"), "1");
    EXPECT_EQ(db->scalar("select count(*) from orcamento where numero = 7"), "2");
}

TEST_F(Bill, NumberOfPeopleFromThePrompt) {
    addHeader(8);
    addLine(8, 1, "1", "CAFE", "5", "5");
    start();
    openTable(*b, 8);

    // The typed "4" would be valid, so the missing printout is due to Cancel alone.
    askBill(*b, false, "4");  // Cancel
    EXPECT_TRUE(b->takeMessages().empty());
    EXPECT_FALSE(fs::exists(conta));

    // Covers both sides just outside the range (0 and 101), text, blanks, a lone sign, a fraction
    // and a number too long for the usual integer types. All get the same message and leave the
    // menu in place.
    for (const char* typed : {"abc", "-1", "0", "101", "", "  ", "-", "2.5", "99999999999999999999999"}) {
        askBill(*b, true, typed);
        EXPECT_EQ(b->takeMessages(), std::vector<std::string>{"Informe um valor entre 1 e 100"}) << typed;
        EXPECT_EQ(b->top(), "ffuncoesmesa");
    }
    EXPECT_FALSE(fs::exists(conta));

    // Blanks around a whole number are read as the number.
    for (auto [typed, shown] : std::vector<std::pair<const char*, const char*>>{
             {" 5 ", "             5"}, {"100", "           100"}, {"1", "             1"}}) {
        // Without this, the printout of the previous value could be taken for this one's.
        fs::remove(conta);
        askBill(*b, true, typed);
        EXPECT_TRUE(b->takeMessages().empty()) << typed;
        auto lines = printed();
        // The label takes 28 characters and the number is right-aligned in 14, which together make
        // the 42 of the dashed rule.
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("            Nr. de pessoas: ") + shown),
                  lines.end())
            << typed;
    }
}

TEST_F(Bill, TableWithoutLinesPrintsItsHeaderAndZeroTotals) {
    start();
    openTable(*b, 9);  // "Confirmar Mesa" opens the table now, at 12:45
    askBill(*b, true, "2");
    EXPECT_TRUE(b->takeMessages().empty());
    auto lines = printed();
    // Guards the fixed indexes below, the highest of which is 20.
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(lines[0], "RESTAURANTE SABOR DA TERRA");
    EXPECT_EQ(lines[6], "Data: 14/12/2026 Hora: 12:45:00");
    EXPECT_EQ(lines[9], "MESA: 9");
    EXPECT_EQ(lines[10], "Atendente: 1 - MARIA APARECIDA");
    EXPECT_EQ(lines[15], std::string(42, '-'));
    EXPECT_EQ(lines[16], "                 Sub-Total:        R$ 0,00");
    // One line lies between Sub-Total and TOTAL GERAL here, against two on a bill with a Servico
    // line.
    EXPECT_EQ(lines[18], "               TOTAL GERAL:        R$ 0,00");
    EXPECT_EQ(lines[19], "            Nr. de pessoas:              2");  // opened this minute: no time line
    EXPECT_EQ(lines[20], "                Por Pessoa:        R$ 0,00");
}

TEST_F(Bill, CutFlagOfTheOperator) {
    addHeader(10);
    addLine(10, 1, "1", "CAFE", "5", "5");
    // The word true counts in upper or lower case and with blanks around it; other texts, even
    // "SIM", mean no cut.
    struct Case {
        const char* flag;
        bool cuts;
    } cases[] = {{" true ", true}, {"True", true}, {"SIM", false}, {"", false}, {"false", false}};
    start();
    for (const auto& c : cases) {
        // Lives for one round of the loop, so the stored flag is put back before the next case
        // sets its own.
        OperatorParam flag(*db, "mesaac18", c.flag);
        fs::remove(conta);
        auto br = signedIn();  // the flag is read at sign-in
        openTable(*br, 10);
        askBill(*br, true, "1");
        EXPECT_TRUE(br->takeMessages().empty()) << c.flag;
        auto out = printing::decodePrintFile(conta);
        EXPECT_EQ(out.cuts.size(), c.cuts ? 1u : 0u) << c.flag;
        // Checks the raw end of the file as well as the decoder's count, so the two must agree.
        EXPECT_EQ(bytes().ends_with("\x1b\x6d\r\n"), c.cuts) << c.flag;
        EXPECT_EQ(out.texts().at(9), "MESA: 10") << c.flag;
    }
}

TEST_F(Bill, PrinterThatCannotBeOpenedTellsTheWaiterAndPrintsNothing) {
    addHeader(11);
    addLine(11, 1, "1", "CAFE", "5", "5");
    // One destination lies in a folder that does not exist and the other is itself a folder.
    // Neither failure depends on file permissions, so the test also holds for a user who may write
    // everywhere.
    fs::create_directories(dir / "pasta");
    struct Case {
        std::string destino;
        std::string says;
    } cases[] = {
        {(dir / "falta" / "conta.prn").string(), (dir / "falta" / "conta.prn").string()},
        {(dir / "pasta").string(), (dir / "pasta").string()},
    };
    for (const auto& c : cases) {
        start(c.destino);
        openTable(*b, 11);
        askBill(*b, true, "2");
        auto messages = b->takeMessages();
        ASSERT_EQ(messages.size(), 1u) << c.destino;
        EXPECT_TRUE(contains(messages[0], "A conta parcial não foi impressa.")) << messages[0];
        EXPECT_TRUE(contains(messages[0], c.says)) << messages[0];
        // The session goes on: the menu is still there and answers.
        EXPECT_EQ(b->top(), "ffuncoesmesa");
        // Leaving the menu shows that the session still handles events after the failure, not
        // merely that the old screen remained.
        b->click("ffuncoesmesa", "bsairm");
        EXPECT_NE(b->top(), "ffuncoesmesa");
    }
    // The failed attempt must not create the missing folder, nor leave a file in the existing one.
    EXPECT_FALSE(fs::exists(dir / "falta"));
    EXPECT_TRUE(fs::is_empty(dir / "pasta"));
}

TEST_F(Bill, BlankBillPrinterPathTellsTheWaiter) {
    addHeader(12);
    addLine(12, 1, "1", "CAFE", "5", "5");
    // Set before start(), because start() also signs the waiter in. The printer map still holds
    // its entry, but there is no stored path to look up in it.
    OperatorParam path(*db, "caminhoimpressaomesa", "");
    start();
    openTable(*b, 12);
    askBill(*b, true, "2");
    auto messages = b->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(contains(messages[0], "A conta parcial não foi impressa. Porta da impressora não informada"))
        << messages[0];
    EXPECT_FALSE(fs::exists(conta));
}

TEST_F(Bill, NetworkPrinterThatDoesNotAnswerTimesOut) {
    addHeader(13);
    addLine(13, 1, "1", "CAFE", "5", "5");
    SilentPrinter off;
    // The limit of 1 second keeps the test short and is the figure expected in the message, "(1
    // s)".
    start(off.address(), 1);
    openTable(*b, 13);
    askBill(*b, true, "2");
    auto messages = b->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(contains(messages[0], "A conta parcial não foi impressa. Tempo esgotado (1 s) ao conectar"))
        << messages[0];
    EXPECT_TRUE(contains(messages[0], off.address())) << messages[0];
    EXPECT_EQ(b->top(), "ffuncoesmesa");

    // Nothing listens on the port at all.
    start("tcp:127.0.0.1:" + std::to_string(printing::NetworkPrinter::unusedPort()), 1);
    openTable(*b, 13);
    askBill(*b, true, "2");
    messages = b->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(contains(messages[0], "A conta parcial não foi impressa. Nenhuma impressora")) << messages[0];
}

TEST_F(Bill, AWaiterWaitingForAPrinterDoesNotHoldUpOthers) {
    addHeader(14);
    addLine(14, 1, "1", "CAFE", "5", "5");
    SilentPrinter off;
    // 600 seconds is far longer than the test should take, so the wait ends through unplug() and
    // not through the time-out.
    start(off.address(), 600);
    openTable(*b, 14);
    b->click("ffuncoesmesa", "brelatoriosm");
    // Until join(), `b` belongs to this thread; the main thread works with `other` and must not
    // touch `b`.
    std::thread waiting([&] { b->answer(true, "2"); });  // connecting until the printer is unplugged
    // Meanwhile another waiter signs in and opens another table.
    auto other = signedIn({"DEMO", "demo", "3333"});
    EXPECT_EQ(other->top(), "fmain");
    openTable(*other, 15);
    // Comes after the other waiter has finished, since the point is that he got through while the
    // first was still waiting. The result does not depend on how far the connection had got: an
    // attempt that starts only now is refused too.
    off.unplug();  // connecting is refused now
    waiting.join();
    auto messages = b->takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(contains(messages[0], "A conta parcial não foi impressa.")) << messages[0];
}

// The statement itself, on the real database, for what the menu cannot reach.
TEST_F(Bill, StatementWithoutAnIdentifiedWaiterOrWithoutATable) {
    addHeader(16, "0, 0, 0");
    addLine(16, 1, "3", "AGUA", "4", "12");
    db::Query q(db->conn(), "sqlImprimirConta");
    auto c = orders::leContaParcial(q, "16", "", kAgora);
    // An empty waiter code leaves the waiter fields empty but does not cost the bill its lines, as
    // the item count below shows.
    EXPECT_EQ(c.vendedorCodigo, "");
    EXPECT_EQ(c.vendedorNome, "");
    ASSERT_EQ(c.itens.size(), 1u);
    EXPECT_EQ(c.itens[0].totalItem, *Fixed::parse("12"));
    EXPECT_EQ(c.data, "14/12/2026");
    EXPECT_EQ(c.loja.nome, "RESTAURANTE SABOR DA TERRA");

    c = orders::leContaParcial(q, "16", "x1 or 1=1", kAgora);  // never pasted: joins no waiter
    EXPECT_EQ(c.vendedorCodigo, "");
    ASSERT_EQ(c.itens.size(), 1u);

    // A table that is not open at all: store and waiter, and the time of printing.
    c = orders::leContaParcial(q, "17", "3", DateTime{Date{2026, 12, 15}, TimeOfDay{1, 2, 3}});
    // Table 17 has no header and no lines, so date and time can come only from the argument. That
    // is why it differs from kAgora, with single digits that also show the padding to 01:02:03.
    EXPECT_TRUE(c.itens.empty());
    EXPECT_EQ(c.loja.cidade, "SÃO PAULO");
    EXPECT_EQ(c.vendedorNome, "ANA CAROLINA");
    EXPECT_EQ(c.data, "15/12/2026");
    EXPECT_EQ(c.hora, "01:02:03");
    // The same query object served three statements in a row; each call has to leave it closed for
    // the next.
    EXPECT_FALSE(q.active());
}

}  // namespace

// The guests who pay for what they had: the lines they choose, their share of the service charge,
// divided by their own number; the choice starts afresh for the next guest.
TEST_F(Bill, ABillOfTwoChosenLines) {
    // The 12 is the service charge to be shared. The freight of 5 and the discount of 2 are there
    // to show that they do not enter this bill: 35 + 7 = 42, and 42 / 2 people = 21.
    addHeader(20, "12, 5, 2");
    addLine(20, 1, "2", "PÃO DE QUEIJO", "12.5", "25");
    addLine(20, 2, "1", "FILE A PARMEGIANA", "25", "25");
    addLine(20, 3, "2", "CAFE", "5", "10");
    start();
    openTable(*b, 20);
    b->click("ffuncoesmesa", "bparcialitens");
    ASSERT_EQ(b->top(), "fcontaitens");
    // The names count from 0 in the order of the lines, so i_0 is sequence 1 and i_2 is sequence
    // 3.
    ASSERT_EQ(b->children("fcontaitens", "UnimScrollBox1"), (std::vector<std::string>{"i_0", "i_1", "i_2"}));
    EXPECT_FALSE(b->flag("fcontaitens", "bimprimir", "enabled"));
    // Four taps leave two lines chosen: 25,00 for the first and 10,00 for the third, together the
    // 35,00 checked below.
    b->click("fcontaitens", "i_0");
    b->click("fcontaitens", "i_1");
    b->click("fcontaitens", "i_1");  // a second tap drops it
    b->click("fcontaitens", "i_2");
    EXPECT_EQ(b->text("fcontaitens", "ltotal", "text"), "2 itens escolhidos   Total: R$ 35,00");
    EXPECT_EQ(b->text("fcontaitens", "i_2", "styleClass"), "ItemContaEscolhido");
    b->click("fcontaitens", "bimprimir");
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_EQ(b->dialogs().back().html, "Informe o nº de pessoas destes itens:");
    b->answer(true, "2");
    EXPECT_TRUE(b->takeMessages().empty());

    const auto lines = printed();
    ASSERT_GT(lines.size(), 24u);
    // The chosen lines keep their numbers from the table, 01 and 03, and are not counted anew. The
    // service is 12,00 x 35,00 / 60,00 = 7,00, where 60,00 is the sum of the three lines.
    const std::vector<std::string> want = {
        "          CONFERENCIA DE MESA",
        "MESA: 20",
        "ITENS ESCOLHIDOS: 2 DE 3",
        "Atendente: 1 - MARIA APARECIDA",
        "",
        "------------------------------------------",
        "#  Quant Descricao        Vr.Unit Vr.Total",
        "------------------------------------------",
        "01 2,000 PÃO DE QUEIJO      12,50    25,00",
        "03 2,000 CAFE                5,00    10,00",
        "------------------------------------------",
        "                 Sub-Total:       R$ 35,00",
        "                   Servico:        R$ 7,00",  // 12,00 of 60,00, for 35,00 of it
        "------------------------------------------",
        "               TOTAL GERAL:       R$ 42,00",
        "      TEMPO DE PERMANENCIA:   45 minuto(s)",
        "            Nr. de pessoas:              2",
        "                Por Pessoa:       R$ 21,00",
    };
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[8 + i], want[i]) << "line " << 9 + i;
    // Ready for the next guest, on the same screen.
    EXPECT_EQ(b->top(), "fcontaitens");
    EXPECT_EQ(b->text("fcontaitens", "ltotal", "text"), "Nenhum item escolhido");
    EXPECT_FALSE(b->flag("fcontaitens", "bimprimir", "enabled"));

    // A chosen line deleted by a colleague meanwhile: nothing printed, the list read again.
    fs::remove(conta);
    // The line is chosen before it is deleted, so the screen still holds a choice that the
    // database no longer has.
    b->click("fcontaitens", "i_1");
    db->exec("delete from orcamento where numero=20 and sequencia=2");
    b->click("fcontaitens", "bimprimir");
    b->answer(true, "1");
    const auto msgs = b->takeMessages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_TRUE(contains(msgs[0], "não está mais na mesa")) << msgs[0];
    EXPECT_FALSE(fs::exists(conta));
    // Two rows instead of three show that the list was read again and not just cleared of its
    // choice.
    EXPECT_EQ(b->children("fcontaitens", "UnimScrollBox1").size(), 2u);
}
