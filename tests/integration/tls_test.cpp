// HTTPS: the server with a certificate answers the page and the session API over TLS, and a
// browser that speaks plain HTTP to it costs nothing but its own connection.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/application.h"
#include "fresh_db.h"
#include "server/tserver.h"
#include "test_browser.h"

using namespace quorvel;
namespace net = boost::asio;
namespace ssl = net::ssl;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace fs = std::filesystem;

namespace {

// A self-signed certificate for localhost, written as cert.pem and key.pem into `dir`.
void makeCertificate(const fs::path& dir) {
    // The smart pointers free the key and the certificate on the early returns of the ASSERTs too.
    // Those returns leave only this helper, not the test that called it.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    ASSERT_TRUE(key);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // The field counts from zero, so 2 means an X.509 version 3 certificate.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from a minute ago, so a small clock difference doesn't make it "not yet valid", until
    // one hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"),
                               -1, -1, 0);
    // Issuer and subject being the same name, together with signing by its own key below, makes
    // the certificate self-signed.
    X509_set_issuer_name(cert.get(), name);
    // Signing comes last because the signature covers all the fields set above. It returns the
    // signature's length, or 0 on failure.
    ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);
    std::unique_ptr<FILE, decltype(&std::fclose)> c(std::fopen((dir / "cert.pem").c_str(), "w"), std::fclose);
    std::unique_ptr<FILE, decltype(&std::fclose)> k(std::fopen((dir / "key.pem").c_str(), "w"), std::fclose);
    ASSERT_TRUE(c && k);
    PEM_write_X509(c.get(), cert.get());
    // No cipher and no passphrase: the key is written unencrypted, so it can be loaded without a
    // prompt. Both files are flushed and closed when `c` and `k` go out of scope.
    PEM_write_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
}

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// A certificate for `cn` with a new key, signed by `issuer` (itself when null).
std::pair<CertPtr, KeyPtr> issue(const char* cn, bool ca, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    CertPtr cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // With no issuer the certificate's own subject is used, which is why the subject must be set
    // first.
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer ? issuer : cert.get()));
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // Gives the extension code the issuer and subject certificates to work from; no configuration
    // database is attached.
    X509V3_set_ctx(&v3, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    // A verifying client accepts a certificate as a signer of others only if it is marked CA:TRUE,
    // so the root and the intermediate need it; the leaf gets CA:FALSE.
    X509_EXTENSION* bc =
        X509V3_EXT_conf_nid(nullptr, &v3, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    // `X509_add_ext` stores a copy, so `bc` is still ours to free.
    X509_add_ext(cert.get(), bc, -1);
    X509_EXTENSION_free(bc);
    // Must follow the extension, which the signature covers as well.
    X509_sign(cert.get(), issuerKey ? issuerKey : key.get(), EVP_sha256());
    return {std::move(cert), std::move(key)};
}

// Writes the certificates one after another in the order given, and closes the file before
// returning, so a server started next reads it complete.
void writeCerts(const fs::path& file, std::initializer_list<X509*> certs) {
    std::unique_ptr<FILE, decltype(&std::fclose)> f(std::fopen(file.c_str(), "w"), std::fclose);
    for (X509* c : certs) PEM_write_X509(f.get(), c);
}

// One HTTPS request; answers the status and the body.
std::pair<int, std::string> fetch(int port, bhttp::verb verb, const std::string& target,
                                  const std::string& body = {}, const std::string& trusted = {}) {
    net::io_context ioc;
    ssl::context ctx(ssl::context::tls_client);
    if (trusted.empty()) {
        ctx.set_verify_mode(ssl::verify_none);  // self-signed
    } else {
        // With `verify_peer`, the handshake below throws unless the server's certificate chains up
        // to one in this file.
        ctx.load_verify_file(trusted);
        ctx.set_verify_mode(ssl::verify_peer);
    }
    beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
    beast::get_lowest_layer(stream).connect(
        {net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    // The throwing overloads are used up to the answer, so a refused connection or a bad
    // certificate fails the calling test by exception.
    stream.handshake(ssl::stream_base::client);
    bhttp::request<bhttp::string_body> req{verb, target, 11};
    req.set(bhttp::field::host, "localhost");
    req.set(bhttp::field::content_type, "application/json");
    req.body() = body;
    // Sets the length header from the body, so it must come after the body is assigned.
    req.prepare_payload();
    bhttp::write(stream, req);
    beast::flat_buffer buffer;
    bhttp::response<bhttp::string_body> res;
    bhttp::read(stream, buffer, res);
    beast::error_code ec;
    // The answer is already read in full, so an error while closing, such as a peer that just
    // drops the connection, is ignored.
    stream.shutdown(ec);
    return {static_cast<int>(res.result_int()), res.body()};
}

// A started server speaking TLS with cert.pem and key.pem of `dir` (and `root` as the chain).
std::unique_ptr<Tserver> startTls(const fs::path& dir, const std::string& root) {
    Settings s;
    s.listen = "127.0.0.1";
    // Port 0 lets the system pick a free one; the tests ask `server->port()` for it after the
    // start.
    s.port = 0;
    s.webRoot = test::FreshDatabase::sourceDir() + "/web";
    s.logLevel = log::Level::error;
    s.tls = true;
    s.tlsCert = (dir / "cert.pem").string();
    s.tlsKey = (dir / "key.pem").string();
    // Kept inside `dir`, so it goes away when the test removes the directory.
    s.printerQueueFile = (dir / "fila-impressao.txt").string();
    s.tlsRoot = root;
    auto server = std::make_unique<Tserver>(s, makeApplication(s, s.webRoot));
    server->start();
    return server;
}

TEST(Tls, ThePageAndTheSessionApiGoOverHttps) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("quorvel-tls-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    makeCertificate(dir);
    auto server = startTls(dir, "");
    EXPECT_EQ(server->url().rfind("https://", 0), 0u);

    auto [status, page] = fetch(server->port(), bhttp::verb::get, "/");
    EXPECT_EQ(status, 200);
    EXPECT_NE(page.find("<title>Quorvel</title>"), std::string::npos);

    // Plain HTTP to the TLS port gets no page, and the server goes on.
    test::TestBrowser plain(server->port());
    EXPECT_ANY_THROW(plain.get("/"));

    // Made after the failed plain request on purpose: a 200 here shows that the server still
    // serves others.
    auto [created, session] =
        fetch(server->port(), bhttp::verb::post, "/api/session", R"({"width":360,"height":740})");
    EXPECT_EQ(created, 200);
    EXPECT_NE(session.find("\"sid\""), std::string::npos);
    // The server is destroyed before the directory that holds its files is removed.
    server.reset();
    fs::remove_all(dir);
}

TEST(Tls, TheChainOfTheRootFileGoesWithALoneCertificate) {
    // root -> intermediate -> server; the browser knows the root only, cert.pem holds the
    // server's certificate alone, root.pem the intermediate and the root.
    fs::path dir = fs::temp_directory_path() / ("quorvel-tls-chain-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto [root, rootKey] = issue("Quorvel Test Root", true, nullptr, nullptr, 1);
    auto [inter, interKey] = issue("Quorvel Test Intermediate", true, root.get(), rootKey.get(), 2);
    auto [leaf, leafKey] = issue("localhost", false, inter.get(), interKey.get(), 3);
    writeCerts(dir / "cert.pem", {leaf.get()});
    // Each certificate is followed by its issuer, the order in which a TLS chain is sent.
    writeCerts(dir / "root.pem", {inter.get(), root.get()});
    writeCerts(dir / "trusted.pem", {root.get()});
    {
        // The inner block closes the key file, and so flushes it, before the server starts and
        // reads it.
        std::unique_ptr<FILE, decltype(&std::fclose)> k(std::fopen((dir / "key.pem").c_str(), "w"),
                                                        std::fclose);
        PEM_write_PrivateKey(k.get(), leafKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    }
    auto server = startTls(dir, (dir / "root.pem").string());
    // The client trusts the root alone and can't find the intermediate by itself. Unless the
    // server sends it along with the leaf, verification fails and `fetch` throws, so reaching the
    // status check already proves the chain.
    auto [status, page] = fetch(server->port(), bhttp::verb::get, "/", {}, (dir / "trusted.pem").string());
    EXPECT_EQ(status, 200);
    server.reset();
    fs::remove_all(dir);
}

// Under TLS 1.2 only suites with forward secrecy and authenticated encryption are taken, and
// every answer tells the browser to keep to HTTPS.
TEST(Tls, ModernSuitesOnlyAndTheBrowserKeepsToHttps) {
    fs::path dir = fs::temp_directory_path() / ("quorvel-tls-suites-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The P-256 key is what makes the ECDHE-ECDSA suites below usable with this certificate.
    makeCertificate(dir);
    auto server = startTls(dir, "");

    struct Case {
        const char* suite;
        bool taken;
    };
    for (auto [suite, taken] :
         {Case{"ECDHE-ECDSA-AES128-GCM-SHA256", true}, Case{"ECDHE-ECDSA-CHACHA20-POLY1305", true},
          Case{"ECDHE-ECDSA-AES128-SHA", false},     // CBC with SHA-1
          Case{"ECDHE-ECDSA-AES128-SHA256", false},  // CBC
          Case{"AES128-GCM-SHA256", false}}) {       // no forward secrecy
        // Names the suite in any failure of this round of the loop.
        SCOPED_TRACE(suite);
        net::io_context ioc;
        ssl::context ctx(ssl::context::tls_client);
        ctx.set_verify_mode(ssl::verify_none);
        // The cipher list set next governs TLS 1.2 and older only. Without this cap both sides
        // could agree on TLS 1.3, and the suites to be refused would seem to be taken.
        SSL_CTX_set_max_proto_version(ctx.native_handle(), TLS1_2_VERSION);
        // Makes sure that the client's own library knows the suite; otherwise a failed handshake
        // would say nothing about the server.
        ASSERT_EQ(SSL_CTX_set_cipher_list(ctx.native_handle(), suite), 1);
        beast::ssl_stream<beast::tcp_stream> stream(ioc, ctx);
        beast::get_lowest_layer(stream).connect(
            {net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
        beast::error_code ec;
        // The overload with an error code, since for three of the five cases a failed handshake is
        // the expected result.
        stream.handshake(ssl::stream_base::client, ec);
        EXPECT_EQ(!ec, taken) << ec.message();
        // After a refusal there is no session to send a request over.
        if (ec) continue;
        bhttp::request<bhttp::empty_body> req{bhttp::verb::get, "/", 11};
        req.set(bhttp::field::host, "localhost");
        bhttp::write(stream, req);
        beast::flat_buffer buffer;
        bhttp::response<bhttp::string_body> res;
        bhttp::read(stream, buffer, res);
        EXPECT_EQ(res.result_int(), 200u);
        // The value is in seconds: 180 days of 86400 seconds each.
        EXPECT_EQ(res[bhttp::field::strict_transport_security], "max-age=15552000");
        stream.shutdown(ec);
    }
    server.reset();
    fs::remove_all(dir);
}

// A client asking to renegotiate (the old way to make a server redo its expensive half of a
// handshake again and again) is refused, and the connection is of no more use to it.
TEST(Tls, AClientCannotRenegotiate) {
    fs::path dir = fs::temp_directory_path() / ("quorvel-tls-reneg-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    makeCertificate(dir);
    auto server = startTls(dir, "");

    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server->port())});
    const timeval wait{5, 0};  // a server that ignored the request must not hang the test
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_max_proto_version(ctx.get(), TLS1_2_VERSION);  // TLS 1.3 has no renegotiation at all
    std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(tls.get(), socket.native_handle());
    ASSERT_EQ(SSL_connect(tls.get()), 1);
    ASSERT_EQ(SSL_renegotiate(tls.get()), 1);
    EXPECT_LE(SSL_do_handshake(tls.get()), 0);
    EXPECT_EQ(SSL_renegotiate_pending(tls.get()), 1);  // never completed
    tls.reset();
    server.reset();
    fs::remove_all(dir);
}

}  // namespace
