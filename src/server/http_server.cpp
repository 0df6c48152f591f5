#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/log.h"

namespace quorvel::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

// The connections open now, in all and per client address.
struct Counts {
    std::mutex mutex;
    std::size_t total = 0;
    std::map<std::string, std::size_t> perAddress;
    // The server is stopping: a new request on a connection kept alive is not served.
    std::atomic<bool> stopping{false};
};

// One connection's place in the counts, given back when the connection goes.
class Slot {
  public:
    Slot(std::shared_ptr<Counts> counts, std::string address)
        : counts_(std::move(counts)), address_(std::move(address)) {}
    // A copy would give the same place back twice.
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() {
        std::lock_guard lock(counts_->mutex);
        // Runs on whichever thread drops the last reference to the connection, hence the lock.
        --counts_->total;
        if (auto it = counts_->perAddress.find(address_);
            it != counts_->perAddress.end() && --it->second == 0)
            counts_->perAddress.erase(it);
    }

    bool serverStopping() const { return counts_->stopping; }

    // A place for a connection from `address`, or null when the limits are reached; `open`
    // gets the count of that address's connections.
    static std::unique_ptr<Slot> take(const std::shared_ptr<Counts>& counts, const std::string& address,
                                      const Limits& limits, std::size_t& open) {
        // Testing and counting happen under one lock, so two sockets arriving together cannot both
        // get the last place.
        std::lock_guard lock(counts->mutex);
        // The lookup creates an entry of 0 for a new address. If the total limit then refuses it,
        // that entry is removed again; with a limit of 2 per address, a third connection is
        // refused with `open` at 2 and its entry stays.
        auto& mine = counts->perAddress[address];
        open = mine;
        if (counts->total >= limits.maxConnections || mine >= limits.maxPerAddress) {
            if (mine == 0) counts->perAddress.erase(address);
            return nullptr;
        }
        ++mine;
        ++counts->total;
        return std::make_unique<Slot>(counts, address);
    }

  private:
    std::shared_ptr<Counts> counts_;
    std::string address_;
};

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>> {
  public:
    Connection(Stream stream, const Handler& handler, const Limits& limits, std::unique_ptr<Slot> slot)
        : stream_(std::move(stream)), handler_(handler), limits_(limits), slot_(std::move(slot)) {}

    void start() {
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            // The handshake gets the same short deadline as a head; read() sets a fresh one once
            // it has succeeded.
            beast::get_lowest_layer(stream_).expires_after(limits_.headTimeout);
            stream_.async_handshake(ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        // No further step is started, so the connection goes away
                                        // when this callback ends.
                                        if (ec) return self->trace("TLS handshake", ec);
                                        self->read();
                                    });
        } else {
            read();
        }
    }

  private:
    // The head has a short deadline of its own and the body another, so that a client sending a
    // byte now and then cannot hold a connection (and a file descriptor) for long.
    void read() {
        // A parser serves one message only, so each request on a kept connection gets a new one.
        // The limits belong to the parser and have to be set again with it.
        parser_.emplace();
        parser_->body_limit(limits_.maxBody);
        parser_->header_limit(16 * 1024);
        // This deadline also covers the wait for the next request, so an idle kept connection is
        // closed after headTimeout.
        beast::get_lowest_layer(stream_).expires_after(limits_.headTimeout);
        bhttp::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec) {
        // A request without a body is already complete here and goes straight on. Errors take the
        // same way, so a declared length over the limit gets its 413 without the body being read.
        if (ec || parser_->is_done()) return onRead(ec);
        beast::get_lowest_layer(stream_).expires_after(limits_.bodyTimeout);
        bhttp::async_read(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code e, std::size_t) { self->onRead(e); });
    }

    void onRead(beast::error_code ec) {
        if (ec == bhttp::error::end_of_stream || ec == net::error::operation_aborted ||
            ec == beast::error::timeout) {
            close();
            return;
        }
        if (ec == bhttp::error::body_limit) {
            keepAlive_ = false;
            send(Response{413, "text/plain; charset=utf-8", "request too large", {}, {}});
            return;
        }
        if (ec) {
            trace("read", ec);
            close();
            return;
        }
        auto msg = parser_->release();
        keepAlive_ = msg.keep_alive();
        Request req;
        req.method = std::string(msg.method_string());
        req.target = std::string(msg.target());
        for (const auto& f : msg) {
            std::string name(f.name_string());
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            req.headers[name] = std::string(f.value());
        }
        req.body = std::move(msg.body());
        beast::error_code peerError;
        auto peer = beast::get_lowest_layer(stream_).socket().remote_endpoint(peerError);
        if (!peerError) req.remote = peer.address().to_string();
        head_ = msg.method() == bhttp::verb::head;
        if (slot_->serverStopping()) {
            // A page must not load from a server on its way out (its next file would fail and
            // leave the phone on a half page): the browser tries again once the next one is up.
            keepAlive_ = false;
            send(Response{503, "text/plain; charset=utf-8", "stopping", {}, {{"Retry-After", "2"}}});
            return;
        }
        beast::get_lowest_layer(stream_).expires_never();
        auto self = this->shared_from_this();
        auto strand = stream_.get_executor();
        // One answer per request, whoever tries to give another: a second one would be written
        // after the first and start a second read on the connection.
        auto answered = std::make_shared<std::atomic<bool>>(false);
        std::string what = req.method + " " + req.target.substr(0, req.target.find('?'));
        handler_(std::move(req), [self, strand, answered, what = std::move(what)](Response r) {
            if (answered->exchange(true)) {
                log::error("", "a second answer to one request (" + what + ") was dropped");
                return;
            }
            net::post(strand, [self, r = std::move(r)]() mutable { self->send(std::move(r)); });
        });
    }

    // Fills in the header fields common to all answers. The body must be in place first, because
    // prepare_payload() derives the Content-Length from it.
    template <class Body>
    void finish(bhttp::response<Body>& res, const Response& r) {
        res.set(bhttp::field::server, "Quorvel");
        // Served over TLS: the browser keeps to HTTPS for this host from now on.
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>)
            res.set(bhttp::field::strict_transport_security, "max-age=15552000");
        res.set(bhttp::field::content_type, r.contentType);
        // insert() adds a field beside one of the same name, where set() would replace it, so a
        // handler can give the same header more than once.
        for (const auto& [k, v] : r.headers) res.insert(k, v);
        res.keep_alive(keepAlive_);
        res.prepare_payload();
    }

    void send(Response r) {
        // One deadline for the whole answer, large files included; it is not renewed as parts go
        // out.
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(60));
        if (!r.file.empty()) {
            bhttp::file_body::value_type file;
            beast::error_code ec;
            file.open(r.file.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                // An opened file is answered with 200 whatever `r.status` holds, and is streamed
                // from disk instead of being loaded into memory.
                auto res = std::make_shared<bhttp::response<bhttp::file_body>>(bhttp::status::ok, 11);
                res->body() = std::move(file);
                finish(*res, r);
                if (head_) {
                    auto h = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::ok, 11);
                    finish(*h, r);
                    // Has to follow finish(), which set the length of the empty body, 0. For a
                    // file of 5000 bytes a HEAD answer then says 5000 and carries no bytes.
                    h->content_length(res->payload_size().value_or(0));
                    write(h);
                } else {
                    write(res);
                }
                return;
            }
            // Whatever kept the file from opening, the client sees a 404. The new Response also
            // drops the handler's headers, and the code below sends it as text.
            r = Response{404, "text/plain; charset=utf-8", "not found", {}, {}};
        }
        auto res =
            std::make_shared<bhttp::response<bhttp::string_body>>(static_cast<bhttp::status>(r.status), 11);
        res->body() = head_ ? std::string() : std::move(r.body);
        finish(*res, r);
        write(res);
    }

    // Capturing `res` keeps the message alive until the write ends, since async_write holds only a
    // reference to it. Afterwards the connection either closes or reads the next request.
    template <class Msg>
    void write(std::shared_ptr<Msg> res) {
        bhttp::async_write(stream_, *res,
                           [self = this->shared_from_this(), res](beast::error_code ec, std::size_t) {
                               if (ec) self->trace("write", ec);
                               if (ec || !self->keepAlive_) {
                                   self->close();
                                   return;
                               }
                               self->read();
                           });
    }

    // A failure at the edge leaves a line for whoever looks into a phone that "does not load";
    // the ordinary ends of a connection do not.
    void trace(const char* what, const beast::error_code& ec) {
        // stream_truncated is a peer that dropped the TCP connection without the closing TLS
        // message, which is common enough not to be worth a line.
        if (ec == bhttp::error::end_of_stream || ec == beast::error::timeout ||
            ec == net::error::operation_aborted || ec == ssl::error::stream_truncated)
            return;
        beast::error_code ignored;
        // The peer's address can no longer be read once the socket is disconnected; "?" stands in
        // its place.
        auto peer = beast::get_lowest_layer(stream_).socket().remote_endpoint(ignored);
        log::debug("", std::string(what) + " failed with " +
                           (ignored ? std::string("?") : peer.address().to_string()) + ": " + ec.message());
    }

    void close() {
        beast::error_code ec;
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            // The closing TLS message needs the peer's cooperation, so it gets 5 seconds. The TCP
            // side is shut down afterwards whether that exchange succeeded or not.
            beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(5));
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
            });
        } else {
            stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        }
    }

    Stream stream_;
    Handler handler_;
    Limits limits_;
    // Never read after construction: holding it is what keeps this connection counted.
    std::unique_ptr<Slot> slot_;
    // Outlives the single request, because a read may already have taken in the start of the next
    // one; clearing it between requests would lose those bytes.
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    bool keepAlive_ = true;
    bool head_ = false;
};

// In order of preference, for TLS 1.2 only; the OpenSSL call that takes this list does not affect
// the TLS 1.3 suites.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// A certificate file with the server's certificate alone leaves browsers without the way to a
// root they know: the certificates of the root file (intermediates, and the root) go along.
void addChain(ssl::context& ctx, const std::string& rootFile) {
    SSL_CTX* native = ctx.native_handle();
    STACK_OF(X509)* present = nullptr;
    // The pointer still belongs to the context and must not be freed here.
    SSL_CTX_get_extra_chain_certs(native, &present);
    if (present && sk_X509_num(present) > 0) return;  // the certificate file brings its chain
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_file(rootFile.c_str(), "r"), BIO_free);
    if (!in) {
        ERR_clear_error();
        return;
    }
    while (X509* cert = PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr))
        if (SSL_CTX_add_extra_chain_cert(native, cert) != 1) X509_free(cert);
    // Left in OpenSSL's per-thread queue, that error could be taken for the failure of a later,
    // unrelated call.
    ERR_clear_error();  // the end of the file reads as an error
}

}  // namespace

// Held by shared_ptr apart from Server, so callbacks still queued when the Server is destroyed
// find their state alive.
struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
    net::io_context& ioc;
    tcp::acceptor acceptor;
    // Declared after `acceptor`, whose executor it takes on construction; its callbacks thus run
    // on the same strand and need no lock for the fields below.
    net::steady_timer retry;  // the pause after an error of accept()
    Handler handler;
    std::optional<ssl::context> tls;
    Limits limits;
    std::shared_ptr<Counts> counts = std::make_shared<Counts>();
    int port = 0;
    // On the acceptor's strand: how often accept() failed in a row, and the refusals not yet told.
    int acceptErrors = 0;
    std::size_t refused = 0;
    std::chrono::steady_clock::time_point lastTold{};

    Impl(net::io_context& io, Handler h, Limits l)
        : ioc(io),
          acceptor(net::make_strand(io)),
          retry(acceptor.get_executor()),
          handler(std::move(h)),
          limits(l) {}

    void accept() {
        // Each accepted socket gets a new strand, so connections run in parallel while the
        // callbacks of one never overlap.
        acceptor.async_accept(net::make_strand(ioc),
                              [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                                  // After stop() the loop ends here by not calling accept() again,
                                  // even if a socket was accepted just before the acceptor closed.
                                  if (ec == net::error::operation_aborted || !self->acceptor.is_open())
                                      return;
                                  if (ec) return self->pause(ec);
                                  self->acceptErrors = 0;
                                  self->admit(std::move(socket));
                                  self->accept();
                              });
    }

    // Out of file descriptors (or buffers), accept() fails again at once while the connection
    // waits in the backlog: a pause that grows up to a second instead of a loop that burns a core.
    void pause(const beast::error_code& ec) {
        ++acceptErrors;
        if (acceptErrors == 1 || acceptErrors % 60 == 0)
            log::warn("", "accepting a connection failed (" + ec.message() + "); trying again shortly");
        // The first failure waits 50 ms, the second 100 ms, and from the twentieth on it is 1000
        // ms. A success sets the count back to 0.
        retry.expires_after(std::chrono::milliseconds(std::min(1000, 50 * acceptErrors)));
        retry.async_wait([self = shared_from_this()](beast::error_code e) {
            if (e || !self->acceptor.is_open()) return;
            self->accept();
        });
    }

    void admit(tcp::socket socket) {
        beast::error_code ec;
        auto peer = socket.remote_endpoint(ec);
        // Sockets whose peer cannot be read share the entry "?" and so one per-address limit.
        const std::string address = ec ? std::string("?") : peer.address().to_string();
        std::size_t open = 0;
        auto slot = Slot::take(counts, address, limits, open);
        if (!slot) {
            socket.close(ec);
            tellRefused(address, open);
            return;
        }
        // Small answers go out at once instead of waiting to be joined with later data; a failure
        // to set this is ignored.
        socket.set_option(tcp::no_delay(true), ec);
        if (tls) {
            std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
                beast::ssl_stream<beast::tcp_stream>(std::move(socket), *tls), handler, limits,
                std::move(slot))
                ->start();
        } else {
            std::make_shared<Connection<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), handler,
                                                            limits, std::move(slot))
                ->start();
        }
    }

    // One line now and then, not one per refused connection of a flood.
    void tellRefused(const std::string& address, std::size_t open) {
        // Counted even when no line is written. After a line, 40 refusals within 10 seconds stay
        // silent and the next one after that reports 41.
        ++refused;
        auto now = std::chrono::steady_clock::now();
        if (now - lastTold < std::chrono::seconds(10)) return;
        log::warn("", "connection from " + address + " closed at once: " + std::to_string(open) +
                          " open from there (at most " + std::to_string(limits.maxPerAddress) + "), " +
                          std::to_string(refused) + " refused lately (at most " +
                          std::to_string(limits.maxConnections) + " in all)");
        refused = 0;
        lastTold = now;
    }
};

// Prepares TLS, binds and listens, and starts accepting last, when everything the callbacks use is
// set. A bad address, a port in use or an unusable certificate or key throws, and no server comes
// into being.
Server::Server(net::io_context& ioc, const std::string& address, int port, Handler handler,
               const TlsFiles* tlsFiles, Limits limits)
    : impl_(std::make_shared<Impl>(ioc, std::move(handler), limits)) {
    if (tlsFiles) {
        impl_->tls.emplace(ssl::context::tls_server);
        auto& ctx = *impl_->tls;
        ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                        ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
        // TLS 1.2 with forward secrecy and authenticated encryption only (TLS 1.3 has nothing
        // else); the server's order of preference; no renegotiation asked by a client.
        SSL_CTX* native = ctx.native_handle();
        if (SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1)
            throw std::runtime_error("the TLS library knows none of the server's cipher suites");
        SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
        // Must come before addChain, which looks at whether this file already brought a chain.
        ctx.use_certificate_chain_file(tlsFiles->cert);
        ctx.use_private_key_file(tlsFiles->key, ssl::context::pem);
        if (!tlsFiles->root.empty()) {
            // The results of these two calls are not looked at, so a root path that cannot be
            // loaded does not keep the server from starting.
            boost::system::error_code ec;
            ctx.add_verify_path(tlsFiles->root, ec);
            ctx.load_verify_file(tlsFiles->root, ec);
            addChain(ctx, tlsFiles->root);
        }
    }
    tcp::endpoint ep(net::ip::make_address(address), static_cast<unsigned short>(port));
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.set_option(net::socket_base::reuse_address(true));
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen(net::socket_base::max_listen_connections);
    // Read back from the socket, because with port 0 the system picks a free one.
    impl_->port = impl_->acceptor.local_endpoint().port();
    impl_->accept();
}

Server::~Server() {
    stop();
}

int Server::port() const {
    return impl_->port;
}

void Server::stop() {
    impl_->counts->stopping = true;
    net::post(impl_->acceptor.get_executor(), [impl = impl_] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        impl->retry.cancel();
    });
}

// A snapshot that may be outdated on return; a connection counts until its object is destroyed,
// not just until its socket is shut down.
std::size_t Server::connections() const {
    std::lock_guard lock(impl_->counts->mutex);
    return impl_->counts->total;
}

}  // namespace quorvel::http
