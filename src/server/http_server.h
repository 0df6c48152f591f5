#pragma once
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

// HTTP/1.1 server on Boost.Beast, plain or TLS. Request bodies above `maxBody` bytes are refused.
class Server {
  public:
    Server(boost::asio::io_context& ioc, const std::string& address, int port, Handler handler,
           const TlsFiles* tls = nullptr, std::size_t maxBody = 64 * 1024);
    ~Server();
    // The port actually bound (useful when 0 was asked for).
    int port() const;
    // Stops accepting; open connections finish what they are doing.
    void stop();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace quorvel::http
