// Units of work against a real embedded Firebird database: all or nothing, row counts checked,
// conflicts with other transactions waited for and tried again.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "fresh_db.h"
#include "platform/db/transaction.h"

using namespace quorvel;

namespace {

class UnitOfWork : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { db = std::make_unique<test::FreshDatabase>("unitofwork", false); }
    static void TearDownTestSuite() { db.reset(); }
    void SetUp() override {
        db->exec("delete from orcamento");
        db->exec("delete from fecorca");
    }
    static std::int64_t count(const std::string& sql) { return std::stoll(db->scalar(sql)); }
    // The signal of a writer that reached a header: a trigger notes each update of fecorca in a
    // transaction of its own, before the row is written (so before the writer waits on its lock).
    static void notaEscritas() {
        db->exec("recreate table escritas (n integer)");
        db->exec(
            "create or alter trigger t_escritas for fecorca before update as begin in autonomous "
            "transaction do insert into escritas values(1); end");
    }
    static void esqueceEscritas() {
        db->exec("drop trigger t_escritas");
        db->exec("drop table escritas");
    }
    // Waits until more than `antes` updates of fecorca reached their row.
    static void esperaEscrita(std::int64_t antes) {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (count("select count(*) from escritas") <= antes) {
            ASSERT_LT(std::chrono::steady_clock::now(), limite) << "no writer reached the header";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static std::unique_ptr<test::FreshDatabase> db;
};
std::unique_ptr<test::FreshDatabase> UnitOfWork::db;

// The line-numbering pattern every table action uses: lock the header, read, write.
void addLine(db::Transaction& t, std::int64_t numero) {
    // The row lock lasts until the transaction ends, so writers on one header take turns from here
    // on. Without it two of them could read the same maximum and insert the same number.
    if (t.select("select numero from fecorca where numero=? with lock", {numero}).rows.empty())
        throw db::DbError("no header");
    auto next = t.select("select coalesce(max(sequencia),0)+1 from orcamento where numero=?", {numero})
                    .rows[0][0]
                    .asInteger();
    t.execute("insert into orcamento(numero,sequencia) values(?,?)", {numero, next});
}

TEST_F(UnitOfWork, AFailureAnywhereUndoesEverything) {
    db->exec("insert into fecorca(numero) values(1)");
    struct Case {
        const char* name;
        std::function<void(db::Transaction&)> work;
    };
    // Each case writes at least one line before it fails, so there is something to undo and a
    // count of 0 proves the rollback.
    const Case cases[] = {
        {"work throws",
         [](db::Transaction& t) {
             addLine(t, 1);
             throw std::runtime_error("stop");
         }},
        {"0 rows where 1 was needed",
         [](db::Transaction& t) {
             addLine(t, 1);
             // There is no header 2, so the update touches 0 rows. That is no error in SQL; only
             // executeExactly turns it into one.
             t.executeExactly(1, "update fecorca set subtotal=1 where numero=?", {std::int64_t{2}});
         }},
        {"2 rows where 1 was needed",
         [](db::Transaction& t) {
             addLine(t, 1);
             addLine(t, 1);
             // Both lines belong to header 1, so the delete removes 2 rows, and the mismatch must
             // bring them back out of the transaction.
             t.executeExactly(1, "delete from orcamento where numero=?", {std::int64_t{1}});
         }},
        {"a refused statement",
         [](db::Transaction& t) {
             addLine(t, 1);
             t.execute("insert into fecorca(numero) values(1)");
         }},
    };
    for (const Case& c : cases) {
        EXPECT_ANY_THROW(db::unitOfWork(db->conn(), c.work)) << c.name;
        EXPECT_EQ(count("select count(*) from orcamento"), 0) << c.name;
    }
    try {
        db::unitOfWork(db->conn(), cases[1].work);
    } catch (const db::RowCountError& e) {
        EXPECT_EQ(e.affected(), 0u);
        EXPECT_STREQ(e.className(), "ERowCountError");
    }
    // Only the unique key says "already exists"; it is no conflict to try again.
    try {
        db::unitOfWork(db->conn(), cases[3].work);
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isUniqueViolation());
        EXPECT_FALSE(e.isConflict());
    }
    // The same connection still works after all the failures, and header 1, committed outside the
    // units, is still there for addLine to lock.
    db::unitOfWork(db->conn(), [](db::Transaction& t) { addLine(t, 1); });
    EXPECT_EQ(count("select count(*) from orcamento"), 1);
}

TEST_F(UnitOfWork, ATransactionLeftWithoutCommitRollsBack) {
    {
        db::Transaction t(db->conn());
        // The block ends without commit(), so the destructor of the transaction drops the row.
        t.execute("insert into fecorca(numero) values(5)");
    }
    EXPECT_EQ(count("select count(*) from fecorca"), 0);
    db::Transaction t(db->conn());
    t.execute("insert into fecorca(numero) values(5)");
    t.commit();
    EXPECT_FALSE(t.active());
    // A committed transaction takes no further statements; the row it wrote stays, as the count
    // shows.
    EXPECT_THROW(t.execute("delete from fecorca"), db::DbError);
    EXPECT_EQ(count("select count(*) from fecorca"), 1);
}

// A unit whose update finds the header locked waits; when the holder commits, the engine reports
// an update conflict (a locking select just reads the committed row) and the unit runs again
// from the start.
TEST_F(UnitOfWork, AConflictIsWaitedForAndTriedAgain) {
    notaEscritas();
    db->exec("insert into fecorca(numero) values(1)");
    db::Transaction holder(db->conn());
    holder.select("select numero from fecorca where numero=1 with lock");
    holder.execute("insert into orcamento(numero,sequencia) values(1,1)");

    std::atomic<int> runs{0};
    std::thread other([&] {
        db::Connection conn(db->params());
        db::unitOfWork(conn, [&](db::Transaction& t) {
            ++runs;
            t.execute("update fecorca set subtotal=coalesce(subtotal,0)+1 where numero=1");
            addLine(t, 1);
        });
    });
    // The other unit waits on the header's lock.
    esperaEscrita(0);
    holder.commit();
    other.join();
    EXPECT_GE(runs.load(), 2);
    auto rows = db->select("select sequencia from orcamento where numero=1 order by sequencia").rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0].asInteger(), 2);

    // After something outside the database was done, a conflict is told, not retried.
    db::Transaction again(db->conn());
    again.select("select numero from fecorca where numero=1 with lock");
    const std::int64_t antes = count("select count(*) from escritas");
    std::thread printer([&] {
        db::Connection conn(db->params());
        runs = 0;
        try {
            db::unitOfWork(conn, [&](db::Transaction& t) {
                ++runs;
                t.outsideDone();
                t.execute("update fecorca set subtotal=5 where numero=1");
            });
            ADD_FAILURE() << "no conflict";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.isConflict()) << e.what();
        }
    });
    esperaEscrita(antes);
    again.execute("update fecorca set subtotal=1 where numero=1");
    again.commit();
    printer.join();
    EXPECT_EQ(runs.load(), 1);
    esqueceEscritas();
}

// A unit that is one statement holds its header only while the statement runs on the server: what
// it found is read once the header is free again, and it is what this run found.
TEST_F(UnitOfWork, AOneStatementUnitLetsItsHeaderGoAsTheStatementEnds) {
    const char* bloco =
        "execute block (n integer = ?) as declare achado integer; begin "
        "for select numero from fecorca where numero = :n with lock into :achado do "
        "insert into orcamento(numero, sequencia) values(:n, 1); "
        "rdb$set_context('USER_SESSION', 'teste.achado', achado); end";
    for (const bool existe : {true, false}) {
        SCOPED_TRACE(existe);
        if (existe) db->exec("insert into fecorca(numero) values(42)");
        int julgados = 0;
        db::unitInOneStatement(db->conn(), bloco, {std::int64_t{42}}, {"teste.achado"},
                               [&](const std::vector<db::Value>& achado) {
                                   ++julgados;
                                   EXPECT_EQ(achado.at(0).isNull(), !existe);
                                   // Another writer gets the header at once: it would wait for its
                                   // lock and fail after the lock time-out.
                                   if (existe) db->exec("update fecorca set mesafecha='SIM' where numero=42");
                               });
        EXPECT_EQ(julgados, 1);
        EXPECT_EQ(count("select count(*) from orcamento where numero=42"), 1);
        db->exec("delete from fecorca");
    }
}

TEST_F(UnitOfWork, ManyWritersOnOneHeaderNeverShareALineNumber) {
    db->exec("insert into fecorca(numero) values(1)");
    db->exec("insert into fecorca(numero) values(2)");
    // Six threads share a pool made for 4, so attachments are contended as well as headers.
    auto pool = std::make_shared<db::AttachmentPool>(4);
    constexpr int kThreads = 6, kEach = 10;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            db::Connection conn(db->params());
            conn.share(pool);
            for (int k = 0; k < kEach; ++k) {
                try {
                    // Each thread alternates between the two headers: thread 0 starts on 1, thread
                    // 1 on 2. Every header ends with 30 lines.
                    db::unitOfWork(conn, [&](db::Transaction& t) { addLine(t, 1 + (i + k) % 2); });
                } catch (const std::exception& e) {
                    ++failures;
                    ADD_FAILURE() << e.what();
                }
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    // All 6 * 10 = 60 lines must be there; the next query then looks for any header and line
    // number that occur twice.
    EXPECT_EQ(count("select count(*) from orcamento"), kThreads * kEach);
    EXPECT_EQ(count("select count(*) from (select numero,sequencia from orcamento group by numero,sequencia "
                    "having count(*)>1)"),
              0);
}

}  // namespace
