/*
 * Builds the port errors in one place, so that each names the port through descricao() and carries
 * the kind that fits the failure. The functions return the exception and leave the throw to the
 * caller. System error numbers become short reasons that complete the sentence after the colon.
 */
#include "printing/port_errors.h"

#include <cerrno>
#include <cstring>

namespace quorvel::printing {

// Takes the number as an argument, so a caller must save errno before making another call that
// could change it.
std::string motivoDoErro(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return "permissão negada";
        case ENOENT:
            return "caminho não encontrado";
        case ENOTDIR:
            return "uma parte do caminho não é uma pasta";
        case EISDIR:
            return "o caminho é uma pasta";
        case EROFS:
            return "sistema de arquivos somente para leitura";
        case ENOSPC:
            return "disco cheio";
        case ENXIO:
        case ENODEV:
            return "nenhum dispositivo responde";
        case EBUSY:
            return "porta ocupada";
        case ECONNREFUSED:
            return "conexão recusada";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "endereço inalcançável";
        case ECONNRESET:
        case EPIPE:
            return "a conexão foi encerrada pela impressora";
        case EIO:
            return "erro de entrada e saída";
        default:
            // Copied into the returned string at once, since a later strerror call may overwrite
            // its buffer.
            return std::strerror(err);
    }
}

std::string segundos(std::chrono::milliseconds t) {
    auto ms = t.count();
    std::string s = std::to_string(ms / 1000);
    if (ms % 1000) {
        // Adding 1000 keeps the leading zeros of the fraction: 1050 ms leaves 50, then "1050",
        // "050" and, without the final zero, "05", giving "1,05 s". The remainder is not zero
        // here, so the trimming loop stops at a digit.
        std::string frac = std::to_string(1000 + ms % 1000).substr(1);
        while (frac.back() == '0') frac.pop_back();
        s += "," + frac;
    }
    return s + " s";
}

PrinterError erroAoAbrir(const PortAddress& a, const std::string& motivo) {
    return PrinterError(PrinterError::Kind::port,
                        "Não foi possível abrir a porta da impressora " + a.descricao() + ": " + motivo);
}

// A kind of its own, so that callers can tell an absent printer from a port that could not be
// opened.
PrinterError erroSemImpressora(const PortAddress& a, const std::string& motivo) {
    return PrinterError(PrinterError::Kind::noPrinter,
                        "Nenhuma impressora na porta " + a.descricao() + ": " + motivo);
}

PrinterError erroAoEnviar(const PortAddress& a, const std::string& motivo) {
    return PrinterError(PrinterError::Kind::write,
                        "Erro ao enviar para a impressora na porta " + a.descricao() + ": " + motivo);
}

// `fazendo` has to read on from the time and into "na porta", as "ao enviar para a impressora"
// does. `t` is the limit to be shown, not a measured time.
PrinterError erroTempoEsgotado(const PortAddress& a, const std::string& fazendo,
                               std::chrono::milliseconds t) {
    return PrinterError(PrinterError::Kind::timeout,
                        "Tempo esgotado (" + segundos(t) + ") " + fazendo + " na porta " + a.descricao());
}

}  // namespace quorvel::printing
