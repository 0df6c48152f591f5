// Two or more waiters acting on one table at the same moment, through the real server: the
// kitchen and the bar get exactly one ticket for each change that committed, and none for a
// change that lost the race.
#include <functional>

#include "ao_mesmo_tempo.h"
#include "ordering_fixture.h"

using namespace quorvel;

namespace {

// One ticket as it came out of a printer: its kind, its service number and its item lines.
struct Ticket {
    // True for a ticket opened by the cancellation banner, false for one opened by the production
    // banner.
    bool cancelamento = false;
    // Kept as printed text; empty when no number line came before the ticket's banner.
    std::string senha;
    std::vector<std::string> itens;
};

class TicketsRace : public test::OrderingSuite {
  protected:
    static void SetUpTestSuite() { startSuite("ticketsrace"); }
    static void TearDownTestSuite() { stopSuite(); }

    // Reads the whole printout in one pass. The number line comes before the banner that opens its
    // ticket, so the number is held in `senha` until then, and cleared afterwards so that a ticket
    // without a number doesn't inherit the previous one.
    static std::vector<Ticket> tickets(const std::string& impressora) {
        std::vector<Ticket> out;
        std::string senha;
        for (const std::string& l : linhas(impressora)) {
            if (l.rfind("S E N H A:  ", 0) == 0) senha = l.substr(12);
            if (l == "              PRODUCAO" || l == "=====  C A N C E L A M E N T O  ========") {
                // The banner's first character tells the two kinds apart: the cancellation banner
                // starts with '=', the production one with a space.
                out.push_back({l[0] == '=', senha, {}});
                senha.clear();
            } else if (!out.empty() && l.size() > 17 && l[2] == ' ' &&
                       std::isdigit(static_cast<unsigned char>(l[0]))) {
                // An item line starts with a digit and has a space in its third column. Such lines
                // ahead of the first banner are dropped, as there is no ticket to hold them.
                out.back().itens.push_back(l);
            }
        }
        return out;
    }

    // A signed-in waiter with table `mesa` open at `onde`: "fmesa" (its lines), "ffuncoesmesa" or
    // "fgrupos".
    std::unique_ptr<test::TestBrowser> garcom(int mesa, const std::string& onde) {
        auto t = std::make_unique<test::TestBrowser>(server->port());
        test::signIn(*t, *db);
        t->click("fmain", "bmapamesas");
        t->click("fmapamesas", "teste" + std::to_string(mesa));
        // Both other destinations lie behind `bconfirma`; "fgrupos" is one more click beyond
        // "ffuncoesmesa".
        if (onde != "fmesa") t->click("fmesa", "bconfirma");
        if (onde == "fgrupos") t->click("ffuncoesmesa", "bnovoorcamentom");
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // On a mismatch the browser is still handed back.
        EXPECT_EQ(t->top(), onde);
        return t;
    }

    // Runs `acoes` each on a thread of its own, started together.
    static void juntos(const std::vector<std::function<void()>>& acoes) { test::aoMesmoTempo(acoes); }

    // `sql` is pasted after "from", so it may carry a where clause. The count comes back as text,
    // hence the comparisons with "0" and "1".
    static std::string conta(const std::string& sql) { return db->scalar("select count(*) from " + sql); }

    // Either side may win a race, so a single round would exercise just one outcome.
    static constexpr int kRodadas = 5;
};

TEST_F(TicketsRace, TwoDeletionsOfOneSentLineGiveOneCancellation) {
    db->exec("insert into fecorca(numero,mesaaberta) values(5,'SIM')");
    for (int r = 0; r < kRodadas; ++r) {
        linha(5, 1, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",50,'SIM'");
        auto a = garcom(5, "fmesa"), c = garcom(5, "fmesa");
        for (auto* t : {a.get(), c.get()}) t->listDblClick("fmesa", "grade", 0);
        // A sent line: each is asked first, and both say yes at the same moment.
        for (auto* t : {a.get(), c.get()}) t->click("feditaritem", "bexclui");
        juntos({[&] { a->answer(true); }, [&] { c->answer(true); }});
        // One of them deleted it; the other was told a colleague did, and that it printed nothing.
        std::vector<std::string> avisos = a->takeMessages();
        for (const auto& m : c->takeMessages()) avisos.push_back(m);
        ASSERT_EQ(avisos.size(), 1u) << "round " << r;
        EXPECT_NE(avisos[0].find("já foi apagado ou transferido por outro garçom"), std::string::npos);
        EXPECT_EQ(conta("orcamento where numero=5"), "0");
        EXPECT_EQ(conta("auditoria where historico like '%Apagou item%'"), std::to_string(r + 1));
    }
    const auto cozinha = tickets("COZINHA");
    ASSERT_EQ(cozinha.size(), static_cast<std::size_t>(kRodadas));
    for (const auto& t : cozinha) EXPECT_TRUE(t.cancelamento);
}

TEST_F(TicketsRace, ADeletionRacingAMoveCancelsOnlyWhatItDeleted) {
    int apagadas = 0;
    db->exec("insert into fecorca(numero,mesaaberta) values(5,'SIM')");
    for (int r = 0; r < kRodadas; ++r) {
        db->exec("delete from orcamento");
        db->exec("delete from fecorca where numero=6");
        linha(5, 1, 10, "PICANHA NA CHAPA", ",ncontrole,imprimiuproducao", ",50,'SIM'");
        auto a = garcom(5, "fmesa"), c = garcom(5, "fmesa");
        a->listDblClick("fmesa", "grade", 0);
        c->listDblClick("fmesa", "grade", 0);
        c->click("feditaritem", "btransfere");
        c->type("fnumerotransfereprod", "tnumerotransfere", "6");
        a->click("feditaritem", "bexclui");  // asked first: a sent line
        juntos({[&] { a->answer(true); }, [&] { c->click("fnumerotransfereprod", "btransfere"); }});
        const bool apagou = conta("orcamento") == "0";
        const auto avisosA = a->takeMessages();
        if (apagou) {
            ++apagadas;
            EXPECT_TRUE(avisosA.empty()) << avisosA.front();
        } else {
            EXPECT_EQ(conta("orcamento where numero=6"), "1");
            ASSERT_EQ(avisosA.size(), 1u);
            EXPECT_NE(avisosA[0].find("Nenhum cancelamento foi impresso"), std::string::npos) << avisosA[0];
        }
        EXPECT_EQ(tickets("COZINHA").size(), static_cast<std::size_t>(apagadas)) << "round " << r;
    }
}

TEST_F(TicketsRace, ACancellationRacingASendNeverPrintsTheOrderAfterIt) {
    db->exec("update param3 set mesaac29='TRUE' where codigo=1");
    std::size_t antes = 0;
    for (int r = 0; r < kRodadas; ++r) {
        linha(5, 1, 1, "COCA-COLA LATA");
        auto a = garcom(5, "ffuncoesmesa"), c = garcom(5, "fgrupos");
        // The question is already open when the race starts, so the answer itself runs against the
        // send.
        a->click("ffuncoesmesa", "bcancelamesa");
        juntos({[&] { a->answer(true); }, [&] { c->click("fgrupos", "bsairm"); }});
        EXPECT_EQ(a->takeMessages(), std::vector<std::string>{"Cancelada com sucesso"});
        EXPECT_EQ(conta("fecorca where numero=5"), "0");
        EXPECT_EQ(conta("orcamento where numero=5"), "0");
        // The order, if its send won, came first; the cancellation always closes the round.
        const auto bar = tickets("BAR");
        // Also guarantees that `rodada` below isn't empty, which `back()` needs.
        ASSERT_GT(bar.size(), antes);
        // The bar's printout is never cleared here, so only the new tickets are taken: with
        // `antes` 3 and 5 tickets in all, those at index 3 and 4.
        const std::vector<Ticket> rodada(bar.begin() + static_cast<std::ptrdiff_t>(antes), bar.end());
        ASSERT_LE(rodada.size(), 2u) << "round " << r;
        EXPECT_TRUE(rodada.back().cancelamento);
        EXPECT_EQ(rodada.back().itens.size(), 1u);
        if (rodada.size() == 2) {
            EXPECT_FALSE(rodada.front().cancelamento);
        }
        antes = bar.size();
    }
}

TEST_F(TicketsRace, TheFirstSendsOfADayTakeOneServiceNumberEachAndNoneTwice) {
    db->exec("update param2 set param77='TRUE' where codigo=1");
    db->exec("update param3 set mesaac29='TRUE' where codigo=1");
    constexpr int kMesas = 6;
    for (int r = 0; r < 3; ++r) {
        db->exec("delete from orcamento");
        db->exec("delete from fecorca");
        // The date is set back and the sequence put at 40, as if left by an earlier day. The
        // numbers must start again at 1, so one carried on from 40 would break the maximum check
        // below.
        db->exec("update lojas set dataultimasenha='2024-05-09' where codigo=1");
        db->exec("alter sequence gen_lojas_senha restart with 40");
        std::vector<std::unique_ptr<test::TestBrowser>> garcons;
        std::vector<std::function<void()>> acoes;
        for (int m = 2; m < 2 + kMesas; ++m) {
            linha(m, 1, 1, "COCA-COLA LATA");
            garcons.push_back(garcom(m, "fgrupos"));
            // The raw pointer is captured by value: `garcons` moves its elements as it grows, but
            // the browsers they own stay where they are.
            acoes.push_back([t = garcons.back().get()] { t->click("fgrupos", "bsairm"); });
        }
        // Table 9 gets both of its sectors from two waiters at once: one send, one number.
        linha(9, 1, 1, "COCA-COLA LATA");
        linha(9, 2, 10, "PICANHA NA CHAPA");
        for (int i = 0; i < 2; ++i) {
            garcons.push_back(garcom(9, "fgrupos"));
            acoes.push_back([t = garcons.back().get()] { t->click("fgrupos", "bsairm"); });
        }
        // Removed after all browsers are in place and just before the race, so that the counts
        // below cover this round alone. A missing file is no error.
        std::filesystem::remove(arquivo("BAR"));
        std::filesystem::remove(arquivo("COZINHA"));
        juntos(acoes);

        // Seven tables were sent, 2 to 7 and 9. Seven distinct positive numbers with a maximum of
        // 7 can only be 1 to 7, without gap or repeat.
        EXPECT_EQ(db->scalar("select count(distinct senhaatendimento) from fecorca where senhaatendimento>0"),
                  std::to_string(kMesas + 1));
        EXPECT_EQ(db->scalar("select max(senhaatendimento) from fecorca"), std::to_string(kMesas + 1));
        // `coalesce` makes a null count as not printed too.
        EXPECT_EQ(conta("orcamento where coalesce(imprimiuproducao,'')<>'SIM'"), "0");
        const std::string senha9 = db->scalar("select senhaatendimento from fecorca where numero=9");
        std::size_t daMesa9 = 0;
        for (const auto& t : tickets("BAR")) daMesa9 += t.senha == senha9;
        // Only table 9 ordered from the kitchen, so each ticket there must carry its number. With
        // its one bar ticket that makes 2; a second send by the other waiter would raise the
        // count.
        for (const auto& t : tickets("COZINHA")) {
            EXPECT_EQ(t.senha, senha9);
            daMesa9 += 1;
        }
        EXPECT_EQ(daMesa9, 2u) << "round " << r;
        EXPECT_EQ(tickets("BAR").size(), static_cast<std::size_t>(kMesas + 1));
    }
}

}  // namespace
