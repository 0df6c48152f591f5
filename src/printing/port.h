#pragma once
#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace quorvel::printing {

// Where a printer port text leads once the installation's map has been applied.
struct PortAddress {
    std::string texto;  // the port text as given, trimmed (what the back office stored)
    bool tcp = false;
    std::string path;  // file or device, when not tcp
    std::string host;  // tcp
    int port = 0;      // tcp

    // The local side: "tcp:10.0.0.7:9100" or the path.
    std::string destino() const;
    // For messages: "COZINHA" (tcp:10.0.0.7:9100), or just the path when it was given as such.
    std::string descricao() const;
};

struct PortTimeouts {
    std::chrono::milliseconds io{5000};      // connecting, sending and the printer taking the bytes
    std::chrono::milliseconds status{1000};  // waiting for the answer to a status query

    // An I/O time-out of `seconds` (at least one); the status wait is never longer.
    static PortTimeouts forSeconds(int seconds);
};

// The printer ports of the installation: the map from the paths the back office stores
// (COM1, LPT1, \\CAIXA\COZINHA) to local ones, and the time-outs of every port.
class PrinterPorts {
  public:
    PrinterPorts() = default;
    // Map keys are compared upper-case after trimming, whatever their case here.
    PrinterPorts(const std::map<std::string, std::string>& map, PortTimeouts timeouts);

    // The address of a port text: the map first, then tcp:HOST[:PORT] (port 9100 when left
    // out) or a path. Throws PrinterError for a blank text, a Windows path or device name that
    // is not mapped, and a malformed tcp address.
    PortAddress resolve(std::string_view porta) const;

    const PortTimeouts& timeouts() const { return timeouts_; }

  private:
    std::map<std::string, std::string> map_;
    PortTimeouts timeouts_;
};

}  // namespace quorvel::printing
