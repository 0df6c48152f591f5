#pragma once
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace quorvel::http {

struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string remote;  // the peer's address, as text
    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Response {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    std::string file;  // when set, the body is this file's content
    std::vector<std::pair<std::string, std::string>> headers;
};

// Called once per request; may be called later and from any thread.
using Respond = std::function<void(Response)>;
using Handler = std::function<void(Request, Respond)>;

struct TlsFiles {
    std::string root, cert, key;
};

// What one client may take of the server. A slow or silent client is cut off by the deadlines;
// one address cannot hold more than its share of the connections.
struct Limits {
    std::size_t maxBody = 64 * 1024;  // bytes; a larger body is refused (413)
    // From the start of a wait for a request (or the TLS handshake) to its last header line.
    std::chrono::seconds headTimeout{10};
    // From the end of the head to the end of the body.
    std::chrono::seconds bodyTimeout{30};
    std::size_t maxConnections = 1000;
    std::size_t maxPerAddress = 64;
};

// HTTP/1.1 server on Boost.Beast, plain or TLS. A connection beyond the limits is closed as soon
// as it is accepted; an error of accept() (out of file descriptors) is retried after a pause.
class Server {
  public:
    Server(boost::asio::io_context& ioc, const std::string& address, int port, Handler handler,
           const TlsFiles* tls = nullptr, Limits limits = {});
    ~Server();
    // The port actually bound (useful when 0 was asked for).
    int port() const;
    // Stops accepting; open connections finish what they are doing, and a new request on one is
    // answered 503 (the client tries again, at the next server).
    void stop();
    // Connections open now (accepted and not yet closed), for the health page and tests.
    std::size_t connections() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace quorvel::http
