// The push channel of the maps: another session's write reaches a map without its timer; the
// channel belongs to its session alone and holds one request.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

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

    // What the opening of the maps brought the channel is taken first.
    auto canal = b->listen();
    while (canal.wait_for(1s) == std::future_status::ready) {
        b->follow(canal.get());
        canal = b->listen();
    }
    // A second request replaces the one held: a browser costs one, however many it sends.
    auto novo = b->listen();
    ASSERT_EQ(canal.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(canal.get(), std::make_pair(200, std::string(R"({"changed":false})")));

    outro.click("fmapamesas", botao(5));
    outro.click("fmesa", "bconfirma");  // table 5 is opened
    ASSERT_EQ(outro.top(), "ffuncoesmesa");
    // The channel's answer is the difference itself: no second request.
    ASSERT_EQ(novo.wait_for(30s), std::future_status::ready);
    const auto resposta = novo.get();
    ASSERT_EQ(resposta.first, 200);
    EXPECT_NE(resposta.second.find(R"("op":"set")"), std::string::npos) << resposta.second;
    b->receive(resposta.second);
    EXPECT_EQ(test::legendaSemTile(b->caption("fmapamesas", botao(5))), kOcupada + "5");
    EXPECT_TRUE(b->takeMessages().empty());

    // Lost on the way: a poll that says it has not applied it gets it again at once.
    outro.click("ffuncoesmesa", "bsairm");
    auto perdido = b->listen();  // says it applied the last one: held
    outro.click("fmapamesas", botao(7));
    outro.click("fmesa", "bconfirma");
    ASSERT_EQ(perdido.wait_for(30s), std::future_status::ready);
    const auto primeira = perdido.get();
    ASSERT_NE(primeira.second.find(R"("ops")"), std::string::npos) << primeira.second;
    auto deNovo = b->listen();  // this browser never applied it
    ASSERT_EQ(deNovo.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(deNovo.get(), primeira);
}

// Phones that wait on their channel with nothing else new are brought each change from the round
// of the one that draws it, without their sessions; what they do next starts from what they were
// brought: the numbers follow on, a tap on a changed table takes the new picture, a tick sends
// nothing of it again.
TEST_F(MapPush, PhonesBroughtAChangeWhileTheyWaitGoOnFromIt) {
    std::vector<std::unique_ptr<TestBrowser>> phones;
    for (int i = 0; i < 3; ++i) {
        phones.push_back(std::make_unique<TestBrowser>(server->port()));
        abreMapa(*phones.back());
    }
    TestBrowser outro(server->port());
    abreMapa(outro);
    auto drain = [](TestBrowser& p) {
        auto canal = p.listen();
        while (canal.wait_for(1s) == std::future_status::ready) {
            p.follow(canal.get());
            canal = p.listen();
        }
        return canal;
    };
    std::vector<std::future<std::pair<int, std::string>>> canais;
    for (auto& p : phones) canais.push_back(drain(*p));

    // Two changes in a row, each brought to every phone on its channel, numbered in turn.
    for (int mesa : {5, 7}) {
        SCOPED_TRACE(mesa);
        outro.click("fmapamesas", botao(mesa));
        outro.click("fmesa", "bconfirma");
        ASSERT_EQ(outro.top(), "ffuncoesmesa");
        outro.click("ffuncoesmesa", "bsairm");
        for (std::size_t i = 0; i < phones.size(); ++i) {
            ASSERT_EQ(canais[i].wait_for(30s), std::future_status::ready);
            const auto before = phones[i]->applied();
            const auto resposta = canais[i].get();
            ASSERT_NE(resposta.second.find(R"("op":"set")"), std::string::npos) << resposta.second;
            phones[i]->receive(resposta.second);
            EXPECT_EQ(phones[i]->applied(), before + 1);
            EXPECT_EQ(test::legendaSemTile(phones[i]->caption("fmapamesas", botao(mesa))),
                      kOcupada + std::to_string(mesa));
            canais[i] = phones[i]->listen();
        }
    }
    for (std::size_t i = 0; i < phones.size(); ++i) {
        TestBrowser& p = *phones[i];
        const auto before = p.applied();
        p.tick("fmapamesas", "timer");
        EXPECT_EQ(p.applied(), before + 1);
        EXPECT_EQ(test::legendaSemTile(p.caption("fmapamesas", botao(7))), kOcupada + "7");
        p.click("fmapamesas", botao(7));
        EXPECT_EQ(p.top(), "fmesa");
        EXPECT_TRUE(p.takeMessages().empty());
    }
    for (auto& c : canais) c.wait_for(30s);
}

// Answers are applied in the order the session gave them, whichever connection brings them first:
// a push answer that comes after the answer to a later event is applied before it, so that the
// older difference never undoes the newer.
TEST_F(MapPush, APushAnswerThatComesLateIsAppliedBeforeTheAnswersAfterIt) {
    abreMapa();
    TestBrowser outro(server->port());
    abreMapa(outro);
    auto canal = b->listen();
    while (canal.wait_for(1s) == std::future_status::ready) {
        b->follow(canal.get());
        canal = b->listen();
    }
    outro.click("fmapamesas", botao(6));
    outro.click("fmesa", "bconfirma");  // table 6 is opened: the channel carries it
    ASSERT_EQ(canal.wait_for(30s), std::future_status::ready);
    const auto atrasada = canal.get();
    ASSERT_NE(atrasada.second.find('"' + botao(6) + '"'), std::string::npos) << atrasada.second;
    // Before that answer reaches the phone, the table is gone again (closed in the back office),
    // and a tick of the phone's map brings it.
    db->exec("delete from fecorca where numero=6");
    auto traz6 = [&] {
        return json::serialize(b->lastOps()).find('"' + botao(6) + '"') != std::string::npos;
    };
    const auto fim = std::chrono::steady_clock::now() + 10s;
    for (b->tick("fmapamesas", "timer"); !traz6() && std::chrono::steady_clock::now() < fim;
         b->tick("fmapamesas", "timer"))
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(traz6());
    b->receive(atrasada.second);
    TestBrowser novo(server->port());
    abreMapa(novo);
    EXPECT_EQ(test::legendaSemTile(b->caption("fmapamesas", botao(6))),
              test::legendaSemTile(novo.caption("fmapamesas", botao(6))));
    EXPECT_EQ(test::legendaSemTile(b->caption("fmapamesas", botao(6))).find("#0000FF"), std::string::npos);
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

// Phones drawn from one picture: each phone's map after a change is exactly the map a phone
// opened afresh with the same parameters draws, whichever phone drew the picture.
class SharedMaps : public test::MesaSuite {
  protected:
    static void SetUpTestSuite() { startSuite("shared"); }
    static void TearDownTestSuite() { stopSuite(); }

    struct Telefone {
        std::string nome;
        int mesas, ocioso, largura;
        std::string tela;  // fmapamesas or fmapacomandas
        std::unique_ptr<TestBrowser> browser;
    };
    // Signs a phone in with these operator parameters and opens its map.
    std::unique_ptr<TestBrowser> abre(const Telefone& t) {
        db->exec("update param2 set numerodemesas=" + std::to_string(t.mesas) +
                 ", temposemconsumo=" + std::to_string(t.ocioso) + " where codigo=1");
        auto browser = std::make_unique<TestBrowser>(server->port(), t.largura, 740);
        test::signIn(*browser, *db);
        browser->click("fmain", t.tela == "fmapamesas" ? "bmapamesas" : "bcomandas");
        EXPECT_EQ(browser->top(), t.tela);
        return browser;
    }
    // Every control of the map as `b` shows it against a phone opened now with the same parameters.
    void comoNovo(const Telefone& t) {
        SCOPED_TRACE(t.nome);
        t.browser->sync();
        auto novo = abre(t);
        const auto& tem = t.browser->form(t.tela);
        const auto& deve = novo->form(t.tela);
        ASSERT_EQ(tem.order, deve.order);
        for (const auto& [nome, c] : deve.controls) {
            SCOPED_TRACE(nome);
            const auto& outro = tem.controls.at(nome);
            EXPECT_EQ(outro.kind, c.kind);
            EXPECT_EQ(outro.parent, c.parent);
            EXPECT_TRUE(outro.props == c.props) << json::serialize(outro.props) << "\n"
                                                << json::serialize(c.props);
        }
        EXPECT_TRUE(t.browser->takeMessages().empty());
    }
    // Another waiter opens table `n` (a write of this server: every map is told).
    void abreMesa(int n) {
        TestBrowser outro(server->port());
        abreMapa(outro);
        outro.click("fmapamesas", botao(n));
        outro.click("fmesa", "bconfirma");
        ASSERT_EQ(outro.top(), "ffuncoesmesa");
    }
};

TEST_F(SharedMaps, EveryPhoneEndsWithWhatAFreshOpenDraws) {
    // Ten minutes without a line: idle only for a limit of 5 minutes.
    db->exec("insert into fecorca(numero,hora,mesaaberta) values(2,'11:00:00','SIM')");
    linha(2, 1, "11:50:00");
    std::vector<Telefone> telefones;
    telefones.push_back({"two phones with one map (a)", 20, 30, 360, "fmapamesas", nullptr});
    telefones.push_back({"two phones with one map (b)", 20, 30, 360, "fmapamesas", nullptr});
    telefones.push_back({"fewer tables", 12, 30, 360, "fmapamesas", nullptr});
    telefones.push_back({"a shorter idle limit", 20, 5, 360, "fmapamesas", nullptr});
    telefones.push_back({"a wider screen", 20, 30, 1024, "fmapamesas", nullptr});
    telefones.push_back({"tab map (a)", 20, 30, 360, "fmapacomandas", nullptr});
    telefones.push_back({"tab map (b)", 20, 30, 360, "fmapacomandas", nullptr});
    telefones.push_back({"tab map on a wider screen", 20, 30, 1024, "fmapacomandas", nullptr});
    for (auto& t : telefones) t.browser = abre(t);

    // The first change draws the pictures; the second goes from picture to picture. A tab and a
    // joined table appear with it, as written by the back office.
    abreMesa(5);
    for (const auto& t : telefones) comoNovo(t);
    db->exec("insert into fecorca(numero,hora,mesaaberta,comanda) values(31,'11:55:00','SIM','SIM')");
    db->exec("insert into fecorca(numero,hora,mesaaberta,numeromesajunta) values(7,'11:55:00','SIM',2)");
    abreMesa(15);
    for (const auto& t : telefones) comoNovo(t);

    const Telefone& menos = telefones[2];
    EXPECT_EQ(menos.browser->children("fmapamesas", "UnimScrollBox1").size(), 12u);
    EXPECT_EQ(test::legendaSemTile(telefones[0].browser->caption("fmapamesas", botao(2))), kOcupada + "2");
    EXPECT_NE(test::legendaSemTile(telefones[3].browser->caption("fmapamesas", botao(2))), kOcupada + "2");
    EXPECT_TRUE(telefones[5].browser->has("fmapacomandas", botao(31)));

    // The server holds what it drew: the joined table takes no tap, another one opens.
    TestBrowser& b = *telefones[1].browser;
    EXPECT_FALSE(b.flag("fmapamesas", botao(7), "enabled"));
    b.click("fmapamesas", botao(7));
    EXPECT_EQ(b.top(), "fmapamesas");
    b.click("fmapamesas", botao(9));
    EXPECT_EQ(b.top(), "fmesa");
}
