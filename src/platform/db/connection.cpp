#include "platform/db/connection.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <cstring>

#include "platform/charset.h"
#include "platform/format.h"

using namespace Firebird;

namespace quorvel::db {
namespace {

IMaster* master() { return fb_get_master_interface(); }

// A status vector that is given back to the client library when it goes out of scope.
struct Status {
    ThrowStatusWrapper st{master()->getStatus()};
    ~Status() { st.dispose(); }
    ThrowStatusWrapper* operator&() { return &st; }
};

// Holds a reference-counted interface and releases it unless it was handed on.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* x) : p(x) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p) p->release();
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* take() {
        T* x = p;
        p = nullptr;
        return x;
    }
};

bool isConnectionLost(int gds) {
    switch (gds) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_conn_lost:
        case isc_lost_db_connection:
        case isc_shutdown:
        case isc_att_shutdown:
            return true;
        default:
            return false;
    }
}

DbError toDbError(const FbException& e) {
    char text[4096];
    master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
    char state[8] = {0};
    const ISC_STATUS* v = e.getStatus()->getErrors();
    fb_sqlstate(state, v);
    int gds = (v && v[0] == isc_arg_gds) ? static_cast<int>(v[1]) : 0;
    return DbError(sanitizeUtf8(text), state, gds);
}

template <class T>
T load(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Fixed scaled(std::int64_t raw, int scale) {
    // Fixed keeps four decimals; wider scales are rounded, halves away from zero.
    if (scale >= -4) {
        std::int64_t m = 1;
        for (int i = scale; i > -4; --i) m *= 10;
        return Fixed::fromRaw(raw * m);
    }
    std::int64_t d = 1;
    for (int i = scale; i < -4; ++i) d *= 10;
    std::int64_t q = raw / d, r = raw % d;
    if (2 * r >= d) ++q;
    if (2 * r <= -d) --q;
    return Fixed::fromRaw(q);
}

std::vector<unsigned char> buildTpb(bool readOnly) {
    Status st;
    IXpbBuilder* b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    b->insertTag(&st, isc_tpb_read_committed);
    b->insertTag(&st, isc_tpb_rec_version);
    b->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
    b->insertTag(&st, isc_tpb_wait);
    b->insertInt(&st, isc_tpb_lock_timeout, 10);
    const unsigned char* buf = b->getBuffer(&st);
    std::vector<unsigned char> out(buf, buf + b->getBufferLength(&st));
    b->dispose();
    return out;
}

}  // namespace

std::string ConnectParams::dsn() const {
    if (host.empty()) return path;
    return host + "/" + std::to_string(port) + ":" + path;
}

int ResultSet::columnIndex(std::string_view name) const {
    std::string want = upper(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (upper(columns[i]) == want) return static_cast<int>(i);
    return -1;
}

struct StatementResult {
    ResultSet rows;
    std::uint64_t affected = 0;
};

// One attachment with its read transaction and the statements it keeps prepared.
class Attachment {
public:
    IAttachment* att = nullptr;
    std::string key;  // the parameters it was made with (see keyOf)
    std::chrono::steady_clock::time_point idleSince;
    std::vector<unsigned char> tpb = buildTpb(false);
    // Reads share one read-only, read-committed transaction: each statement still sees what is
    // committed when it starts, and such a transaction holds nothing back in the engine, so the
    // reads need no commit of their own (which costs a write of the transaction inventory).
    std::vector<unsigned char> readTpb = buildTpb(true);
    ITransaction* reader = nullptr;
    // Statements with bound parameters are the ones that repeat with other values (the table
    // map reads every table's state with one of them every few seconds): the last few stay
    // prepared. Most recently used last.
    static constexpr std::size_t kKept = 8;
    std::vector<std::pair<std::string, IStatement*>> kept;
    bool utf8 = true;  // false: the connection speaks WIN1252 and we convert

    Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    ~Attachment() { detach(); }

    StatementResult run(const std::string& sql, const std::vector<Param>& params, bool read);

    ITransaction* readTransaction() {
        if (!reader) {
            Status st;
            reader = att->startTransaction(&st, static_cast<unsigned>(readTpb.size()), readTpb.data());
        }
        return reader;
    }
    void dropReader() {
        if (!reader) return;
        try {
            Status st;
            reader->commit(&st);
        } catch (const FbException&) {
            reader->release();
        }
        reader = nullptr;
    }

    IStatement* keptStatement(const std::string& text) {
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (it->first != text) continue;
            std::rotate(it, it + 1, kept.end());
            return kept.back().second;
        }
        return nullptr;
    }
    void keep(std::string text, IStatement* stmt) {
        if (kept.size() >= kKept) {
            freeStatement(kept.front().second);
            kept.erase(kept.begin());
        }
        kept.emplace_back(std::move(text), stmt);
    }
    void unkeep(IStatement* stmt) {
        auto it = std::find_if(kept.begin(), kept.end(), [stmt](const auto& k) { return k.second == stmt; });
        if (it == kept.end()) return;
        freeStatement(stmt);
        kept.erase(it);
    }
    static void freeStatement(IStatement* stmt) {
        try {
            Status st;
            stmt->free(&st);
        } catch (const FbException&) {
            stmt->release();
        }
    }
    void freeKept() {
        for (auto& k : kept) freeStatement(k.second);
        kept.clear();
    }

    void detach() {
        if (!att) return;
        freeKept();
        dropReader();
        try {
            Status st;
            att->detach(&st);
        } catch (const FbException&) {
            att->release();
        }
        att = nullptr;
    }

    bool alive() {
        try {
            Status st;
            att->ping(&st);
            return true;
        } catch (const FbException&) {
            return false;
        }
    }

    // Drops an attachment the server no longer knows, so the next statement attaches again.
    void forget() {
        for (auto& k : kept) k.second->release();
        kept.clear();
        if (reader) reader->release();
        reader = nullptr;
        if (att) att->release();
        att = nullptr;
    }

    std::string toDb(const std::string& s) const { return utf8 ? s : charset::utf8ToCp1252(s); }
    std::string fromDb(std::string_view s) const {
        return utf8 ? sanitizeUtf8(s) : charset::cp1252ToUtf8(s);
    }

    static std::vector<unsigned char> dpb(const ConnectParams& p, bool create, int pageSize,
                                          const std::string& dbCharset, bool forcedWrites = true) {
        Status st;
        IXpbBuilder* b = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        b->insertString(&st, isc_dpb_user_name, p.user.c_str());
        b->insertString(&st, isc_dpb_password, p.password.c_str());
        b->insertString(&st, isc_dpb_lc_ctype, p.charset.c_str());
        b->insertInt(&st, isc_dpb_sql_dialect, 3);
        if (p.host.empty()) b->insertString(&st, isc_dpb_config, "Providers=Engine12");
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

    std::string readBlob(ITransaction* tra, ISC_QUAD id) {
        Status st;
        Ref<IBlob> blob(att->openBlob(&st, tra, &id, 0, nullptr));
        std::string out;
        char buf[8192];
        unsigned got = 0;
        for (;;) {
            int r = blob->getSegment(&st, sizeof buf, buf, &got);
            if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) out.append(buf, got);
            else break;
        }
        blob->close(&st);
        blob.take();
        return out;
    }

    Value decode(IMessageMetadata* meta, unsigned i, const unsigned char* buf, ITransaction* tra) {
        Status st;
        if (load<short>(buf + meta->getNullOffset(&st, i)) != 0) return Value{};
        const unsigned char* p = buf + meta->getOffset(&st, i);
        unsigned type = meta->getType(&st, i) & ~1u;
        int scale = meta->getScale(&st, i);
        unsigned length = meta->getLength(&st, i);
        IUtil* util = master()->getUtilInterface();
        switch (type) {
            case SQL_VARYING: {
                auto n = load<unsigned short>(p);
                return Value{fromDb(std::string_view(reinterpret_cast<const char*>(p + 2), n))};
            }
            case SQL_TEXT: {
                std::string_view s(reinterpret_cast<const char*>(p), length);
                while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
                return Value{fromDb(s)};
            }
            case SQL_SHORT:
                return scale == 0 ? Value{std::int64_t{load<std::int16_t>(p)}} : Value{scaled(load<std::int16_t>(p), scale)};
            case SQL_LONG:
                return scale == 0 ? Value{std::int64_t{load<std::int32_t>(p)}} : Value{scaled(load<std::int32_t>(p), scale)};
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
                return Value{TimeOfDay{int(h), int(mi), int(s), int(f / 10)}};
            }
            case SQL_TIMESTAMP: {
                auto ts = load<ISC_TIMESTAMP>(p);
                unsigned y, m, d, h, mi, s, f;
                util->decodeDate(ts.timestamp_date, &y, &m, &d);
                util->decodeTime(ts.timestamp_time, &h, &mi, &s, &f);
                return Value{DateTime{Date{int(y), int(m), int(d)}, TimeOfDay{int(h), int(mi), int(s), int(f / 10)}}};
            }
            case SQL_BOOLEAN:
                return Value{*p != 0};
            case SQL_BLOB:
                return Value{fromDb(readBlob(tra, load<ISC_QUAD>(p)))};
            default:
                return Value{};
        }
    }
};

namespace {

// Connections with equal keys may share attachments.
std::string keyOf(const ConnectParams& p) {
    return p.dsn() + '\n' + p.user + '\n' + p.password + '\n' + upper(p.charset);
}

std::unique_ptr<Attachment> attach(const ConnectParams& p) {
    auto a = std::make_unique<Attachment>();
    a->utf8 = upper(p.charset) == "UTF8";
    a->key = keyOf(p);
    try {
        Status st;
        auto dpb = Attachment::dpb(p, false, 0, {});
        Ref<IProvider> prov(master()->getDispatcher());
        a->att = prov->attachDatabase(&st, p.dsn().c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    } catch (const FbException& e) {
        throw toDbError(e);
    }
    return a;
}

}  // namespace

struct AttachmentPool::State {
    std::mutex lock;
    std::size_t idlePerDatabase;
    std::chrono::seconds maxIdle;
    std::chrono::seconds checkAfter;
    std::multimap<std::string, std::unique_ptr<Attachment>> idle;
};

AttachmentPool::AttachmentPool(std::size_t idlePerDatabase, std::chrono::seconds maxIdle,
                               std::chrono::seconds checkAfter)
    : state_(std::make_unique<State>()) {
    state_->idlePerDatabase = idlePerDatabase;
    state_->maxIdle = maxIdle;
    state_->checkAfter = checkAfter;
}

AttachmentPool::~AttachmentPool() = default;

std::size_t AttachmentPool::idle() const {
    std::lock_guard g(state_->lock);
    return state_->idle.size();
}

std::unique_ptr<Attachment> AttachmentPool::take(const std::string& key) {
    for (;;) {
        std::unique_ptr<Attachment> a;
        {
            std::lock_guard g(state_->lock);
            auto it = state_->idle.find(key);
            if (it == state_->idle.end()) return nullptr;
            a = std::move(it->second);
            state_->idle.erase(it);
        }
        // One idle a while may have lost its server (restarted overnight, or the attachment was
        // ended by an administrator): asked first, so that a waiter never gets the error of an
        // attachment nobody was using.
        if (std::chrono::steady_clock::now() - a->idleSince < state_->checkAfter || a->alive()) return a;
        a->forget();
    }
}

void AttachmentPool::give(std::unique_ptr<Attachment> a) {
    std::vector<std::unique_ptr<Attachment>> surplus;  // detached after the lock is let go
    {
        std::lock_guard g(state_->lock);
        const auto now = std::chrono::steady_clock::now();
        for (auto it = state_->idle.begin(); it != state_->idle.end();) {
            if (now - it->second->idleSince > state_->maxIdle) {
                surplus.push_back(std::move(it->second));
                it = state_->idle.erase(it);
            } else {
                ++it;
            }
        }
        if (state_->idle.count(a->key) < state_->idlePerDatabase) {
            a->idleSince = now;
            std::string key = a->key;
            state_->idle.emplace(std::move(key), std::move(a));
        } else {
            surplus.push_back(std::move(a));
        }
    }
}

struct Connection::Impl {
    std::shared_ptr<AttachmentPool> pool;
    std::unique_ptr<Attachment> own;  // without a pool: the attachment of this connection
    std::string key;
    bool opened = false;

    // The attachment for one statement: this connection's own, one left idle by another
    // connection with the same parameters, or a new one.
    std::unique_ptr<Attachment> borrow(const ConnectParams& p) {
        std::unique_ptr<Attachment> a = pool ? pool->take(key) : std::move(own);
        if (!a || !a->att) a = attach(p);
        return a;
    }
    // Back after the statement; an attachment the server dropped is not kept.
    void giveBack(std::unique_ptr<Attachment> a) {
        if (!a->att) return;
        if (pool) pool->give(std::move(a));
        else own = std::move(a);
    }
};

Connection::Connection(ConnectParams params) : params_(std::move(params)), impl_(std::make_unique<Impl>()) {}
Connection::~Connection() = default;

void Connection::setParams(ConnectParams params) {
    close();
    params_ = std::move(params);
}

void Connection::share(std::shared_ptr<AttachmentPool> pool) {
    close();
    impl_->pool = std::move(pool);
}

bool Connection::connected() const { return impl_->opened; }

void Connection::close() {
    impl_->own.reset();
    impl_->opened = false;
}

void Connection::open() {
    if (impl_->opened) return;
    if (beforeConnect) beforeConnect(params_);
    impl_->key = keyOf(params_);
    // Attaching proves the parameters; with a pool, an idle attachment already did.
    impl_->giveBack(impl_->borrow(params_));
    impl_->opened = true;
}

void Connection::createDatabase(int pageSize, const std::string& defaultCharset, bool forcedWrites) {
    close();
    auto a = std::make_unique<Attachment>();
    a->utf8 = upper(params_.charset) == "UTF8";
    a->key = impl_->key = keyOf(params_);
    try {
        Status st;
        auto dpb = Attachment::dpb(params_, true, pageSize, defaultCharset, forcedWrites);
        Ref<IProvider> prov(master()->getDispatcher());
        a->att = prov->createDatabase(&st, params_.dsn().c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
    } catch (const FbException& e) {
        throw toDbError(e);
    }
    impl_->giveBack(std::move(a));
    impl_->opened = true;
}

StatementResult Attachment::run(const std::string& sql, const std::vector<Param>& params, bool read) {
    StatementResult out;
    Ref<ITransaction> tra;  // the statement's own transaction, when it writes
    Ref<IStatement> prepared;  // prepared for this call (not yet kept)
    IStatement* used = nullptr;
    try {
        Status st;
        if (!read) tra.p = att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
        ITransaction* prepareIn = read ? readTransaction() : tra.get();
        std::string text = toDb(sql);
        const bool reusable = !params.empty();
        IStatement* stmt = reusable ? keptStatement(text) : nullptr;
        if (!stmt) {
            prepared.p = att->prepare(&st, prepareIn, static_cast<unsigned>(text.size()), text.c_str(), SQL_DIALECT_V6,
                                      IStatement::PREPARE_PREFETCH_METADATA);
            stmt = prepared.get();
        }
        used = stmt;

        Ref<IMessageMetadata> inMeta;
        std::vector<unsigned char> inBuf;
        if (!params.empty()) {
            Ref<IMessageMetadata> described(stmt->getInputMetadata(&st));
            unsigned count = described->getCount(&st);
            if (count != params.size())
                throw DbError("The statement has " + std::to_string(count) + " parameters, " +
                              std::to_string(params.size()) + " were given");
            std::vector<std::string> texts(count);
            Ref<IMetadataBuilder> builder(described->getBuilder(&st));
            for (unsigned i = 0; i < count; ++i) {
                const Param& prm = params[i];
                if (auto s = std::get_if<std::string>(&prm)) {
                    texts[i] = toDb(*s);
                    if (texts[i].size() > 32765) throw DbError("A text parameter is longer than the database accepts");
                    builder->setType(&st, i, SQL_VARYING);
                    builder->setLength(&st, i, std::max<unsigned>(1, static_cast<unsigned>(texts[i].size())));
                } else if (std::holds_alternative<std::int64_t>(prm)) {
                    builder->setType(&st, i, SQL_INT64);
                    builder->setLength(&st, i, 8);
                    builder->setScale(&st, i, 0);
                } else if (std::holds_alternative<Fixed>(prm)) {
                    builder->setType(&st, i, SQL_INT64);
                    builder->setLength(&st, i, 8);
                    builder->setScale(&st, i, -4);
                }
            }
            inMeta.p = builder->getMetadata(&st);
            inBuf.assign(inMeta->getMessageLength(&st), 0);
            for (unsigned i = 0; i < count; ++i) {
                unsigned char* p = inBuf.data() + inMeta->getOffset(&st, i);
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
                    null = -1;
                }
                std::memcpy(inBuf.data() + inMeta->getNullOffset(&st, i), &null, sizeof null);
            }
        }

        unsigned kind = stmt->getType(&st);
        bool rows = kind == isc_info_sql_stmt_select || kind == isc_info_sql_stmt_select_for_upd;
        if (!rows && !tra.get()) {
            // A statement that writes, sent as a read: it gets a transaction of its own after all.
            tra.p = att->startTransaction(&st, static_cast<unsigned>(tpb.size()), tpb.data());
        }
        ITransaction* runIn = tra.get() ? tra.get() : reader;
        if (rows) {
            Ref<IMessageMetadata> outMeta(stmt->getOutputMetadata(&st));
            unsigned count = outMeta->getCount(&st);
            for (unsigned i = 0; i < count; ++i) out.rows.columns.emplace_back(outMeta->getAlias(&st, i));
            std::vector<unsigned char> buf(outMeta->getMessageLength(&st));
            Ref<IResultSet> rs(stmt->openCursor(&st, runIn, inMeta.get(), inBuf.empty() ? nullptr : inBuf.data(),
                                                outMeta.get(), 0));
            while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
                std::vector<Value> row;
                row.reserve(count);
                for (unsigned i = 0; i < count; ++i) row.push_back(decode(outMeta.get(), i, buf.data(), runIn));
                out.rows.rows.push_back(std::move(row));
            }
            rs->close(&st);
            rs.take();
        } else {
            stmt->execute(&st, runIn, inMeta.get(), inBuf.empty() ? nullptr : inBuf.data(), nullptr, nullptr);
            out.affected = stmt->getAffectedRecords(&st);
        }
        if (prepared.get()) {
            if (reusable) {
                keep(std::move(text), prepared.take());
            } else {
                prepared->free(&st);
                prepared.take();
            }
        }
        if (tra.get()) {
            tra->commit(&st);
            tra.take();
        }
        return out;
    } catch (const FbException& e) {
        DbError err = toDbError(e);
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
            if (used && used != prepared.get()) unkeep(used);  // prepared afresh next time
            if (read) dropReader();  // a fresh one for the next read
        }
        throw err;
    }
}

ResultSet Connection::select(const std::string& sql, const std::vector<Param>& params) {
    return statement(sql, params, true).rows;
}

std::uint64_t Connection::execute(const std::string& sql, const std::vector<Param>& params) {
    return statement(sql, params, false).affected;
}

StatementResult Connection::statement(const std::string& sql, const std::vector<Param>& params, bool read) {
    open();
    std::unique_ptr<Attachment> a = impl_->borrow(params_);
    struct GiveBack {
        Impl& impl;
        std::unique_ptr<Attachment>& a;
        ~GiveBack() { impl.giveBack(std::move(a)); }
    } back{*impl_, a};
    return a->run(sql, params, read);
}

std::vector<std::string> splitScript(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    std::size_t i = 0;
    auto flush = [&] {
        std::string t = trim(cur);
        cur.clear();
        if (t.empty()) return;
        std::string u = upper(t);
        if (u == "COMMIT" || u == "COMMIT WORK" || u.rfind("SET TERM", 0) == 0 || u.rfind("SET SQL DIALECT", 0) == 0 ||
            u.rfind("SET NAMES", 0) == 0 || u.rfind("SET AUTODDL", 0) == 0)
            return;
        out.push_back(std::move(t));
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t end = s.find("*/", i + 2);
            i = end == std::string::npos ? s.size() : end + 2;
        } else if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) j += 2;
                    else break;
                } else {
                    ++j;
                }
            }
            cur.append(s, i, j + 1 - i);
            i = j + 1;
        } else if (c == ';') {
            flush();
            ++i;
        } else {
            cur += c;
            ++i;
        }
    }
    flush();
    return out;
}

void runScript(Connection& conn, const std::string& script) {
    for (const std::string& stmt : splitScript(script)) {
        try {
            conn.execute(stmt);
        } catch (const DbError& e) {
            throw DbError(std::string(e.what()) + "\nin statement: " + stmt.substr(0, 200), e.sqlState(), e.gdsCode());
        }
    }
}

void shutdownClient() {
    try {
        Status st;
        Ref<IProvider> prov(master()->getDispatcher());
        prov->shutdown(&st, 5000, fb_shutrsn_app_stopped);
    } catch (const FbException&) {
    }
}

}  // namespace quorvel::db
