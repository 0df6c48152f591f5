/*
 * Sends a printer's paper-cut command to its port as a write separate from the ticket, with the
 * printer's name choosing the bytes and the operator's flag deciding whether anything is sent.
 */
#include "printing/corta_papel.h"

#include "platform/db/marks.h"
#include "platform/format.h"
#include "platform/log.h"
#include "printing/port_connection.h"
#include "printing/printer_error.h"

namespace quorvel::printing {

using namespace std::string_literals;

bool corteLigado(std::string_view mesaac18) {
    return db::flagOnTrimmed(mesaac18);
}

std::string sequenciaDeCorte(std::string_view impressora) {
    std::string nome = upper(impressora);
    std::string bytes;
    if (nome == "EPSON")
        bytes = "\x1d\x56\x01"s;
    else if (nome == "DARUMA")
        bytes = "\x1b\x6d"s;
    else if (nome == "BEMATECH")
        bytes = "\x1b\x77\x01"s;
    else if (nome == "MECAF")
        bytes = "\x0a\x11"s;
    else
        return {};
    // Names not in the table have already returned, so they do not get even the CR LF.
    return bytes + "\r\n";
}

bool CortaPapel(const std::string& impressora, const std::string& Porta, std::string_view mesaac18,
                const PrinterPorts& ports) {
    return cortaPapelSe(corteLigado(mesaac18), impressora, Porta, ports);
}

bool cortaPapelSe(bool corta, const std::string& impressora, const std::string& Porta,
                  const PrinterPorts& ports) {
    // With the flag off the port is not even resolved.
    if (!corta) return false;
    try {
        // The cut is a write of its own: no status query goes before it.
        enviaParaPorta(ports.resolve(Porta), sequenciaDeCorte(impressora), false, ports.timeouts());
    } catch (const PrinterError& e) {
        log::warn("", std::string("paper cut failed: ") + e.what());
        // Thrown on after logging, because returning false would tell the caller that the flag was
        // off.
        throw;
    }
    return true;
}

}  // namespace quorvel::printing
