#pragma once
// A unit of work: statements that write rows belonging together run in one transaction, and
// either all of them count or none does.
//
//   db::unitOfWork(conn, [&](db::Transaction& t) {
//       t.select("select numero from fecorca where numero=? with lock", {numero});  // lock first
//       auto linhas = t.select("select ... where numero=?", {numero});           // re-read inside
//       t.executeExactly(1, "delete from orcamento where numero=? and sequencia=?", {numero, seq});
//   });
//
// The work runs in a read-committed transaction that waits a few seconds for a row another
// transaction holds. When it returns, the transaction commits; when it throws, everything rolls
// back and the error goes on to the caller. A conflict with another transaction (lock conflict,
// update conflict, deadlock, lock time-out) rolls back and runs the whole work again, a few times
// (at once, then after pauses of a few milliseconds): so the work must start from scratch each time (assign
// its results, do not append) and lock the rows it depends on before it reads them. Once the work has done
// something outside the database that must not happen twice (a printed ticket), it calls
// `outsideDone()`: a conflict after that is reported instead of retried.
//
// Lock several rows of one kind in ascending key order, so that two units never wait on each other.
// While a unit runs, every statement of the operation goes through its Transaction: a statement on
// the Connection runs on another attachment and would wait for this unit's locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace quorvel::db {

class Attachment;

class Transaction {
  public:
    // Starts a transaction on an attachment of `conn`, held until commit or rollback.
    // `commitsEachStatement`: the engine commits each statement's work as it ends (see
    // unitInOneStatement).
    explicit Transaction(Connection& conn, bool commitsEachStatement = false);
    ~Transaction();  // rolls back what was not committed
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    ResultSet select(const std::string& sql, const std::vector<Param>& params = {});
    // Answers the number of rows the statement touched.
    std::uint64_t execute(const std::string& sql, const std::vector<Param>& params = {});
    // The one row of a select that has exactly one (answered with the execute, one round trip).
    std::vector<Value> selectOne(const std::string& sql, const std::vector<Param>& params = {});
    // A statement whose row count nobody needs (one round trip less).
    void run(const std::string& sql, const std::vector<Param>& params = {});
    // An update or delete that must touch exactly `rows` rows; RowCountError otherwise (the
    // statement's changes stay in the transaction, which the caller rolls back).
    void executeExactly(std::uint64_t rows, const std::string& sql, const std::vector<Param>& params = {});

    void commit();
    void rollback();
    bool active() const;

    void outsideDone() { outside_ = true; }
    bool outsideWasDone() const { return outside_; }

    // The turns of the server's units on the headers this one locks first (see Turns), held
    // until headersLocked(), commit or rollback.
    void holdTurns(Turns::Held turns) { turns_ = std::move(turns); }
    // The work holds the locks of its headers: the next unit in turn may wait for them in the
    // engine, alone, so that it takes them as soon as this one commits.
    void headersLocked() { turns_ = {}; }

  private:
    class Told;
    Connection* conn_;
    std::unique_ptr<Attachment> att_;
    struct Handle;
    std::unique_ptr<Handle> tra_;
    bool outside_ = false;
    Turns::Held turns_;  // last: given back after the rollback of a unit that never committed
};

struct UnitOptions {
    int attempts = 8;  // runs of the work in all, when conflicts keep coming
    // The header numbers the work locks first, when they are known before it runs: the server's
    // units on the same header then take the lock in the order they came (see Turns).
    std::vector<std::int64_t> inTurn;
};

// Runs `work` as one unit of work on `conn` (see above). Errors are DbError (a conflict still
// there after the last attempt: isConflict()) or whatever the work throws.
void unitOfWork(Connection& conn, const std::function<void(Transaction&)>& work, UnitOptions options = {});

// A unit of work that is one statement: an execute block that locks its headers, reads them,
// checks them and writes only when they pass. The engine commits it as it ends, within the
// statement's own call, so that a busy header is held only while the block runs on the server,
// not across a round trip for a fetch and another for the commit. A block that answered rows would
// be a cursor, committed only once fetched: it leaves what it found in the attachment's context
// variables named `answers` instead (rdb$set_context('USER_SESSION', name, value), each one set by
// every run), read right after it, outside the lock, as the one row `judge` gets. Whatever `judge`
// finds wrong must be something the block did not write for (nothing can be undone any more); a
// conflict it throws (a header renumbered while its lock was awaited) runs the block again, as
// unitOfWork does with its conflicts.
void unitInOneStatement(Connection& conn, const std::string& sql, const std::vector<Param>& params,
                        const std::vector<std::string>& answers,
                        const std::function<void(const std::vector<Value>&)>& judge,
                        UnitOptions options = {});

// The same block as the first statement of a unit of work that goes on: `judge` gets its answers
// and the transaction, writes what belongs with it, and the unit commits once (the headers stay
// locked until then). For the rows of Quorvel's own tables that must change with the block's.
void unitBeginningWithStatement(Connection& conn, const std::string& sql, const std::vector<Param>& params,
                                const std::vector<std::string>& answers,
                                const std::function<void(const std::vector<Value>&, Transaction&)>& judge,
                                UnitOptions options = {});

}  // namespace quorvel::db
