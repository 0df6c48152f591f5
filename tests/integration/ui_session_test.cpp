// The session engine over real HTTP: event validation, modal loops and questions, the wire diff,
// repeated events, bad requests, ending and timing out sessions. A small play application stands
// in for the screens.
#include <gtest/gtest.h>

#include <mutex>

#include "fresh_db.h"
#include "platform/ui/controls.h"
#include "platform/ui/picture.h"
#include "platform/ui/registry.h"
#include "server/tserver.h"
#include "test_browser.h"

using namespace quorvel;
using test::TestBrowser;

namespace {

// State held per session: the application's makeModule factory supplies it, so clicks counts only
// the handlers that ran for one browser page.
struct PlayModule : ui::SessionModule {
    int clicks = 0;
};

class ModalForm : public ui::Form {
  public:
    explicit ModalForm(ui::Session& s) : ui::Form(s, "fmodal") {
        setSize(300, 200);
        // Closing ends the wait that PlayForm's modal button began, and that handler then goes on
        // past its showModal() call.
        done.onClick = [this] { close(); };
        // Can only be tapped while the form is shown, so it asks for a second wait on a form that
        // is already in one.
        again.onClick = [this] { showModal(); };
    }
    ui::Button done{this, "done"}, again{this, "again"};
};

// The picture every session of the play application may show (as the maps share theirs).
struct SharedPicture {
    std::mutex lock;
    std::shared_ptr<const ui::Picture> picture;
};
SharedPicture& sharedPicture() {
    static SharedPicture shared;
    return shared;
}

class PlayForm : public ui::Form {
  public:
    explicit PlayForm(ui::Session& s) : ui::Form(s, "fplay") {
        auto count = [this] {
            ++session().module<PlayModule>().clicks;
            out.setCaption("clicks " + std::to_string(session().module<PlayModule>().clicks));
        };
        ok.onClick = count;
        off.onClick = count;
        off.setEnabled(false);
        hidden.onClick = count;
        hidden.setVisible(false);
        inner.setEnabled(false);
        nested.onClick = count;  // enabled, but its panel is not
        modal.onClick = [this] {
            session().form<ModalForm>().showModal();
            out.setCaption("after modal");
        };
        ask.onClick = [this] { out.setCaption(session().ask("Certo?"_html) ? "yes" : "no"); };
        prompt.onClick = [this] {
            session().prompt("Quantos?"_html, "", [this](bool okb, std::string t) {
                out.setCaption((okb ? "ok " : "cancel ") + t);
            });
        };
        boom.onClick = [] { throw std::runtime_error("falhou <feio>"); };
        echo.onClick = [this] { out.setCaption("typed " + name.text()); };
        cookie.onClick = [this] {
            out.setCaption("cookie=" + session().cookie("c1"));
            session().setCookie("c1", "v a/l", 365);
        };
        rebuild.onClick = [this] { build(); };
        relabel.onClick = [this] {
            label = "+";
            build();
        };
        end.onClick = [this] { session().end(); };
        // Gives or takes the tap of another button without changing anything it shows.
        arm.onClick = [this] {
            if (late.onClick)
                late.onClick = nullptr;
            else
                late.onClick = [this] { out.setCaption("late"); };
        };
        timer.setInterval(5000);
        timer.setEnabled(true);
        timer.onTimer = [this] { build(); };
        list.onClick = [this] { out.setCaption("item " + list.selectedText()); };
        list.add("<b>zero</b>"_html);
        list.add("<b>one</b>"_html);
        build();
        draw.onClick = [this] { drawPicture(false); };
        change.onClick = [this] { drawPicture(true); };
        own.onClick = [this] {
            pics.freeOwnedChildren();
            for (int i = 1; i <= 3; ++i) {
                auto& b = pics.add<ui::Button>("p" + std::to_string(i));
                b.setCaption(Html{"own " + std::to_string(i)});
                b.onClick = [this, i] { out.setCaption("own p" + std::to_string(i)); };
            }
        };
        take.onClick = [this] {
            std::lock_guard g(sharedPicture().lock);
            pics.showPicture(sharedPicture().picture, tapped());
        };
    }
    // Draws 100 buttons into `pics` and shows them as the picture every session may take; with
    // `changed`, three captions differ and one button is disabled.
    void drawPicture(bool changed) {
        pics.freeOwnedChildren();
        for (int i = 1; i <= 100; ++i) {
            auto& b = pics.add<ui::Button>("p" + std::to_string(i));
            b.setCaption(Html{(changed && i <= 3 ? "<b>" : "<i>") + std::to_string(i) +
                              (changed && i <= 3 ? "</b>" : "</i>")});
            b.setEnabled(!(changed && i == 4));
            b.onClick = [] {};
        }
        std::lock_guard g(sharedPicture().lock);
        sharedPicture().picture = ui::Picture::of(pics);
        pics.showPicture(sharedPicture().picture, tapped());
    }
    std::function<void(const std::string&)> tapped() {
        return [this](const std::string& name) { out.setCaption("picked " + name); };
    }
    // Frees and recreates 100 run-time buttons, as the table map does on every tick.
    void build() {
        box.freeOwnedChildren();
        for (int i = 1; i <= 100; ++i) {
            auto& b = box.add<ui::Button>("b" + std::to_string(i));
            b.setCaption(Html{"<i>" + std::to_string(i) + "</i>" + label});
            b.setBounds(8 + 72 * ((i - 1) % 5), 10 + 60 * ((i - 1) / 5), 57, 0);
            std::string name = b.name();
            b.onClick = [this, name] { out.setCaption("tapped " + name); };
        }
    }
    std::string label;

    ui::Label out{this, "out"};
    ui::Button ok{this, "ok"}, off{this, "off"}, hidden{this, "hidden"};
    ui::Panel inner{this, "inner"};
    ui::Button nested{&inner, "nested"};
    ui::Button modal{this, "modal"}, ask{this, "ask"}, prompt{this, "prompt"}, boom{this, "boom"};
    ui::Button echo{this, "echo"}, cookie{this, "cookie"}, rebuild{this, "rebuild"}, end{this, "end"};
    ui::Button relabel{this, "relabel"}, late{this, "late"}, arm{this, "arm"};
    ui::Edit name{this, "name"};
    ui::ListBox list{this, "list"};
    ui::Timer timer{this, "timer"};
    ui::ScrollBox box{this, "box"};
    ui::Button draw{this, "draw"}, change{this, "change"}, take{this, "take"}, own{this, "own"};
    ui::ScrollBox pics{this, "pics"};
};

class SessionEngine : public ::testing::Test {
  protected:
    // Each test gets its own server and one open page, so counters and sessions start from nothing
    // and no test depends on another.
    void SetUp() override {
        ui::Application app;
        app.makeModule = [](ui::Session&) { return std::make_unique<PlayModule>(); };
        app.start = [](ui::Session& s) { s.form<PlayForm>().show(); };
        Settings s;
        s.listen = "127.0.0.1";
        // Port 0 lets the system pick a free one; the browser therefore asks the server for its
        // port only after start().
        s.port = 0;
        s.webRoot = test::FreshDatabase::sourceDir() + "/web";
        s.logLevel = log::Level::error;
        log::setLevel(s.logLevel);
        server = std::make_unique<Tserver>(s, std::move(app));
        server->start();
        b = std::make_unique<TestBrowser>(server->port());
        b->open();
    }
    // Asks the test browser, not the form in the server, so a check also covers the way the change
    // travelled over HTTP.
    std::string out() { return b->text("fplay", "out", "text"); }

    // Declared before the browser, so it is destroyed after it.
    std::unique_ptr<Tserver> server;
    std::unique_ptr<TestBrowser> b;
};

TEST_F(SessionEngine, OnlyControlsOnTheScreenThatAreEnabledTakeEvents) {
    b->click("fplay", "ok");
    EXPECT_EQ(out(), "clicks 1");
    // In turn: disabled, invisible, enabled inside a disabled panel, and a name no control has.
    for (const char* c : {"off", "hidden", "nested", "nope"}) {
        b->click("fplay", c);
        EXPECT_EQ(out(), "clicks 1") << c;
    }
    b->click("fnothere", "ok");
    // The list holds items 0 and 1, so 7 and -1 fall outside on either side. The valid click on 1
    // further down shows that the list does answer.
    b->listClick("fplay", "list", 7);  // no such item
    b->listClick("fplay", "list", -1);
    EXPECT_EQ(out(), "clicks 1");
    b->listClick("fplay", "list", 1);
    EXPECT_EQ(out(), "item <b>one</b>");
}

TEST_F(SessionEngine, ModalFormWaitsAndFormsBeneathTakeNoTaps) {
    b->click("fplay", "modal");
    EXPECT_EQ(b->top(), "fmodal");
    EXPECT_EQ(out(), "");
    b->click("fplay", "ok");  // beneath the modal form: dropped
    EXPECT_EQ(out(), "");
    // The tick rebuilds the box while the modal button's handler is still waiting; the checks
    // below show that the wait survives it.
    b->tick("fplay", "timer");  // but its timer ticks
    b->click("fmodal", "done");
    EXPECT_EQ(b->top(), "fplay");
    EXPECT_FALSE(b->shown("fmodal"));
    EXPECT_EQ(out(), "after modal");
}

TEST_F(SessionEngine, AFormAlreadyWaitingCannotWaitAgain) {
    b->click("fplay", "modal");
    b->click("fmodal", "again");
    // The refused showModal() throws out of the click handler, and the engine turns that into one
    // message for the page.
    auto m = b->takeMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].find("already waiting"), std::string::npos) << m[0];
    // The first wait goes on and ends as usual.
    EXPECT_EQ(b->top(), "fmodal");
    b->click("fmodal", "done");
    EXPECT_EQ(b->top(), "fplay");
    EXPECT_EQ(out(), "after modal");
}

TEST_F(SessionEngine, QuestionsBlockTheHandlerUntilAnswered) {
    b->click("fplay", "ask");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->click("fplay", "ok");  // the question is open: dropped
    EXPECT_EQ(out(), "");
    b->answer(true);
    EXPECT_EQ(out(), "yes");
    b->click("fplay", "ask");
    b->answer(false);
    EXPECT_EQ(out(), "no");
    b->click("fplay", "prompt");
    b->answer(true, "12");
    EXPECT_EQ(out(), "ok 12");
    // An answer to a question that is not open is dropped.
    EXPECT_EQ(b->sendEvent(json::object{{"event", "answer"}, {"params", {{"dialog", 999}, {"yes", true}}}}),
              200);
}

TEST_F(SessionEngine, AnUncaughtErrorBecomesAMessageAndTheSessionGoesOn) {
    b->click("fplay", "boom");
    auto m = b->takeMessages();
    ASSERT_EQ(m.size(), 1u);
    // The angle brackets arrive escaped, so the text of an exception cannot act as markup in the
    // page.
    EXPECT_EQ(m[0], "falhou &lt;feio&gt;");
    b->click("fplay", "ok");
    EXPECT_EQ(out(), "clicks 1");
}

TEST_F(SessionEngine, TypedTextsTravelWithTheEvent) {
    b->type("fplay", "name", "Zé");
    b->click("fplay", "echo");
    EXPECT_EQ(out(), "typed Zé");
    b->type("fplay", "name", std::string(20000, 'x'));
    b->click("fplay", "echo");
    // The 20000 characters typed are cut to 10000, so the caption is 6 + 10000 = 10006 bytes long.
    EXPECT_EQ(out().size(), std::string("typed ").size() + 10000);
}

TEST_F(SessionEngine, AnUnchangedRebuildCostsAlmostNothingOnTheWire) {
    EXPECT_EQ(b->children("fplay", "box").size(), 100u);
    // The tick frees and recreates all hundred buttons with the same names, captions and bounds.
    // The diff compares the outcome, so no operation is sent.
    b->tick("fplay", "timer");
    EXPECT_LT(b->lastBytes(), 300u);
    EXPECT_EQ(b->lastOps().size(), 0u);
    // The button is a new object since the tick, yet its name still leads to a working handler.
    b->click("fplay", "b42");
    EXPECT_EQ(out(), "tapped b42");
}

TEST_F(SessionEngine, ButtonsMadeAnewUnderTheSameNamesAreSentWhatChanged) {
    // The new buttons have the same names and as many changes as the ones they replace: only what
    // they show tells them apart.
    b->click("fplay", "relabel");
    EXPECT_EQ(b->lastOps().size(), 100u);
    EXPECT_EQ(b->caption("fplay", "b42"), "<i>42</i>+");
    b->click("fplay", "rebuild");
    EXPECT_EQ(b->lastOps().size(), 0u);
    b->click("fplay", "b42");
    EXPECT_EQ(out(), "tapped b42");
}

TEST_F(SessionEngine, AButtonThatTakesTapsOnlyNowIsToldSoAndTappable) {
    auto taps = [&] { return b->control("fplay", "late").props.contains("events"); };
    EXPECT_FALSE(taps());
    b->click("fplay", "late");
    EXPECT_EQ(b->lastStatus(), 200);
    EXPECT_NE(out(), "late");
    b->click("fplay", "arm");
    EXPECT_TRUE(taps());
    b->click("fplay", "late");
    EXPECT_EQ(out(), "late");
    b->click("fplay", "arm");
    EXPECT_FALSE(taps());
    b->click("fplay", "rebuild");  // the box's buttons made anew: the whole form is read again
    EXPECT_FALSE(taps());
    b->click("fplay", "b7");
    EXPECT_EQ(out(), "tapped b7");
}

// Sessions that show one picture (a map drawn once for all the phones) hold it once: a session
// shows it without making buttons of its own, and its browser is sent only the buttons that
// changed since the picture it shows. A tap counts only on a button the picture has, enabled.
TEST_F(SessionEngine, SessionsShowingOnePictureAreSentOnlyWhatChanged) {
    b->click("fplay", "draw");
    ASSERT_EQ(b->children("fplay", "pics").size(), 100u);
    TestBrowser other(server->port());
    other.open();
    other.click("fplay", "take");
    ASSERT_EQ(other.children("fplay", "pics"), b->children("fplay", "pics"));
    EXPECT_TRUE(other.control("fplay", "p42").props == b->control("fplay", "p42").props);

    b->click("fplay", "change");
    other.click("fplay", "take");
    std::vector<std::string> sent;
    for (const auto& op : other.lastOps())
        sent.push_back(std::string(op.as_object().at("op").as_string()) + " " +
                       std::string(op.as_object().at("name").as_string()));
    EXPECT_EQ(sent, (std::vector<std::string>{"set p1", "set p2", "set p3", "set p4"}));
    EXPECT_EQ(other.caption("fplay", "p2"), "<b>2</b>");
    EXPECT_TRUE(other.control("fplay", "p42").props == b->control("fplay", "p42").props);
    other.click("fplay", "p2");
    EXPECT_EQ(other.text("fplay", "out", "text"), "picked p2");
    for (const char* dropped : {"p4", "p101"}) {
        other.click("fplay", dropped);
        EXPECT_EQ(other.text("fplay", "out", "text"), "picked p2") << dropped;
    }
    // Drawn again with buttons of its own under some of the same names, the box loses the
    // picture's first.
    other.click("fplay", "own");
    EXPECT_EQ(other.children("fplay", "pics"), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(other.caption("fplay", "p2"), "own 2");
    other.click("fplay", "p2");
    EXPECT_EQ(other.text("fplay", "out", "text"), "own p2");
}

TEST_F(SessionEngine, ARepeatedEventRunsOnce) {
    // The browser sends an event again when its answer was lost on the way.
    json::object ev{{"seq", 1000}, {"form", "fplay"}, {"control", "ok"}, {"event", "click"}};
    // Sent raw so that the test picks the sequence number itself and can send the very same event
    // twice.
    ASSERT_EQ(b->sendRaw(json::serialize(ev), b->sid()), 200);
    std::string first = b->lastBody();
    EXPECT_NE(first.find("clicks 1"), std::string::npos);
    ASSERT_EQ(b->sendRaw(json::serialize(ev), b->sid()), 200);
    // The stored answer comes back unchanged. Had the handler run again, the caption would say
    // "clicks 2" here and "clicks 3" after event 1001.
    EXPECT_EQ(b->lastBody(), first);
    ev["seq"] = 1001;
    ASSERT_EQ(b->sendRaw(json::serialize(ev), b->sid()), 200);
    EXPECT_NE(b->lastBody().find("clicks 2"), std::string::npos) << b->lastBody();
}

TEST_F(SessionEngine, BadRequestsGetClearAnswersAndNeverReachTheSession) {
    EXPECT_EQ(b->sendRaw(R"({"event":"click"})", "ffffffffffffffffffffffffffffffff"), 410);
    EXPECT_EQ(b->sendRaw("{not json", b->sid()), 400);
    // The byte 0xff never occurs in UTF-8, so the body is refused although its JSON structure is
    // complete.
    EXPECT_EQ(b->sendRaw("{\"event\":\"click\",\"form\":\"fplay\",\"control\":\"ok\xff\"}", b->sid()), 400);
    // Valid JSON is not enough: this object names no event, and the next body is an array instead
    // of an object.
    EXPECT_EQ(b->sendRaw(R"({"form":"fplay"})", b->sid()), 400);
    EXPECT_EQ(b->sendRaw("[1,2]", b->sid()), 400);
    EXPECT_EQ(b->sendRaw("{\"x\":\"" + std::string(70000, 'a') + "\"}", b->sid()), 413);
    // The first click that counts: a total of 1 shows that none of the requests above ran a
    // handler.
    b->click("fplay", "ok");
    EXPECT_EQ(out(), "clicks 1");
}

TEST_F(SessionEngine, CookiesAreReadFromRequestsAndWrittenWithAnswers) {
    b->click("fplay", "cookie");
    EXPECT_EQ(out(), "cookie=");
    EXPECT_EQ(b->cookie("c1"), "v a/l");
    // No script of the page reads them; over plain HTTP they cannot ask for TLS.
    EXPECT_NE(b->lastHeader("set-cookie").find("; HttpOnly"), std::string::npos);
    EXPECT_EQ(b->lastHeader("set-cookie").find("Secure"), std::string::npos);
    b->click("fplay", "cookie");
    EXPECT_EQ(out(), "cookie=v a/l");
}

TEST_F(SessionEngine, AnEndedSessionAnswersGone) {
    b->click("fplay", "end");
    EXPECT_TRUE(b->ended());
    EXPECT_EQ(b->sendEvent(json::object{{"form", "fplay"}, {"control", "ok"}, {"event", "click"}}), 410);

    // A reload with its id, or with an id no session ever had, starts afresh: nothing is revived.
    for (const std::string& sid : {b->sid(), std::string(32, 'a')}) {
        b->reload(sid);
        // The loop's list holds copies, so sid keeps the old id after the reload has given the
        // browser another.
        EXPECT_NE(b->sid(), sid);
        EXPECT_EQ(b->endedReason(), "");
        b->click("fplay", "ok");
        EXPECT_EQ(out(), "clicks 1") << sid;
    }
}

TEST_F(SessionEngine, SilentSessionsTimeOutAndUnseenOnesAreDiscarded) {
    auto& reg = server->sessions();
    ASSERT_EQ(reg.count(), 1u);
    // A session whose first answer never reached a page: created, never acknowledged.
    auto now = std::chrono::steady_clock::now();
    auto created = reg.create(360, 640);
    // The time is passed in, so the test moves it forward without waiting. At 150 seconds only the
    // session that was never acknowledged goes; at 31 minutes the silent one goes too.
    reg.reap(now + std::chrono::seconds(150));
    EXPECT_EQ(reg.find(created->id()), nullptr);  // never reached a browser
    EXPECT_NE(reg.find(b->sid()), nullptr);       // acknowledged, within the time-out
    reg.reap(now + std::chrono::minutes(31));
    EXPECT_EQ(reg.find(b->sid()), nullptr);
    b->click("fplay", "ok");
    EXPECT_TRUE(b->ended());

    // The page reloads with the id it kept: a new session, and the reason, told once.
    const std::string old = b->sid();
    // The copy in old is needed, since the reload replaces the browser's id and the same old id is
    // presented again below.
    b->reload(old);
    EXPECT_EQ(b->endedReason(), "inactivity");
    EXPECT_NE(b->sid(), old);
    b->click("fplay", "ok");
    EXPECT_EQ(out(), "clicks 1");
    b->reload(old);
    EXPECT_EQ(b->endedReason(), "");
}

TEST_F(SessionEngine, AReloadTakesTheLiveSessionBackWithItsScreens) {
    b->click("fplay", "ok");
    b->type("fplay", "name", "Zé");
    b->click("fplay", "echo");
    // Leaves a handler waiting inside showModal(), so the reload has to bring back a suspended
    // call as well as captions and typed text.
    b->click("fplay", "modal");
    ASSERT_EQ(b->top(), "fmodal");

    const std::string old = b->sid();
    b->reload();
    EXPECT_EQ(b->endedReason(), "");
    EXPECT_NE(b->sid(), old);
    EXPECT_EQ(b->stack(), (std::vector<std::string>{"fplay", "fmodal"}));
    EXPECT_EQ(out(), "typed Zé");
    EXPECT_EQ(b->text("fplay", "name", "text"), "Zé");
    EXPECT_EQ(b->children("fplay", "box").size(), 100u);
    // The page numbers its events from one again, and they run.
    b->click("fmodal", "done");
    EXPECT_EQ(out(), "after modal");

    // A page still holding the old id (a duplicated tab) no longer reaches the session.
    json::object ev{{"seq", 50}, {"form", "fplay"}, {"control", "ok"}, {"event", "click"}};
    // Refused because of the id alone; the live session goes on under the new one.
    EXPECT_EQ(b->sendRaw(json::serialize(ev), old), 410);
    b->reload(old);
    EXPECT_EQ(b->endedReason(), "");
    b->click("fplay", "ok");
    EXPECT_EQ(out(), "clicks 1");  // a session of its own
}

TEST_F(SessionEngine, AReloadShowsTheQuestionStillOpen) {
    b->click("fplay", "ask");
    ASSERT_EQ(b->dialogs().size(), 1u);
    b->reload();
    ASSERT_EQ(b->dialogs().size(), 1u);
    EXPECT_EQ(b->dialogs()[0].html, "Certo?");
    // The handler has been waiting since before the reload, and the answer from the reloaded page
    // lets it finish.
    b->answer(true);
    EXPECT_EQ(out(), "yes");
}

TEST_F(SessionEngine, TwoPagesAreTwoSessions) {
    TestBrowser other(server->port());
    other.open();
    EXPECT_NE(other.sid(), b->sid());
    b->click("fplay", "ok");
    other.click("fplay", "ok");
    // Both pages show 1; a module shared between them would have shown 2 on the second.
    EXPECT_EQ(other.text("fplay", "out", "text"), "clicks 1");
    EXPECT_EQ(out(), "clicks 1");
}

}  // namespace
