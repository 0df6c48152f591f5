#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/db/error.h"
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

class Attachment;
struct StatementResult;

// Attachments shared by the connections that use the same parameters, one statement at a time:
// a server with many sessions keeps a few attachments to the back-office database instead of
// one per session (each costs the engine about a megabyte). Attachments left idle longer than
// `maxIdle`, or beyond `idlePerDatabase`, are detached; one idle for `checkAfter` or more is
// pinged before it is used again. Safe to use from many threads.
class AttachmentPool {
public:
    explicit AttachmentPool(std::size_t idlePerDatabase = 8, std::chrono::seconds maxIdle = std::chrono::seconds(60),
                            std::chrono::seconds checkAfter = std::chrono::seconds(5));
    ~AttachmentPool();
    AttachmentPool(const AttachmentPool&) = delete;
    AttachmentPool& operator=(const AttachmentPool&) = delete;

    std::size_t idle() const;

private:
    friend class Connection;
    std::unique_ptr<Attachment> take(const std::string& key);
    void give(std::unique_ptr<Attachment> attachment);
    struct State;
    std::unique_ptr<State> state_;
};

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
    void createDatabase(int pageSize = 8192, const std::string& defaultCharset = "WIN1252", bool forcedWrites = true);

private:
    StatementResult statement(const std::string& sql, const std::vector<Param>& params, bool read);
    struct Impl;
    ConnectParams params_;
    std::unique_ptr<Impl> impl_;
};

// Runs a script of statements separated by ";" (comments and quoted text respected), each
// committed on its own. COMMIT lines and isql's SET commands are skipped.
void runScript(Connection& conn, const std::string& script);
std::vector<std::string> splitScript(const std::string& script);

// Releases the client library's resources; called once at process exit.
void shutdownClient();

}  // namespace quorvel::db
