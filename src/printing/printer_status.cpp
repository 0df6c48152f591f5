/*
 * Turns up to three questions, put through a function the caller supplies, into at most one
 * problem, with the more specific causes tested before plain offline.
 */
#include "printing/printer_status.h"

namespace quorvel::printing {

std::string pedidoDeStatus(int n) {
    return std::string{'\x10', '\x04', static_cast<char>(n)};
}

bool ehByteDeStatus(unsigned char b) {
    // Mask 0x93 keeps bits 0, 1, 4 and 7: 0x16 leaves 0x12 and passes, 0xFF leaves 0x93 and fails.
    return (b & 0x93) == 0x12;
}

ResultadoDeStatus consultaStatus(const std::function<std::optional<unsigned char>(int n)>& perguntar) {
    using K = PrinterError::Kind;
    ResultadoDeStatus r;
    auto impressora = perguntar(1);
    if (!impressora || !ehByteDeStatus(*impressora)) return r;
    r.respondeu = true;
    if (!(*impressora & 0x08)) return r;  // on line

    // Off line: the cause, when the printer tells it.
    if (auto causa = perguntar(2); causa && ehByteDeStatus(*causa)) {
        if (*causa & 0x04) {
            r.problema = ProblemaDeStatus{K::coverOpen, "tampa aberta"};
            return r;
        }
        if (*causa & 0x20) {
            r.problema = ProblemaDeStatus{K::paperOut, "sem papel"};
            return r;
        }
        if (*causa & 0x40) {
            r.problema = ProblemaDeStatus{K::printerFault, "a impressora informa erro"};
            return r;
        }
    }
    // Reached also when the second answer is missing or names no cause. Both bits of 0x60 must be
    // set: 0x72 means no paper, 0x32 ends as offline.
    if (auto papel = perguntar(4); papel && ehByteDeStatus(*papel) && (*papel & 0x60) == 0x60) {
        r.problema = ProblemaDeStatus{K::paperOut, "sem papel"};
        return r;
    }
    r.problema = ProblemaDeStatus{K::offline, "desligada ou fora de linha"};
    return r;
}

}  // namespace quorvel::printing
