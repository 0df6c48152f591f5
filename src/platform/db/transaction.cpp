#include "platform/db/transaction.h"

#include <chrono>
#include <exception>
#include <random>
#include <thread>

#include "platform/db/attachment.h"
#include "platform/log.h"

namespace quorvel::db {

struct Transaction::Handle {
    fb::ITransaction* p = nullptr;
};

// Tells the pool's watcher of units of a call once it has ended, whichever way.
class Transaction::Told {
  public:
    Told(const Connection& conn, UnitCall::Kind kind, std::string_view sql = {})
        : conn_(conn), call_{kind, sql, true}, exceptions_(std::uncaught_exceptions()) {}
    ~Told() {
        call_.failed = std::uncaught_exceptions() > exceptions_;
        conn_.unitCalled(call_);
    }
    Told(const Told&) = delete;
    Told& operator=(const Told&) = delete;

  private:
    const Connection& conn_;
    UnitCall call_;
    int exceptions_;
};

Transaction::Transaction(Connection& conn, bool commitsEachStatement)
    : conn_(&conn), tra_(std::make_unique<Handle>()) {
    for (int attempt = 1;; ++attempt) {
        bool reused = false;
        att_ = conn.borrow(reused);
        try {
            Told told(*conn_, UnitCall::Kind::begin);
            tra_->p = att_->begin(commitsEachStatement);
            return;
        } catch (const DbError& e) {
            // An idle attachment that lost its server meanwhile: nothing was begun, another goes.
            const bool again = reused && !att_->attached() && !e.isTimeout() && attempt == 1;
            conn_->giveBack(std::move(att_));
            if (!again) throw;
        } catch (...) {
            conn_->giveBack(std::move(att_));
            throw;
        }
    }
}

Transaction::~Transaction() {
    rollback();
}

bool Transaction::active() const {
    return tra_->p != nullptr;
}

ResultSet Transaction::select(const std::string& sql, const std::vector<Param>& params) {
    if (!active()) throw DbError("The transaction has already ended");
    Told told(*conn_, UnitCall::Kind::statement, sql);
    metrics::Timed timed(conn_->statementTimes());
    return att_->runIn(tra_->p, sql, params).rows;
}

std::uint64_t Transaction::execute(const std::string& sql, const std::vector<Param>& params) {
    if (!active()) throw DbError("The transaction has already ended");
    Told told(*conn_, UnitCall::Kind::statement, sql);
    metrics::Timed timed(conn_->statementTimes());
    return att_->runIn(tra_->p, sql, params).affected;
}

std::vector<Value> Transaction::selectOne(const std::string& sql, const std::vector<Param>& params) {
    if (!active()) throw DbError("The transaction has already ended");
    Told told(*conn_, UnitCall::Kind::statement, sql);
    metrics::Timed timed(conn_->statementTimes());
    return std::move(att_->runIn(tra_->p, sql, params, Answer::oneRow).rows.rows.at(0));
}

void Transaction::run(const std::string& sql, const std::vector<Param>& params) {
    if (!active()) throw DbError("The transaction has already ended");
    Told told(*conn_, UnitCall::Kind::statement, sql);
    metrics::Timed timed(conn_->statementTimes());
    att_->runIn(tra_->p, sql, params, Answer::nothing);
}

void Transaction::executeExactly(std::uint64_t rows, const std::string& sql,
                                 const std::vector<Param>& params) {
    const std::uint64_t n = execute(sql, params);
    // Nothing is rolled back here: the exception has to leave the scope of the transaction for its
    // destructor to undo the change.
    if (n != rows) throw RowCountError(rows, n);
}

void Transaction::commit() {
    if (!active()) throw DbError("The transaction has already ended");
    fb::ITransaction* t = tra_->p;
    tra_->p = nullptr;
    struct Back {
        Connection* conn;
        std::unique_ptr<Attachment>& att;
        ~Back() { conn->giveBack(std::move(att)); }
    } back{conn_, att_};
    Told told(*conn_, UnitCall::Kind::commit);
    metrics::Timed timed(conn_->statementTimes());
    att_->finish(t, true);
    turns_ = {};
    if (conn_->afterWrite) conn_->afterWrite();
}

void Transaction::rollback() {
    if (!active()) return;
    fb::ITransaction* t = tra_->p;
    tra_->p = nullptr;
    att_->finish(t, false);
    conn_->giveBack(std::move(att_));
    turns_ = {};
}

namespace {
void runUnit(Connection& conn, const std::function<void(Transaction&)>& work, const UnitOptions& options,
             bool commitsEachStatement) {
    std::minstd_rand random(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
        bool outside = false;
        try {
            Transaction t(conn, commitsEachStatement);
            // After the transaction began: its start is no part of the turn.
            t.holdTurns(conn.takeTurns(options.inTurn));
            try {
                work(t);
                t.commit();
                return;
            } catch (...) {
                outside = t.outsideWasDone();
                throw;
            }
        } catch (const DbError& e) {
            if (!e.isConflict() || outside || attempt >= options.attempts) throw;
            conn.countRetry();
            // Waits on a row are queued by the engine (the transactions wait for the holder): what
            // comes back here is what it cannot queue, a deadlock or a row changed under a unit that
            // did not lock it first. The first try again goes at once; should the same units keep
            // meeting, short random pauses part them.
            if (attempt > 1) {
                const int pause = std::uniform_int_distribution<int>(1, 5)(random) * (attempt - 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(pause));
            }
            log::debug("db", "conflict, trying the unit of work again (" + std::to_string(attempt) + ")");
        }
    }
}
}  // namespace

void unitOfWork(Connection& conn, const std::function<void(Transaction&)>& work, UnitOptions options) {
    runUnit(conn, work, options, false);
}

namespace {
// The statement that reads a block's answers, and its parameters.
std::pair<std::string, std::vector<Param>> lerRespostas(const std::vector<std::string>& answers) {
    std::string read = "select ";
    std::vector<Param> names;
    for (const std::string& a : answers) {
        read += (names.empty() ? "" : ", ") +
                std::string("rdb$get_context('USER_SESSION', cast(? as varchar(80)))");
        names.emplace_back(a);
    }
    read += " from rdb$database";
    return {read, names};
}
}  // namespace

void unitBeginningWithStatement(Connection& conn, const std::string& sql, const std::vector<Param>& params,
                                const std::vector<std::string>& answers,
                                const std::function<void(const std::vector<Value>&, Transaction&)>& judge,
                                UnitOptions options) {
    const auto [read, names] = lerRespostas(answers);
    runUnit(
        conn,
        [&](Transaction& t) {
            t.run(sql, params);
            judge(t.selectOne(read, names), t);
        },
        options, false);
}

void unitInOneStatement(Connection& conn, const std::string& sql, const std::vector<Param>& params,
                        const std::vector<std::string>& answers,
                        const std::function<void(const std::vector<Value>&)>& judge, UnitOptions options) {
    const auto [read, names] = lerRespostas(answers);
    // The commit after it ends a transaction the block has committed already: it holds nothing.
    runUnit(
        conn,
        [&](Transaction& t) {
            t.run(sql, params);
            t.headersLocked();  // and let go already: the next unit in turn may take them
            judge(t.selectOne(read, names));
        },
        options, true);
}

}  // namespace quorvel::db
