#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/firebird_api.h"

namespace quorvel::db {

class CallWatch;

struct StatementResult {
    ResultSet rows;
    std::uint64_t affected = 0;
};

// What a statement's caller needs back, each answer a round trip to a server: every row (the
// cursor's execute, then its fetches), or one row (a select of one row, answered with its execute),
// and for a write the number of rows it touched (asked for after it ran), or not.
enum class Answer { rowsAndCount, oneRow, nothing };

// One attachment to a database, with its read transaction and the statements it keeps prepared.
// Every statement runs in a transaction of its own (reads: in the shared read-only one).
class Attachment {
  public:
    Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment();

    // Connections with equal keys may share attachments.
    static std::string keyOf(const ConnectParams& p);
    // Attaches to the database, or creates it first; errors are DbError.
    static std::unique_ptr<Attachment> open(const ConnectParams& p);
    static std::unique_ptr<Attachment> create(const ConnectParams& p, int pageSize,
                                              const std::string& dbCharset, bool forcedWrites);

    StatementResult run(const std::string& sql, const std::vector<Param>& params, bool read);

    // A transaction of the caller's own (a unit of work): started here, its statements run with
    // runIn, ended with finish. A failed statement leaves it open for the caller to roll back.
    // `commitsEachStatement`: the engine commits what each statement did as it ends (in the same
    // round trip), so that its locks go with it.
    fb::ITransaction* begin(bool commitsEachStatement = false);
    StatementResult runIn(fb::ITransaction* tra, const std::string& sql, const std::vector<Param>& params,
                          Answer answer = Answer::rowsAndCount);
    // Commits or rolls back; the transaction is released either way (also when the attachment
    // is gone, when a commit fails). Errors of the commit are DbError.
    //
    // Once the connection is lost the attachment forgets it: every later call (a statement, a
    // begin, a commit) fails with a DbError that isLinkLost, without a word to the server.
    void finish(fb::ITransaction* tra, bool commit);

    // Calls that wait on the server from now on are watched by `watch` (none: not watched).
    void watchBy(CallWatch* watch) { watch_ = watch; }

    bool attached() const { return att_ != nullptr; }
    const std::string& key() const { return key_; }
    // Asks the server whether the attachment still stands.
    bool alive();
    // Drops an attachment the server no longer knows, without talking to it.
    void forget();

    std::chrono::steady_clock::time_point idleSince;
    std::uint64_t poolGeneration = 0;  // the pool's generation when it was lent out

  private:
    StatementResult execute(const std::string& sql, const std::vector<Param>& params, bool read,
                            fb::ITransaction* outer, Answer answer = Answer::rowsAndCount);
    static std::unique_ptr<Attachment> make(const ConnectParams& p, bool create, int pageSize,
                                            const std::string& dbCharset, bool forcedWrites);
    fb::ITransaction* readTransaction();
    void dropReader();
    fb::IStatement* keptStatement(const std::string& text);
    void keep(std::string text, fb::IStatement* stmt);
    void unkeep(fb::IStatement* stmt);
    void freeKept();
    void detach();
    std::string toDb(const std::string& s) const;
    std::string fromDb(std::string_view s) const;
    std::string readBlob(fb::ITransaction* tra, ISC_QUAD id);
    Value decode(fb::IMessageMetadata* meta, unsigned i, const unsigned char* buf, fb::ITransaction* tra);

    // The steps of run(). The values of one call, in the message the statement reads them from.
    struct Bound {
        fb::Ref<fb::IMessageMetadata> meta;
        std::vector<unsigned char> buf;
        unsigned char* data() { return buf.empty() ? nullptr : buf.data(); }
    };
    Bound bind(fb::IStatement* stmt, const std::vector<Param>& params);
    ResultSet fetch(fb::IStatement* stmt, fb::ITransaction* tra, Bound& in);
    // The one row of a select, answered with its execute.
    ResultSet fetchOne(fb::IStatement* stmt, fb::ITransaction* tra, Bound& in);
    // A kept statement for `text` when it is reusable, else one prepared into `prepared`; settle
    // keeps or frees the latter once the statement has run.
    fb::IStatement* prepare(const std::string& text, fb::ITransaction* tra, bool reusable,
                            fb::Ref<fb::IStatement>& prepared);
    void settle(std::string text, bool reusable, fb::Ref<fb::IStatement>& prepared);
    // After a failure: the statement's transaction rolled back; a lost attachment forgotten, else
    // the statement that failed unkept and, for a read, the read transaction dropped.
    DbError recover(const fb::FbException& e, fb::Ref<fb::ITransaction>& tra, fb::IStatement* used,
                    const fb::Ref<fb::IStatement>& prepared, bool read);

    fb::IAttachment* att_ = nullptr;
    CallWatch* watch_ = nullptr;
    std::string key_;  // the parameters it was made with (see keyOf)
    std::vector<unsigned char> tpb_, readTpb_, autoTpb_;
    // Reads share one read-only, read-committed transaction: each statement still sees what is
    // committed when it starts, and such a transaction holds nothing back in the engine, so the
    // reads need no commit of their own (which costs a write of the transaction inventory).
    fb::ITransaction* reader_ = nullptr;
    // Statements with bound parameters are the ones that repeat with other values (the table
    // map reads every table's state with one of them every few seconds): the last few stay
    // prepared. Most recently used last.
    static constexpr std::size_t kKept = 8;
    std::vector<std::pair<std::string, fb::IStatement*>> kept_;
    bool utf8_ = true;  // false: the connection speaks WIN1252 and we convert
};

}  // namespace quorvel::db
