#pragma once
#include <functional>
#include <optional>
#include <string>

#include "printing/printer_error.h"

namespace quorvel::printing {

// Real-time status query (DLE EOT n) of ESC/POS printers.
std::string pedidoDeStatus(int n);

// An answer to DLE EOT carries fixed bits (bit 1 and bit 4 set, bits 0 and 7 clear); anything
// else came from a device that does not speak this protocol.
bool ehByteDeStatus(unsigned char b);

struct ProblemaDeStatus {
    PrinterError::Kind kind;
    std::string texto;  // "tampa aberta", "sem papel", ...
};

// Asks printer status (n=1) and, when the printer is off line, why (n=2, then n=4 for the
// paper). `perguntar(n)` sends DLE EOT n and returns the answer byte, or nothing when none came
// in time. Nothing returned: the printer is ready, or it does not answer status queries.
struct ResultadoDeStatus {
    bool respondeu = false;
    std::optional<ProblemaDeStatus> problema;
};
ResultadoDeStatus consultaStatus(const std::function<std::optional<unsigned char>(int n)>& perguntar);

}  // namespace quorvel::printing
