// Random and mutated events against real sessions: unknown, hidden and disabled controls, forms not
// on top, wrong types, huge and non-UTF-8 values, replayed and out-of-order `seq`, other sessions'
// ids. Afterwards the server is alive, a stranger never got past the sign-in, and the database
// holds nothing the events could not have written in the waiters' own hands.
//
// Bounded so that it runs with every test; QUORVEL_FUZZ_SEED and QUORVEL_FUZZ_EVENTS run it longer
// or replay a failure (the seed is printed with any failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

#include "platform/ui/protocol.h"
#include "screens.h"
#include "test_server.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

unsigned long envOr(const char* name, unsigned long dflt) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoul(v, nullptr, 10) : dflt;
}

class Fuzzer {
  public:
    explicit Fuzzer(unsigned long seed) : rnd_(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rnd_); }
    bool chance(int percent) { return pick(100) < percent; }

    template <class T>
    const T& oneOf(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(pick(static_cast<int>(v.size())))];
    }

    // A text a browser would never send: huge, broken UTF-8, control characters, SQL and markup.
    std::string nastyText() {
        static const std::vector<std::string> texts{
            "",
            "1234",
            "0",
            "-1",
            "99999999999999999999",
            "1e308",
            "' or 1=1 --",
            "<script>alert(1)</script>",
            "\xff\xfe\xfd",
            "\xc3",
            std::string("a\0b", 3),
            "\x01\x02\x1b[2J",
            "ÁÉÍÓÚ çãõ",
            "%00%ff",
        };
        switch (pick(4)) {
            case 0:
                return std::string(static_cast<std::size_t>(pick(30000)), static_cast<char>('A' + pick(26)));
            case 1: {
                std::string s;
                for (int i = pick(64); i > 0; --i) s += static_cast<char>(pick(256));
                return s;
            }
            default:
                return oneOf(texts);
        }
    }

    // A session id nobody was given (what a header can carry).
    std::string madeUpId() {
        std::string s;
        for (int i = pick(70); i > 0; --i) s += static_cast<char>(' ' + pick(95));
        return s;
    }

    json::value nastyValue() {
        switch (pick(7)) {
            case 0:
                return json::value(static_cast<std::int64_t>(pick(2000)) - 1000);
            case 1:
                return json::value(std::numeric_limits<std::int64_t>::max());
            case 2:
                return json::value(1.5e300);
            case 3:
                return json::value(chance(50));
            case 4:
                return json::value(nullptr);
            case 5:
                return json::array{json::value(1), json::string(nastyText())};
            default:
                return json::string(nastyText());
        }
    }

    // An event for browser `b`, now and then built from what another session shows.
    json::object event(const TestBrowser& b, const TestBrowser& other) {
        const TestBrowser& seen = chance(85) ? b : other;
        std::string form;
        if (!seen.stack().empty() && chance(85))
            form = oneOf(seen.stack());
        else
            form = oneOf(
                std::vector<std::string>{"", "fmain", "facesso", "fmapamesas", "fmesa", "nada", "../x"});
        std::string control;
        std::vector<std::string> names;
        if (seen.shown(form))
            for (const auto& [name, c] : seen.form(form).controls) names.push_back(name);
        if (!names.empty() && chance(80))
            control = oneOf(names);
        else
            control = chance(50) ? "" : nastyText().substr(0, 40);
        std::vector<std::string> kinds;
        for (auto k : ui::wire::controlEvents) kinds.emplace_back(k);
        for (auto k : {ui::wire::ev::close, ui::wire::ev::answer, ui::wire::ev::resize, ui::wire::ev::ack})
            kinds.emplace_back(k);
        kinds.emplace_back("submit");
        std::string name = chance(95) ? oneOf(kinds) : nastyText().substr(0, 20);

        json::object params;
        if (chance(60)) params["index"] = chance(70) ? json::value(pick(40) - 5) : nastyValue();
        if (name == ui::wire::ev::ajax || chance(10)) {
            // The waiter step of the sign-in page, tried without a password accepted before.
            params["name"] = chance(60) ? json::value("ConfirmaAtendente") : nastyValue();
            params["args"] = chance(60) ? json::value(json::array{json::string("1234")}) : nastyValue();
        }
        if (chance(20)) params["dialog"] = chance(70) ? json::value(pick(5)) : nastyValue();
        if (chance(20)) params["yes"] = nastyValue();
        if (chance(20)) params["text"] = nastyValue();
        if (chance(10)) params["width"] = nastyValue();
        if (chance(10)) params["height"] = nastyValue();
        json::object ev{{"form", form}, {"control", control}, {"event", name}};
        ev["params"] = chance(95) ? json::value(std::move(params)) : nastyValue();
        if (chance(40)) {
            json::object values;
            for (int i = pick(3); i >= 0; --i)
                values[names.empty() || chance(20) ? nastyText().substr(0, 30) : oneOf(names)] =
                    chance(80) ? json::value(json::string(nastyText())) : nastyValue();
            ev["values"] = std::move(values);
        }
        return ev;
    }

  private:
    std::mt19937_64 rnd_;
};

// What no sequence of events may leave in the database.
void expectSoundData(test::FreshDatabase& db) {
    EXPECT_EQ(db.scalar("select count(*) from orcamento o where not exists "
                        "(select 1 from fecorca f where f.numero=o.numero)"),
              "0")
        << "lines without a header";
    EXPECT_EQ(db.scalar("select count(*) from (select numero, sequencia from orcamento "
                        "group by numero, sequencia having count(*)>1)"),
              "0")
        << "two lines of one table with one number";
    EXPECT_EQ(
        db.scalar("select count(*) from (select numero from fecorca group by numero having count(*)>1)"), "0")
        << "two headers with one number";
}

}  // namespace

TEST(Fuzz, RandomEventsNeitherCrashNorCrossSessionsNorSkipTheSignIn) {
    const unsigned long seed = envOr("QUORVEL_FUZZ_SEED", 20261214);
    const unsigned long count = envOr("QUORVEL_FUZZ_EVENTS", 2000);
    SCOPED_TRACE("QUORVEL_FUZZ_SEED=" + std::to_string(seed));
    test::FreshDatabase db("attack_fuzz");
    test::TestServer server(db);
    Fuzzer fz(seed);

    // Two waiters signed in, and a stranger at the sign-in page.
    std::vector<std::unique_ptr<TestBrowser>> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.push_back(std::make_unique<TestBrowser>(server.port()));
        test::signIn(*waiters.back(), db);
        ASSERT_EQ(waiters.back()->top(), "fmain");
    }
    TestBrowser stranger(server.port());
    stranger.open();
    ASSERT_EQ(stranger.top(), "facesso");

    const std::vector<int> allowed{200, 400, 404, 409, 410, 413, 503};
    for (unsigned long n = 0; n < count; ++n) {
        int who = fz.pick(3);
        TestBrowser& b = who == 2 ? stranger : *waiters[static_cast<std::size_t>(who)];
        TestBrowser& other = who == 0 ? *waiters[1] : *waiters[0];
        json::object ev = fz.event(b, other);
        int status = 0;
        int road = fz.pick(10);
        SCOPED_TRACE("event " + std::to_string(n) + " on road " + std::to_string(road) + ": " +
                     json::serialize(ev).substr(0, 300));
        switch (road) {
            case 0: {  // a replayed or out-of-order seq, or a seq that is no number
                ev["seq"] = fz.chance(70) ? json::value(fz.pick(50) - 10) : fz.nastyValue();
                status = b.sendRaw(json::serialize(ev), b.sid());
                break;
            }
            case 1:  // another session's id, or one nobody was given
                ev["seq"] = 1;
                status = b.sendRaw(json::serialize(ev), fz.chance(50) ? other.sid() : fz.madeUpId());
                break;
            case 2:  // not an event at all
                status = b.sendRaw(fz.nastyText(), b.sid());
                break;
            default:
                status = b.sendEvent(std::move(ev));
        }
        ASSERT_NE(std::find(allowed.begin(), allowed.end(), status), allowed.end())
            << "event " << n << " answered " << status << ": " << b.lastBody().substr(0, 300);
        // Whatever the stranger sends, no screen past the sign-in opens for him.
        for (const auto& f : stranger.stack()) ASSERT_EQ(f, "facesso") << "event " << n;
        if (who == 2) {
            ASSERT_EQ(b.lastBody().find("\"fmain\""), std::string::npos) << "event " << n;
        }
        if (b.ended() || (status == 200 && b.stack().empty())) {  // a new page, as a browser would
            b = TestBrowser(server.port());
            if (who == 2)
                b.open();
            else
                test::signIn(b, db);
        }
    }

    // The server goes on: the page, a new waiter's whole sign-in, and the sessions that were there.
    TestBrowser late(server.port());
    EXPECT_EQ(late.get("/"), 200);
    test::signIn(late, db);
    EXPECT_EQ(late.top(), "fmain");
    EXPECT_EQ(stranger.sendEvent(json::object{{"form", "facesso"},
                                              {"control", ""},
                                              {"event", "resize"},
                                              {"params", json::object{{"width", 360}, {"height", 740}}}}),
              200);
    expectSoundData(db);
}
