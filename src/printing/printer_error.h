#pragma once
#include <string>

#include "platform/error.h"

namespace quorvel::printing {

// A receipt printer that could not take a print. The message says which port and why, in words
// a waiter can pass on; the kind lets a caller tell a passing trouble (paper out, printer off,
// network) from a port that can never work as configured.
class PrinterError : public Error {
  public:
    enum class Kind {
        port,       // the port text cannot be used or opened (blank, unmapped, missing folder, ...)
        noPrinter,  // the port opened but nothing answers on it (connection refused, no reader)
        coverOpen,
        paperOut,
        offline,
        printerFault,  // the printer reports an error of its own
        write,         // the bytes could not all be sent
        timeout,
    };

    PrinterError(Kind kind, const std::string& message) : Error(message), kind_(kind) {}
    const char* className() const override { return "EPrinterError"; }
    Kind kind() const { return kind_; }
    // Worth trying again later without changing the configuration.
    bool transient() const { return kind_ != Kind::port; }

  private:
    Kind kind_;
};

}  // namespace quorvel::printing
