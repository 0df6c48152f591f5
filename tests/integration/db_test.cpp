// The query layer against a real embedded Firebird database.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fresh_db.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/format.h"

using namespace quorvel;

namespace {

class QueryLayer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { db = std::make_unique<test::FreshDatabase>("querylayer", false); }
    static void TearDownTestSuite() { db.reset(); }
    static std::unique_ptr<test::FreshDatabase> db;
};
std::unique_ptr<test::FreshDatabase> QueryLayer::db;

TEST_F(QueryLayer, FieldsByNameInEveryType) {
    db->exec(
        "insert into orcamento(numero,sequencia,descricao,quantidade,preco_venda,data,hora,texto_servico) "
        "values(1,1,'AÇAÍ D''AGUA',2.5,10,'2024-03-05','14:30:05',null)");
    db::Query q(db->conn(), "q");
    q.setSql(
        "select numero, Sequencia, descricao, quantidade, preco_venda, data, hora, texto_servico, "
        "cast(1.23456 as double precision) as d from orcamento where numero=1");
    q.open();
    ASSERT_EQ(q.recordCount(), 1u);
    EXPECT_EQ(q.field("NUMERO").asInteger(), 1);
    EXPECT_EQ(q.field("sequencia").asString(), "1");
    EXPECT_EQ(q.text("descricao"), "AÇAÍ D'AGUA");
    EXPECT_EQ(q.text("quantidade"), "2,5");
    EXPECT_EQ(q.field("quantidade").asFixed().raw(), 25000);
    EXPECT_EQ(q.text("preco_venda"), "10");
    EXPECT_EQ(q.text("data"), "05/03/2024");
    EXPECT_EQ(q.text("hora"), "14:30:05");
    EXPECT_TRUE(q.field("texto_servico").isNull());
    EXPECT_EQ(q.text("texto_servico"), "");
    EXPECT_DOUBLE_EQ(q.field("d").asDouble(), 1.2346);
    EXPECT_THROW(q.field("nao_existe"), db::DbError);
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.field("numero").isNull());
    q.close();
    EXPECT_TRUE(q.field("qualquer").isNull());  // a closed query reads as empty
}

TEST_F(QueryLayer, BoundParametersCarryAnyText) {
    db::Query q(db->conn(), "q");
    for (std::string text :
         std::vector<std::string>{"O'Brien", "x' or '1'='1", "ação", std::string(300, 'z')}) {
        q.setSql("select count(*) as n from param where usuario=cast(? as varchar(1000))");
        q.setParams({text});
        q.open();
        EXPECT_EQ(q.field("n").asInteger(), 0) << text;
    }
    // Without the cast the parameter takes the column's width: a longer text is refused cleanly.
    q.setSql("select count(*) as n from param where usuario=?");
    q.setParams({std::string(300, 'z')});
    EXPECT_THROW(q.open(), db::DbError);
    q.setSql("insert into vendedor(codigo,nome,codigoidentificacao) values(?,?,?)");
    q.setParams({std::int64_t{77}, std::string("JOSÉ D'ÁVILA"), std::string("0077")});
    q.execSql();
    q.setSql("select nome from vendedor where codigo=?");
    q.setParams({std::int64_t{77}});
    q.open();
    EXPECT_EQ(q.text("nome"), "JOSÉ D'ÁVILA");
}

TEST_F(QueryLayer, EachStatementCommitsOnItsOwn) {
    db::Connection other(db->params());
    db->exec("insert into fecorca(numero) values(501)");
    EXPECT_EQ(other.select("select count(*) from fecorca where numero=501").rows[0][0].asInteger(), 1);
    // A refused statement changes nothing and leaves the earlier one in place.
    try {
        db->exec("insert into fecorca(numero) values(501)");
        FAIL() << "the unique key let a second header in";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.what();
        EXPECT_STREQ(e.className(), "EDatabaseError");
    }
    EXPECT_EQ(other.select("select count(*) from fecorca where numero=501").rows[0][0].asInteger(), 1);
    EXPECT_EQ(db->conn().execute("update fecorca set mesafecha='SIM' where numero=501"), 1u);
}

TEST_F(QueryLayer, ErrorsNameTheProblem) {
    db::Query q(db->conn(), "q");
    q.setSql("select * from tabela_que_nao_existe");
    try {
        q.open();
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("TABELA_QUE_NAO_EXISTE"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(q.active());
}

TEST_F(QueryLayer, SequencesAdvance) {
    auto a =
        db->conn().select("select gen_id(gen_orcamento_id,1) as g from rdb$database").rows[0][0].asInteger();
    auto b =
        db->conn().select("select gen_id(gen_orcamento_id,1) as g from rdb$database").rows[0][0].asInteger();
    EXPECT_EQ(b, a + 1);
}

TEST_F(QueryLayer, AMissingDatabaseFailsWithAMessage) {
    db::ConnectParams p = db->params();
    p.path = "/tmp/quorvel-tests/nao-existe.fdb";
    db::Connection c(p);
    EXPECT_THROW(c.open(), db::DbError);
    EXPECT_FALSE(c.connected());
}

TEST_F(QueryLayer, AnIdleAttachmentThatWasEndedIsNotHandedOut) {
    auto pool = std::make_shared<db::AttachmentPool>(2, std::chrono::seconds(60), std::chrono::seconds(0));
    db::Connection a(db->params());
    a.share(pool);
    auto id = a.select("select current_connection from rdb$database").rows[0][0].asInteger();
    // An administrator (or a server restart) ends the attachment while it lies idle.
    db->conn().execute("delete from mon$attachments where mon$attachment_id=?", {id});
    auto rows = a.select("select current_connection from rdb$database").rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0][0].asInteger(), id);
    EXPECT_EQ(pool->idle(), 1u);
}

TEST_F(QueryLayer, AWin1252ConnectionConvertsTexts) {
    db::ConnectParams p = db->params();
    p.charset = "WIN1252";
    db::Connection c(p);
    c.execute("insert into secoes(codigo,descricao) values(?,?)",
              {std::int64_t{90}, std::string("Pão & Café")});
    EXPECT_EQ(c.select("select descricao from secoes where codigo=90").rows[0][0].asString(), "Pão & Café");
    EXPECT_EQ(db->scalar("select descricao from secoes where codigo=90"), "Pão & Café");
}

}  // namespace

namespace {

// Sessions share attachments one statement at a time; what one writes, the next statement of
// another sees, whichever attachment runs it.
TEST_F(QueryLayer, PooledConnectionsShareAttachments) {
    auto pool = std::make_shared<db::AttachmentPool>(2);
    db::Connection a(db->params()), b(db->params());
    a.share(pool);
    b.share(pool);
    a.open();
    EXPECT_TRUE(a.connected());
    EXPECT_EQ(pool->idle(), 1u);
    a.execute("insert into fecorca(numero) values(?)", {std::int64_t{601}});
    EXPECT_EQ(
        b.select("select count(*) from fecorca where numero=?", {std::int64_t{601}}).rows[0][0].asInteger(),
        1);
    EXPECT_EQ(pool->idle(), 1u);  // one attachment served both
    // The same prepared statement with other values, and after a value it cannot take.
    for (std::int64_t n : {601, 602, 601})
        EXPECT_EQ(a.select("select count(*) from fecorca where numero=?", {n}).rows[0][0].asInteger(),
                  n == 601 ? 1 : 0);
    EXPECT_THROW(a.select("select count(*) from fecorca where numero=?", {std::string("seis")}), db::DbError);
    EXPECT_EQ(
        a.select("select count(*) from fecorca where numero=?", {std::int64_t{601}}).rows[0][0].asInteger(),
        1);
    // Another database never gets this one's attachments.
    db::ConnectParams elsewhere = db->params();
    elsewhere.path = "/tmp/quorvel-tests/nao-existe.fdb";
    db::Connection c(elsewhere);
    c.share(pool);
    EXPECT_THROW(c.open(), db::DbError);
    EXPECT_FALSE(c.connected());
}

}  // namespace

namespace {

// An attachment runs the statements it prepared with the triggers of then: after a trigger is
// made elsewhere, a renewed pool attaches afresh, and an attachment lent out at the time is let
// go when it comes back.
TEST_F(QueryLayer, ARenewedPoolRunsWithTheTriggersOfNow) {
    auto pool = std::make_shared<db::AttachmentPool>(2);
    db::Connection a(db->params());
    a.share(pool);
    a.execute("insert into fecorca(numero) values(?)", {std::int64_t{611}});
    const std::string marca = "update fecorca set nome=? where numero=?";
    a.execute(marca, {std::string("ANTES"), std::int64_t{611}});
    db->exec("create trigger t_renova for fecorca before update as begin new.nome = 'GATILHO'; end");
    pool->renew();
    a.execute(marca, {std::string("DEPOIS"), std::int64_t{611}});
    EXPECT_EQ(db->scalar("select nome from fecorca where numero=611"), "GATILHO");
    {
        db::Transaction emUso(a);
        emUso.select("select 1 from rdb$database");
        pool->renew();
        emUso.commit();
    }
    EXPECT_EQ(pool->idle(), 0u);
    db->exec("drop trigger t_renova");
    db->exec("delete from fecorca where numero=611");
}

}  // namespace

namespace {

// A quiet server lets its attachments go: nobody returning another one is needed for that.
TEST_F(QueryLayer, IdleAttachmentsAreDetachedWithoutFurtherUse) {
    auto pool = std::make_shared<db::AttachmentPool>(2, std::chrono::seconds(1));
    db::Connection a(db->params());
    a.share(pool);
    a.open();
    ASSERT_EQ(pool->idle(), 1u);
    for (int i = 0; i < 100 && pool->idle() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pool->idle(), 0u);
    // The next statement attaches afresh.
    EXPECT_EQ(a.select("select 1 from rdb$database").rows.size(), 1u);
}

}  // namespace

namespace {

// A statement that runs past the pool's call limit is cancelled: the caller gets an error that
// names the time-out, and the attachment goes on serving the next statements (no cancel left
// pending on it).
TEST_F(QueryLayer, AStatementPastTheCallLimitIsCancelled) {
    auto pool = std::make_shared<db::AttachmentPool>(2, std::chrono::seconds(60), std::chrono::seconds(5),
                                                     std::chrono::seconds(1));
    db::Connection a(db->params());
    a.share(pool);
    const auto id = a.select("select current_connection from rdb$database").rows[0][0].asInteger();
    try {
        // Half a billion rows: minutes of work.
        a.select("select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d");
        ADD_FAILURE() << "the statement was not cut short";
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("did not answer within 1 s"), std::string::npos) << e.what();
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a.select("select current_connection from rdb$database").rows[0][0].asInteger(), id);
    EXPECT_EQ(pool->idle(), 1u);
}

}  // namespace

namespace {

// A rush keeps the attachments it needed (making one costs the server several round trips) and
// lets them go once it is over; the most recently used serve the next statements, so that what
// a rush left beyond need ages out.
TEST_F(QueryLayer, APoolKeepsWhatARushUsedAndShrinksAfter) {
    auto pool = std::make_shared<db::AttachmentPool>(2, std::chrono::seconds(1));
    constexpr int kRush = 5;
    {
        std::vector<std::unique_ptr<db::Connection>> conns;
        std::vector<std::unique_ptr<db::Transaction>> open;
        for (int i = 0; i < kRush; ++i) {
            conns.push_back(std::make_unique<db::Connection>(db->params()));
            conns.back()->share(pool);
            open.push_back(std::make_unique<db::Transaction>(*conns.back()));
        }
        EXPECT_EQ(pool->opened(), static_cast<std::uint64_t>(kRush));
    }
    EXPECT_EQ(pool->idle(), static_cast<std::size_t>(kRush));
    // One connection goes on working: it keeps one attachment fresh, the others expire.
    db::Connection a(db->params());
    a.share(pool);
    for (int i = 0; i < 40 && pool->idle() > 1; ++i) {
        a.select("select 1 from rdb$database");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(pool->idle(), 1u);
    EXPECT_EQ(pool->opened(), static_cast<std::uint64_t>(kRush));
}

}  // namespace
