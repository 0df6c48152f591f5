#pragma once
#include <optional>
#include <string_view>

#include "printing/port.h"
#include "printing/printer_status.h"
#include "printing/unique_fd.h"

namespace quorvel::printing {

// One printer port held open for one print and released afterwards.
//
// A regular file is appended to, never truncated: a print and its paper cut reach the file one
// after the other, as they reach the paper, and several tickets sent to one file all stay
// there. Devices and FIFOs are opened without blocking, a device under /dev is never created,
// and every wait (connecting, sending, the printer taking the bytes, a status answer) ends at
// the port's time-out. Every failure is a PrinterError naming the port and the reason.
class PortConnection {
  public:
    static PortConnection open(const PortAddress& a, const PortTimeouts& t);

    PortConnection(PortConnection&&) noexcept = default;
    PortConnection& operator=(PortConnection&&) noexcept = default;
    ~PortConnection();

    // Whether the port can carry an answer back (network printers, serial and parallel
    // devices); files and FIFOs cannot.
    bool podeResponder() const;
    // Reads the printer's status and throws PrinterError when the cover is open, the paper is
    // out, the printer is off line or reports an error. A port that gives no answer in time is
    // taken as ready: many network printers never answer status queries. True when it answered.
    bool verificaStatus();
    void envia(std::string_view bytes);
    // Asks the status again after the bytes sent: the printer answers only once it has read
    // everything before the question, so an answer proves the ticket reached the printer itself,
    // not only the buffers on the way. False when no answer came within the I/O time-out.
    bool confirmaRecebimento();
    // Bytes of the print (status questions are not counted) the port has accepted so far: from
    // the first one on, part of the print may be on paper.
    std::size_t enviados() const { return enviados_; }
    // What the printer answered of itself when verificaStatus() refused to print.
    const std::optional<ProblemaDeStatus>& problemaDeStatus() const { return problema_; }
    // Waits until the printer has taken every byte sent, then releases the port. After a
    // network print the connection is closed cleanly, so the next connection to the same
    // printer (the paper cut) is served after this one.
    void fecha();

  private:
    enum class Tipo { arquivo, fifo, dispositivo, terminal, tcp };
    PortConnection(PortAddress a, PortTimeouts t, Tipo tipo, UniqueFd fd);
    std::optional<unsigned char> pergunta(int n, std::chrono::milliseconds espera);
    void descartaEntrada();
    // Sends `bytes`, counted in enviados() when they are the print's own.
    void escreve(std::string_view bytes, Clock::time_point deadline, bool doImpresso);
    void esperaEnvio(Clock::time_point deadline);

    PortAddress addr_;
    PortTimeouts t_;
    Tipo tipo_;
    UniqueFd fd_;
    std::size_t enviados_ = 0;
    std::optional<ProblemaDeStatus> problema_;
    int semResposta_ = 0;  // status questions sent and not yet answered
};

// Opens the port, checks the printer's status when asked, sends the bytes and releases it.
void enviaParaPorta(const PortAddress& a, std::string_view bytes, bool verificarStatus,
                    const PortTimeouts& t);

}  // namespace quorvel::printing
