/*
 * Runs SQL on one Firebird attachment and turns the engine's messages into Values and its errors
 * into DbError. A statement goes through execute: its text is converted and prepared or taken from
 * the cache, its parameters are bound, it runs in a chosen transaction, its rows are decoded, and
 * then the statement is kept or freed and its own transaction committed. The attachment, the
 * shared read transaction and the kept statements live and die together: detach ends them through
 * the server, forget drops them without it. A null att_ marks a lost or closed attachment and is
 * tested before the server is called. Calls that may wait on the server sit under a CallWatch
 * guard, which decides whether a failure is reported as a timeout.
 */
#include "platform/db/attachment.h"

#include <algorithm>
#include <cstring>

#include "platform/charset.h"
#include "platform/db/call_watch.h"
#include "platform/format.h"

namespace quorvel::db {
using namespace fb;

namespace {

constexpr unsigned kOctets = 1;  // the character set id of OCTETS

// Copies the value out instead of casting the pointer, so reading it from a byte buffer depends on
// neither alignment nor aliasing rules.
template <class T>
T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Fixed scaled(std::int64_t raw, int scale) {
    // Fixed keeps four decimals; wider scales are rounded, halves away from zero.
    if (scale >= -4) {
        // A raw 1234 at scale -2 (12.34) is multiplied by 100 and becomes 123400, the same amount
        // at four decimals.
        std::int64_t m = 1;
        for (int i = scale; i > -4; --i) m *= 10;
        return Fixed::fromRaw(raw * m);
    }
    std::int64_t d = 1;
    for (int i = scale; i < -4; ++i) d *= 10;
    // The remainder takes the sign of raw, hence the two tests below. At scale -6, 1234550 gives q
    // = 12345 and r = 50, which rounds to 12346; -1234550 gives -12345 and -50, which rounds to
    // -12346.
    std::int64_t q = raw / d, r = raw % d;
    if (2 * r >= d) ++q;
    if (2 * r <= -d) --q;
    return Fixed::fromRaw(q);
}

// `autoCommit`: the engine commits after each statement, in the statement's own round trip.
std::vector<unsigned char> buildTpb(bool readOnly, bool autoCommit = false) {
    Status st;
    IXpbBuilder* b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    // Read committed with record versions: a reader gets the last committed version of a row that
    // another transaction is changing, instead of waiting for that change to end.
    b->insertTag(&st, isc_tpb_read_committed);
    b->insertTag(&st, isc_tpb_rec_version);
    b->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
    // On a lock conflict the statement waits, but for ten seconds at most; then it fails with an
    // error.
    b->insertTag(&st, isc_tpb_wait);
    b->insertInt(&st, isc_tpb_lock_timeout, 10);
    if (autoCommit) b->insertTag(&st, isc_tpb_autocommit);
    // The buffer belongs to the builder, so its bytes are copied out before dispose.
    const unsigned char* buf = b->getBuffer(&st);
    std::vector<unsigned char> out(buf, buf + b->getBufferLength(&st));
    b->dispose();
    return out;
}

constexpr int kConnectTimeoutSeconds = 10;

std::vector<unsigned char> buildDpb(const ConnectParams& p, bool create, int pageSize,
                                    const std::string& dbCharset, bool forcedWrites) {
    Status st;
    IXpbBuilder* b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    b->insertString(&st, isc_dpb_user_name, p.user.c_str());
    b->insertString(&st, isc_dpb_password, p.password.c_str());
    b->insertString(&st, isc_dpb_lc_ctype, p.charset.c_str());
    b->insertInt(&st, isc_dpb_sql_dialect, 3);
    // An empty host means the engine runs inside this process: only the embedded provider is
    // allowed, and a connect timeout would have nothing to limit.
    if (p.host.empty()) {
        b->insertString(&st, isc_dpb_config, "Providers=Engine12");
    } else {
        // A database server off the network fails the attach in seconds, not minutes of TCP.
        b->insertInt(&st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    }
    // These settings fix properties of a new database; for a plain attach the arguments behind
    // them are ignored.
    if (create) {
        b->insertInt(&st, isc_dpb_page_size, pageSize);
        b->insertString(&st, isc_dpb_set_db_charset, dbCharset.c_str());
        b->insertInt(&st, isc_dpb_force_write, forcedWrites ? 1 : 0);
    }
    const unsigned char* buf = b->getBuffer(&st);
    std::vector<unsigned char> out(buf, buf + b->getBufferLength(&st));
    b->dispose();
    return out;
}

// The error of a call the watch cut short says so: the client library's own text ("operation
// was cancelled", a network error) does not tell the owner that the server stopped answering.
DbError timedOut(const DbError& e, const CallWatch* watch) {
    // Whole seconds, rounded down; a limit under one second would read as 0 and is shown as 1 s by
    // the max below. The SQL state and engine code of the original error are carried over.
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(watch->limit()).count();
    return DbError("The database server did not answer within " +
                       std::to_string(std::max<long long>(limit, 1)) + " s: " + e.what(),
                   e.sqlState(), e.gdsCode(), false, true, true);
}

// A call on an attachment that lost its connection earlier (in the same unit of work, or a
// reference kept past it): it fails as the lost connection did, never touching the server.
DbError gone() {
    return DbError("The connection to the database was lost: this attachment can run nothing more", "08006",
                   isc_network_error, false, true);
}

// A successful free also gives up the interface reference. When it throws, the reference is still
// held here and must be released. The engine's error goes no further, so cleanup paths can call
// this without a handler.
void freeStatement(IStatement* stmt) {
    try {
        Status st;
        stmt->free(&st);
    } catch (const FbException&) {
        stmt->release();
    }
}

}  // namespace

// The three transaction parameter blocks do not change afterwards, so they are built once here and
// reused for each transaction start.
Attachment::Attachment() : tpb_(buildTpb(false)), readTpb_(buildTpb(true)), autoTpb_(buildTpb(false, true)) {}

// After forget or an earlier detach att_ is null and this does nothing.
Attachment::~Attachment() {
    detach();
}

// The line breaks keep neighbouring fields from running together, so "ab" + "c" and "a" + "bc"
// differ. The character set is compared without regard to case, as make does when it sets utf8_.
std::string Attachment::keyOf(const ConnectParams& p) {
    return p.dsn() + '\n' + p.user + '\n' + p.password + '\n' + upper(p.charset);
}

std::unique_ptr<Attachment> Attachment::open(const ConnectParams& p) {
    // Page size, character set and forced writes are placeholders here: buildDpb reads them only
    // when it creates a database.
    return make(p, false, 0, {}, true);
}

std::unique_ptr<Attachment> Attachment::create(const ConnectParams& p, int pageSize,
                                               const std::string& dbCharset, bool forcedWrites) {
    return make(p, true, pageSize, dbCharset, forcedWrites);
}

std::unique_ptr<Attachment> Attachment::make(const ConnectParams& p, bool create, int pageSize,
                                             const std::string& dbCharset, bool forcedWrites) {
    auto a = std::make_unique<Attachment>();
    a->utf8_ = upper(p.charset) == "UTF8";
    a->key_ = keyOf(p);
    try {
        Status st;
        auto dpb = buildDpb(p, create, pageSize, dbCharset, forcedWrites);
        Ref<IProvider> prov(master()->getDispatcher());
        const auto n = static_cast<unsigned>(dpb.size());
        a->att_ = create ? prov->createDatabase(&st, p.dsn().c_str(), n, dpb.data())
                         : prov->attachDatabase(&st, p.dsn().c_str(), n, dpb.data());
    } catch (const FbException& e) {
        // The half-made Attachment is destroyed on the way out; its att_ is still null, so its
        // destructor makes no call to the server.
        throw toDbError(e);
    }
    return a;
}

ITransaction* Attachment::readTransaction() {
    // Started by the first read and then left open for later ones, until dropReader or forget ends
    // it. An engine error passes through to the caller, leaving reader_ null.
    if (!reader_) {
        Status st;
        reader_ = att_->startTransaction(&st, static_cast<unsigned>(readTpb_.size()), readTpb_.data());
    }
    return reader_;
}

void Attachment::dropReader() {
    if (!reader_) return;
    try {
        Status st;
        // The transaction is read-only, so commit and rollback would leave the same data. Whatever
        // the outcome, reader_ ends null and the next read starts a new one.
        reader_->commit(&st);
    } catch (const FbException&) {
        reader_->release();
    }
    reader_ = nullptr;
}

IStatement* Attachment::keptStatement(const std::string& text) {
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->first != text) continue;
        // Moves the hit to the back, which keeps the list ordered by last use: with A, B, C kept,
        // a hit on A leaves B, C, A. Returning at once matters, since `it` now points at another
        // entry.
        std::rotate(it, it + 1, kept_.end());
        return kept_.back().second;
    }
    return nullptr;
}

void Attachment::keep(std::string text, IStatement* stmt) {
    // When the list is full its front entry, the one unused for longest, makes room. From here on
    // the list owns `stmt`.
    if (kept_.size() >= kKept) {
        freeStatement(kept_.front().second);
        kept_.erase(kept_.begin());
    }
    kept_.emplace_back(std::move(text), stmt);
}

void Attachment::unkeep(IStatement* stmt) {
    // Only pointers are compared, so a statement that was already freed and never kept can be
    // passed: it is not found and nothing touches it.
    auto it = std::find_if(kept_.begin(), kept_.end(), [stmt](const auto& k) { return k.second == stmt; });
    if (it == kept_.end()) return;
    freeStatement(stmt);
    kept_.erase(it);
}

void Attachment::freeKept() {
    for (auto& k : kept_) freeStatement(k.second);
    kept_.clear();
}

void Attachment::detach() {
    if (!att_) return;
    // Placed before the cleanup so that a server that stopped answering cannot hold it up without
    // limit. The guard has its own reference to the attachment, so it can still finish after att_
    // is given up below.
    CallWatch::Guard watching(watch_, att_);
    // Statements and the read transaction belong to the attachment, so they go before it does.
    freeKept();
    dropReader();
    try {
        Status st;
        att_->detach(&st);
    } catch (const FbException&) {
        att_->release();
    }
    att_ = nullptr;
}

bool Attachment::alive() {
    if (!att_) return false;
    CallWatch::Guard watching(watch_, att_);
    try {
        // A failed ping only answers false; the handles stay, and the caller decides whether to
        // call forget.
        Status st;
        att_->ping(&st);
        return true;
    } catch (const FbException&) {
        return false;
    }
}

void Attachment::forget() {
    // Release drops just the local references, where free, commit and detach would each call the
    // server. With att_ null afterwards, later statements and begins fail through gone().
    for (auto& k : kept_) k.second->release();
    kept_.clear();
    if (reader_) reader_->release();
    reader_ = nullptr;
    if (att_) att_->release();
    att_ = nullptr;
}

std::string Attachment::toDb(const std::string& s) const {
    // Over a WIN1252 connection a character outside that code page is stored as '?', so such text
    // does not come back as it was sent.
    return utf8_ ? s : charset::utf8ToCp1252(s);
}

std::string Attachment::fromDb(std::string_view s) const {
    return utf8_ ? sanitizeUtf8(s) : charset::cp1252ToUtf8(s);
}

std::string Attachment::readBlob(ITransaction* tra, ISC_QUAD id) {
    Status st;
    Ref<IBlob> blob(att_->openBlob(&st, tra, &id, 0, nullptr));
    std::string out;
    char buf[8192];
    unsigned got = 0;
    for (;;) {
        // RESULT_SEGMENT means the segment is longer than the buffer and more of it follows: one
        // of 20000 bytes arrives as 8192, 8192 and 3616. Both results therefore add their bytes
        // and go on; another result ends the blob.
        int r = blob->getSegment(&st, sizeof buf, buf, &got);
        if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT)
            out.append(buf, got);
        else
            break;
    }
    blob->close(&st);
    // The successful close already gave up the reference; take empties the Ref so that it is not
    // released a second time. If close throws, the Ref still releases it.
    blob.take();
    return out;
}

Value Attachment::decode(IMessageMetadata* meta, unsigned i, const unsigned char* buf, ITransaction* tra) {
    Status st;
    // A nonzero indicator means NULL; the value bytes are then not looked at.
    if (load<short>(buf + meta->getNullOffset(&st, i)) != 0) return Value{};
    const unsigned char* p = buf + meta->getOffset(&st, i);
    // The lowest bit of the type only says that the column may be null; cleared, one case serves
    // both forms.
    unsigned type = meta->getType(&st, i) & ~1u;
    int scale = meta->getScale(&st, i);
    unsigned length = meta->getLength(&st, i);
    IUtil* util = master()->getUtilInterface();
    switch (type) {
        case SQL_VARYING: {
            // A two-byte length comes first and the text follows it, which is why the data starts
            // at p + 2.
            auto n = load<unsigned short>(p);
            std::string_view s(reinterpret_cast<const char*>(p + 2), n);
            // OCTETS are bytes, not text: they come as they are.
            return Value{meta->getCharSet(&st, i) == kOctets ? std::string(s) : fromDb(s)};
        }
        case SQL_TEXT: {
            std::string_view s(reinterpret_cast<const char*>(p), length);
            // CHAR values arrive padded with blanks to the declared length, so a CHAR(5) holding
            // AB is cut back to two characters. In OCTETS a blank may be data, so nothing is cut.
            if (meta->getCharSet(&st, i) == kOctets) return Value{std::string(s)};
            while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
            return Value{fromDb(s)};
        }
        case SQL_SHORT:
            // Scaled integers carry NUMERIC and DECIMAL: 12.34 in a column with two decimals is
            // stored as 1234 with scale -2. Scale 0 is a plain integer; the wider types below
            // follow the same rule.
            return scale == 0 ? Value{std::int64_t{load<std::int16_t>(p)}}
                              : Value{scaled(load<std::int16_t>(p), scale)};
        case SQL_LONG:
            return scale == 0 ? Value{std::int64_t{load<std::int32_t>(p)}}
                              : Value{scaled(load<std::int32_t>(p), scale)};
        case SQL_INT64:
            return scale == 0 ? Value{load<std::int64_t>(p)} : Value{scaled(load<std::int64_t>(p), scale)};
        case SQL_FLOAT:
            return Value{static_cast<double>(load<float>(p))};
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return Value{load<double>(p)};
        case SQL_TYPE_DATE: {
            unsigned y, m, d;
            util->decodeDate(load<ISC_DATE>(p), &y, &m, &d);
            return Value{Date{int(y), int(m), int(d)}};
        }
        case SQL_TYPE_TIME: {
            unsigned h, mi, s, f;
            util->decodeTime(load<ISC_TIME>(p), &h, &mi, &s, &f);
            // The engine counts fractions in ten-thousandths of a second, so 1234 becomes 123 ms.
            return Value{TimeOfDay{int(h), int(mi), int(s), int(f / 10)}};
        }
        case SQL_TIMESTAMP: {
            auto ts = load<ISC_TIMESTAMP>(p);
            unsigned y, m, d, h, mi, s, f;
            util->decodeDate(ts.timestamp_date, &y, &m, &d);
            util->decodeTime(ts.timestamp_time, &h, &mi, &s, &f);
            return Value{
                DateTime{Date{int(y), int(m), int(d)}, TimeOfDay{int(h), int(mi), int(s), int(f / 10)}}};
        }
        case SQL_BOOLEAN:
            return Value{*p != 0};
        case SQL_BLOB:
            // The row holds only the blob's id; its content is read now, in the same transaction
            // as the row, at the cost of further calls for each blob.
            return Value{fromDb(readBlob(tra, load<ISC_QUAD>(p)))};
        default:
            return Value{};
    }
}

// ---- binding: the values of a statement's parameters, in a message of the types we send

Attachment::Bound Attachment::bind(IStatement* stmt, const std::vector<Param>& params) {
    Bound in;
    // Without values both the metadata and data() are null, which is how a statement without input
    // is executed.
    if (params.empty()) return in;
    Status st;
    Ref<IMessageMetadata> described(stmt->getInputMetadata(&st));
    unsigned count = described->getCount(&st);
    if (count != params.size())
        throw DbError("The statement has " + std::to_string(count) + " parameters, " +
                      std::to_string(params.size()) + " were given");
    // Converted once and used twice: the first loop needs the byte lengths for the message layout,
    // the second the bytes themselves.
    std::vector<std::string> texts(count);
    // Starts from the types the engine expects and replaces them with the types sent, leaving the
    // conversion to the column's type to the engine. A NULL parameter keeps the described type.
    Ref<IMetadataBuilder> builder(described->getBuilder(&st));
    for (unsigned i = 0; i < count; ++i) {
        const Param& prm = params[i];
        if (auto s = std::get_if<std::string>(&prm)) {
            texts[i] = toDb(*s);
            // The limit counts bytes after conversion, not characters.
            if (texts[i].size() > 32765)
                throw DbError("A text parameter is longer than the database accepts");
            builder->setType(&st, i, SQL_VARYING);
            // An empty string is declared with length 1, while the length written in front of its
            // data stays 0.
            builder->setLength(&st, i, std::max<unsigned>(1, static_cast<unsigned>(texts[i].size())));
        } else if (std::holds_alternative<std::int64_t>(prm)) {
            builder->setType(&st, i, SQL_INT64);
            builder->setLength(&st, i, 8);
            builder->setScale(&st, i, 0);
        } else if (std::holds_alternative<Fixed>(prm)) {
            builder->setType(&st, i, SQL_INT64);
            builder->setLength(&st, i, 8);
            // Fixed already holds four decimals, so its raw value is sent unchanged: 12.5 goes out
            // as 125000 with scale -4.
            builder->setScale(&st, i, -4);
        }
    }
    in.meta.p = builder->getMetadata(&st);
    // Offsets are known only once the metadata is built, which is why types and values are set in
    // separate loops.
    in.buf.assign(in.meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < count; ++i) {
        unsigned char* p = in.buf.data() + in.meta->getOffset(&st, i);
        short null = 0;
        const Param& prm = params[i];
        if (std::holds_alternative<std::string>(prm)) {
            auto n = static_cast<unsigned short>(texts[i].size());
            std::memcpy(p, &n, sizeof n);
            std::memcpy(p + 2, texts[i].data(), n);
        } else if (auto v = std::get_if<std::int64_t>(&prm)) {
            std::memcpy(p, v, sizeof *v);
        } else if (auto f = std::get_if<Fixed>(&prm)) {
            std::int64_t raw = f->raw();
            std::memcpy(p, &raw, sizeof raw);
        } else {
            // The remaining alternative is NULL: its value bytes stay zero and the indicator
            // becomes -1.
            null = -1;
        }
        std::memcpy(in.buf.data() + in.meta->getNullOffset(&st, i), &null, sizeof null);
    }
    return in;
}

// ---- fetching: the rows of a select, every value decoded

ResultSet Attachment::fetch(IStatement* stmt, ITransaction* tra, Bound& in) {
    Status st;
    ResultSet out;
    Ref<IMessageMetadata> meta(stmt->getOutputMetadata(&st));
    unsigned count = meta->getCount(&st);
    for (unsigned i = 0; i < count; ++i) out.columns.emplace_back(meta->getAlias(&st, i));
    // One buffer serves the whole cursor and fetchNext overwrites it, so decode must copy values
    // out before the next fetch.
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    Ref<IResultSet> rs(stmt->openCursor(&st, tra, in.meta.get(), in.data(), meta.get(), 0));
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        std::vector<Value> row;
        row.reserve(count);
        // Blobs are read here too, while the cursor is open and its transaction still runs.
        for (unsigned i = 0; i < count; ++i) row.push_back(decode(meta.get(), i, buf.data(), tra));
        out.rows.push_back(std::move(row));
    }
    rs->close(&st);
    // As with a blob, the successful close gave up the reference.
    rs.take();
    return out;
}

ResultSet Attachment::fetchOne(IStatement* stmt, ITransaction* tra, Bound& in) {
    Status st;
    ResultSet out;
    Ref<IMessageMetadata> meta(stmt->getOutputMetadata(&st));
    const unsigned count = meta->getCount(&st);
    for (unsigned i = 0; i < count; ++i) out.columns.emplace_back(meta->getAlias(&st, i));
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    // The row comes back with the execute itself, with no cursor and no end-of-data test. One row
    // is added whenever this returns, so the caller must send a select that yields exactly one.
    stmt->execute(&st, tra, in.meta.get(), in.data(), meta.get(), buf.data());
    std::vector<Value> row;
    row.reserve(count);
    for (unsigned i = 0; i < count; ++i) row.push_back(decode(meta.get(), i, buf.data(), tra));
    out.rows.push_back(std::move(row));
    return out;
}

// ---- the statement cache: statements with bound values are kept prepared, others freed after use

IStatement* Attachment::prepare(const std::string& text, ITransaction* tra, bool reusable,
                                Ref<IStatement>& prepared) {
    // On a cache hit `prepared` stays empty; settle and recover tell a kept statement from a new
    // one by that.
    if (reusable)
        if (IStatement* kept = keptStatement(text)) return kept;
    Status st;
    // Asking for the metadata now spares bind, fetch and the type check their own round trips.
    prepared.p = att_->prepare(&st, tra, static_cast<unsigned>(text.size()), text.c_str(), SQL_DIALECT_V6,
                               IStatement::PREPARE_PREFETCH_METADATA);
    return prepared.get();
}

void Attachment::settle(std::string text, bool reusable, Ref<IStatement>& prepared) {
    // Empty means the statement came from the cache, which still owns it.
    if (!prepared.get()) return;
    if (reusable) {
        keep(std::move(text), prepared.take());
    } else {
        Status st;
        // If free throws, `prepared` still holds the reference and releases it as the call
        // unwinds.
        prepared->free(&st);
        prepared.take();
    }
}

// ---- recovery: what a failed statement leaves behind

DbError Attachment::recover(const FbException& e, Ref<ITransaction>& tra, IStatement* used,
                            const Ref<IStatement>& prepared, bool read) {
    DbError err = toDbError(e);
    // `tra` holds only a transaction that execute started. A caller's own is not in it and stays
    // open, to be ended with finish. A failing rollback is ignored, so the first error is the one
    // reported.
    if (tra.get()) {
        try {
            Status st;
            tra->rollback(&st);
            tra.take();
        } catch (const FbException&) {
        }
    }
    if (isConnectionLost(err.gdsCode())) {
        tra.take();  // dies with its attachment
        forget();
    } else {
        // This also covers a failed commit: settle has kept the statement by then and emptied
        // `prepared`, so the two differ and it leaves the cache. A new statement that was not kept
        // is released by its Ref. `used` is null when preparing failed.
        if (used && used != prepared.get()) unkeep(used);  // prepared afresh next time
        if (read) dropReader();                            // a fresh one for the next read
    }
    return err;
}

// ---- a unit of work: a transaction of the caller's own

ITransaction* Attachment::begin(bool commitsEachStatement) {
    if (!att_) throw gone();
    // Declared outside the try so that it is still alive in the handler, where cancelled() is
    // asked.
    CallWatch::Guard watching(watch_, att_);
    try {
        Status st;
        // On success the caller owns the transaction and must hand it to finish.
        const auto& tpb = commitsEachStatement ? autoTpb_ : tpb_;
        return att_->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
    } catch (const FbException& e) {
        DbError err = toDbError(e);
        if (isConnectionLost(err.gdsCode())) forget();
        if (watching.cancelled()) throw timedOut(err, watch_);
        throw err;
    }
}

void Attachment::finish(ITransaction* tra, bool commit) {
    if (!tra) return;
    // A rollback on a lost attachment counts as done and returns quietly; a commit has to fail,
    // because its changes are not in the database.
    if (!att_) {  // died with its attachment: what it did is gone, never committed
        tra->release();
        if (commit) throw gone();
        return;
    }
    CallWatch::Guard watching(watch_, att_);
    try {
        Status st;
        if (commit)
            tra->commit(&st);
        else
            tra->rollback(&st);
    } catch (const FbException& e) {
        DbError err = toDbError(e);
        if (commit) {
            // Not committed: undo what can be undone before telling.
            try {
                Status st;
                tra->rollback(&st);
                // A successful rollback consumed the reference, so the release below must be
                // skipped; after a failed one it is still needed.
                tra = nullptr;
            } catch (const FbException&) {
            }
        }
        if (tra) tra->release();
        if (isConnectionLost(err.gdsCode())) forget();
        // A failed rollback is not reported; only a failed commit throws, after the transaction
        // and a lost attachment have been dealt with.
        if (commit) throw watching.cancelled() ? timedOut(err, watch_) : err;
    }
}

StatementResult Attachment::runIn(ITransaction* tra, const std::string& sql, const std::vector<Param>& params,
                                  Answer answer) {
    return execute(sql, params, false, tra, answer);
}

StatementResult Attachment::run(const std::string& sql, const std::vector<Param>& params, bool read) {
    return execute(sql, params, read, nullptr);
}

StatementResult Attachment::execute(const std::string& sql, const std::vector<Param>& params, bool read,
                                    ITransaction* outer, Answer answer) {
    if (!att_) throw gone();
    // The caller's transaction overrides the read flag, so a failure inside a unit of work does
    // not make recover drop the shared read transaction.
    if (outer) read = false;
    StatementResult out;
    Ref<ITransaction> tra;     // the statement's own transaction, when it writes
    Ref<IStatement> prepared;  // prepared for this call (not yet kept)
    IStatement* used = nullptr;
    // The time limit covers the whole statement, from preparing through fetching to the commit,
    // not each round trip by itself. Like the handles above, the guard outlives the try block so
    // that the handler can use it.
    CallWatch::Guard watching(watch_, att_);
    try {
        Status st;
        if (!read && !outer)
            tra.p = att_->startTransaction(&st, static_cast<unsigned>(tpb_.size()), tpb_.data());
        std::string text = toDb(sql);
        // Statements without parameters are not cached; they are freed after use. The cache key is
        // the text after conversion to the connection's character set.
        const bool reusable = !params.empty();
        // Preparing needs a transaction too: the caller's, the shared reader for a read, or the
        // one just started.
        used = prepare(text, outer ? outer : read ? readTransaction() : tra.get(), reusable, prepared);
        Bound in = bind(used, params);

        unsigned kind = used->getType(&st);
        bool rows = kind == isc_info_sql_stmt_select || kind == isc_info_sql_stmt_select_for_upd;
        if (!rows && !tra.get() && !outer) {
            // A statement that writes, sent as a read: it gets a transaction of its own after all.
            tra.p = att_->startTransaction(&st, static_cast<unsigned>(tpb_.size()), tpb_.data());
        }
        // Same order of preference, but a write sent as a read now has its own `tra`, which must
        // win over the read-only reader_. That one is set by now if the statement was prepared
        // with it.
        ITransaction* runIn = outer ? outer : tra.get() ? tra.get() : reader_;
        if (rows) {
            out.rows = answer == Answer::oneRow ? fetchOne(used, runIn, in) : fetch(used, runIn, in);
        } else {
            used->execute(&st, runIn, in.meta.get(), in.data(), nullptr, nullptr);
            // Left out for the other answers because the count costs another round trip;
            // `affected` then stays 0.
            if (answer == Answer::rowsAndCount) out.affected = used->getAffectedRecords(&st);
        }
        // Comes before the commit, so a commit that fails finds the statement already kept, and
        // recover removes it again.
        settle(std::move(text), reusable, prepared);
        if (tra.get()) {
            tra->commit(&st);
            // The commit consumed the reference. Until then `tra` stays filled, so that recover
            // can roll back after a failure.
            tra.take();
        }
        return out;
    } catch (const FbException& e) {
        // Cleanup comes first and the choice of error after it, so a timed-out call leaves the
        // attachment in the same state as another failure would.
        DbError err = recover(e, tra, used, prepared, read);
        if (watching.cancelled()) throw timedOut(err, watch_);
        throw err;
    }
}

}  // namespace quorvel::db
