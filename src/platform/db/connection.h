#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/pool.h"
#include "platform/db/value.h"

namespace quorvel::db {

struct ConnectParams {
    std::string host;  // empty: the embedded engine opens `path` in this process
    int port = 3050;
    std::string path;
    std::string user = "sysdba";
    std::string password;
    std::string charset = "UTF8";
    // "host/port:path", or the bare path for the embedded engine.
    std::string dsn() const;
};

// A bound parameter: null, text, whole number or fixed-point amount.
using Param = std::variant<std::monostate, std::string, std::int64_t, Fixed>;

struct ResultSet {
    std::vector<std::string> columns;  // aliases as the database reports them (upper case)
    std::vector<std::vector<Value>> rows;
    // Index of a column, case-insensitive; -1 when there is none.
    int columnIndex(std::string_view name) const;
};

struct StatementResult;

// A connection to a Firebird database. Every statement runs in a transaction of its own that
// commits when the statement succeeds and rolls back when it fails, so nothing ties one statement
// to the next: with a pool, each may run on another attachment. Used by one thread at a time.
class Connection {
  public:
    explicit Connection(ConnectParams params = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setParams(ConnectParams params);
    // Runs the statements on attachments of `pool` from now on (the default: an attachment of
    // its own, kept until close()).
    void share(std::shared_ptr<AttachmentPool> pool);
    // Runs each time the connection is about to attach and may adjust the parameters.
    std::function<void(ConnectParams&)> beforeConnect;
    // Runs after a statement without rows, or a transaction, has committed (views of the data
    // that this process keeps learn that they are out of date).
    std::function<void()> afterWrite;
    const ConnectParams& params() const { return params_; }
    // Checks the parameters by attaching (with a pool, an idle attachment may stand for it);
    // no-op when open.
    void open();
    void close();
    bool connected() const;

    // A statement that returns rows: all of them are fetched before the commit.
    ResultSet select(const std::string& sql, const std::vector<Param>& params = {});
    // A statement without rows; answers the number of rows it touched.
    std::uint64_t execute(const std::string& sql, const std::vector<Param>& params = {});

    // Creates a new, empty database from these settings and leaves this connection attached.
    // Without forced writes the engine leaves flushing to the system: fine for scratch databases.
    void createDatabase(int pageSize = 8192, const std::string& defaultCharset = "WIN1252",
                        bool forcedWrites = true);

    // A unit of work on this connection runs again after a conflict: counted by the pool.
    void countRetry();
    // The turns of the units of work of this server on the rows `keys` (see Turns), held until
    // the answer goes; none without a pool (a connection of its own has one unit at a time).
    Turns::Held takeTurns(const std::vector<std::int64_t>& keys);

  private:
    friend class Transaction;
    // An attachment held for a transaction of the caller's, and given back after it; `reused`:
    // one left idle, not a new one.
    std::unique_ptr<Attachment> borrow(bool& reused);
    void giveBack(std::unique_ptr<Attachment> attachment);
    // Where the time of each statement goes: the pool's, none without one.
    metrics::Histogram* statementTimes() const;
    // Tells the pool's watcher of units (if any) of a call a unit of work made.
    void unitCalled(const UnitCall& call) const;
    StatementResult statement(const std::string& sql, const std::vector<Param>& params, bool read);
    struct Impl;
    ConnectParams params_;
    std::unique_ptr<Impl> impl_;
};

// Releases the client library's resources; called once at process exit.
void shutdownClient();

}  // namespace quorvel::db
