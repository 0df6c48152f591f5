#include "platform/db/connection.h"

#include "platform/db/attachment.h"
#include "platform/format.h"

namespace quorvel::db {
using namespace fb;

std::string ConnectParams::dsn() const {
    if (host.empty()) return path;
    return host + "/" + std::to_string(port) + ":" + path;
}

int ResultSet::columnIndex(std::string_view name) const {
    // Both sides are upper-cased; with duplicate column names the first one wins.
    std::string want = upper(name);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (upper(columns[i]) == want) return static_cast<int>(i);
    return -1;
}

struct Connection::Impl {
    std::shared_ptr<AttachmentPool> pool;
    std::unique_ptr<Attachment> own;  // without a pool: the attachment of this connection
    std::string key;
    bool opened = false;

    // The attachment for one statement: this connection's own, one left idle by another
    // connection with the same parameters, or a new one. `reused`: it is not new.
    std::unique_ptr<Attachment> borrow(const ConnectParams& p, bool& reused) {
        // Read first: one renewed meanwhile goes when it comes back.
        const std::uint64_t generation = pool ? pool->generation() : 0;
        std::unique_ptr<Attachment> a = pool ? pool->take(key) : std::move(own);
        reused = a && a->attached();
        if (!reused) {
            try {
                a = Attachment::open(p);
            } catch (...) {
                if (pool) pool->lost(key);
                throw;
            }
            if (pool) pool->opened_.fetch_add(1, std::memory_order_relaxed);
        }
        a->poolGeneration = generation;
        if (pool) a->watchBy(pool->calls_.get());
        return a;
    }
    // Back after the statement; an attachment the server dropped is not kept.
    void giveBack(std::unique_ptr<Attachment> a) {
        if (!a->attached()) {
            if (pool) pool->lost(key);
            return;
        }
        if (pool)
            pool->give(std::move(a));
        else
            own = std::move(a);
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

bool Connection::connected() const {
    return impl_->opened;
}

void Connection::close() {
    impl_->own.reset();
    impl_->opened = false;
}

void Connection::open() {
    if (impl_->opened) return;
    if (beforeConnect) beforeConnect(params_);
    impl_->key = Attachment::keyOf(params_);
    // Attaching proves the parameters; with a pool, an idle attachment already did.
    bool reused = false;
    impl_->giveBack(impl_->borrow(params_, reused));
    impl_->opened = true;
}

void Connection::createDatabase(int pageSize, const std::string& defaultCharset, bool forcedWrites) {
    close();
    impl_->key = Attachment::keyOf(params_);
    impl_->giveBack(Attachment::create(params_, pageSize, defaultCharset, forcedWrites));
    impl_->opened = true;
}

ResultSet Connection::select(const std::string& sql, const std::vector<Param>& params) {
    return statement(sql, params, true).rows;
}

std::uint64_t Connection::execute(const std::string& sql, const std::vector<Param>& params) {
    return statement(sql, params, false).affected;
}

StatementResult Connection::statement(const std::string& sql, const std::vector<Param>& params, bool read) {
    open();
    for (int attempt = 1;; ++attempt) {
        bool reused = false;
        std::unique_ptr<Attachment> a = impl_->borrow(params_, reused);
        struct GiveBack {
            Impl& impl;
            std::unique_ptr<Attachment>& a;
            ~GiveBack() { impl.giveBack(std::move(a)); }
        } back{*impl_, a};
        StatementResult r;
        try {
            metrics::Timed timed(statementTimes());
            r = a->run(sql, params, read);
        } catch (const DbError& e) {
            // An attachment left idle a moment may have lost its server meanwhile (one idle
            // longer is asked first): a read that meets that goes again, on another or a new one.
            // Not one the server let wait: the waiter has waited long enough.
            if (read && reused && !a->attached() && !e.isTimeout() && attempt == 1) continue;
            throw;
        }
        if (!read && afterWrite) afterWrite();
        return r;
    }
}

void Connection::countRetry() {
    if (impl_->pool) impl_->pool->retries_.fetch_add(1, std::memory_order_relaxed);
}

Turns::Held Connection::takeTurns(const std::vector<std::int64_t>& keys) {
    if (!impl_->pool || keys.empty()) return {};
    open();
    return impl_->pool->turns_.take(impl_->key, keys);
}

void Connection::unitCalled(const UnitCall& call) const {
    if (impl_->pool) impl_->pool->unitCalled(call);
}

metrics::Histogram* Connection::statementTimes() const {
    return impl_->pool ? &impl_->pool->statements() : nullptr;
}

std::unique_ptr<Attachment> Connection::borrow(bool& reused) {
    open();
    return impl_->borrow(params_, reused);
}

void Connection::giveBack(std::unique_ptr<Attachment> attachment) {
    if (attachment) impl_->giveBack(std::move(attachment));
}

void shutdownClient() {
    try {
        Status st;
        Ref<IProvider> prov(master()->getDispatcher());
        // The timeout is in milliseconds, so five seconds; a failure is ignored because the
        // process is ending anyway.
        prov->shutdown(&st, 5000, fb_shutrsn_app_stopped);
    } catch (const FbException&) {
    }
}

}  // namespace quorvel::db
