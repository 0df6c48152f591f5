/*
 * Turns the port text of a print into the address to open, without opening anything. The
 * constructor normalises the map's keys and resolve() normalises the text in the same way before
 * looking it up; the result is then split as a TCP address, refused as a Windows name or taken as
 * a local path. The original text travels along in the address so that messages can show both what
 * was asked for and where it led.
 */
#include "printing/port.h"

#include <algorithm>
#include <cctype>

#include "platform/format.h"
#include "printing/printer_error.h"

namespace quorvel::printing {
namespace {

std::string aspas(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Only `s` is folded to lower case, so `prefixo` must be given in lower case or it never matches.
bool comecaCom(std::string_view s, std::string_view prefixo) {
    if (s.size() < prefixo.size()) return false;
    for (std::size_t i = 0; i < prefixo.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefixo[i]) return false;
    return true;
}

// Paths that only mean something on Windows: a share (\\HOST\NAME), anything with a
// backslash, a drive letter, or a DOS device name. Opened here they would create a stray file
// in the working folder and report a print that never reached paper.
bool soWindows(std::string_view p) {
    if (p.find('\\') != std::string_view::npos) return true;
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') return true;
    std::string u = upper(p);
    // A device name may carry a colon: "lpt1:" becomes "LPT1" and is caught by the tests below.
    if (!u.empty() && u.back() == ':') u.pop_back();
    if (u == "PRN" || u == "AUX") return true;
    if (u.size() == 4 && (u.starts_with("COM") || u.starts_with("LPT")) &&
        std::isdigit(static_cast<unsigned char>(u[3])))
        return true;
    return false;
}

// `alvo` must already begin with the four characters of "tcp:", which resolve() checks. `texto` is
// kept just for messages.
PortAddress enderecoTcp(std::string_view texto, std::string_view alvo) {
    PortAddress a;
    a.texto = std::string(texto);
    a.tcp = true;
    std::string_view resto = alvo.substr(4);
    std::string_view portaTexto;
    if (!resto.empty() && resto.front() == '[') {  // [IPv6]:port
        auto fim = resto.find(']');
        if (fim == std::string_view::npos)
            throw PrinterError(PrinterError::Kind::port, "Endereço de impressora inválido: " + aspas(alvo));
        // For "[::1]:9100" the bracket closes at index 4, so the host is the 3 characters "::1"
        // and ":9100" is left for the port.
        a.host = std::string(resto.substr(1, fim - 1));
        resto.remove_prefix(fim + 1);
        if (!resto.empty()) {
            if (resto.front() != ':')
                throw PrinterError(PrinterError::Kind::port,
                                   "Endereço de impressora inválido: " + aspas(alvo));
            portaTexto = resto.substr(1);
        }
    } else {
        // The last colon separates the port, which is why an IPv6 address has to be written in
        // brackets.
        auto dois = resto.rfind(':');
        a.host = std::string(dois == std::string_view::npos ? resto : resto.substr(0, dois));
        if (dois != std::string_view::npos) portaTexto = resto.substr(dois + 1);
    }
    // Also kept when a colon is followed by nothing, as in "tcp:HOST:".
    a.port = 9100;
    if (!portaTexto.empty()) {
        bool digitos = std::all_of(portaTexto.begin(), portaTexto.end(),
                                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        // More than five digits are refused before parsing; the range test then catches the rest,
        // such as 0 or 70000.
        auto n = digitos && portaTexto.size() <= 5 ? parseInteger(portaTexto) : std::nullopt;
        if (!n || *n < 1 || *n > 65535)
            throw PrinterError(PrinterError::Kind::port,
                               "Porta TCP inválida no endereço da impressora " + aspas(alvo));
        a.port = static_cast<int>(*n);
    }
    if (a.host.empty())
        throw PrinterError(PrinterError::Kind::port, "Endereço de impressora sem servidor: " + aspas(alvo));
    return a;
}

}  // namespace

std::string PortAddress::destino() const {
    if (!tcp) return path;
    // A colon in the host means IPv6, whose brackets were removed on parsing and are put back
    // here.
    bool v6 = host.find(':') != std::string::npos;
    return "tcp:" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::string PortAddress::descricao() const {
    std::string d = destino();
    return d == texto ? aspas(texto) : aspas(texto) + " (" + d + ")";
}

PrinterPorts::PrinterPorts(const std::map<std::string, std::string>& map, PortTimeouts timeouts)
    : timeouts_(timeouts) {
    // Keys that become equal after trimming and folding share one entry, and the last one in the
    // source map's order wins.
    for (const auto& [k, v] : map) map_[upper(trim(k))] = trim(v);
}

PortTimeouts PortTimeouts::forSeconds(int seconds) {
    PortTimeouts t;
    t.io = std::chrono::seconds(std::max(1, seconds));
    // As `io` is at least 1000 ms here, the status wait comes to 1000 ms for any argument.
    t.status = std::min<std::chrono::milliseconds>(t.io, std::chrono::milliseconds(1000));
    return t;
}

PortAddress PrinterPorts::resolve(std::string_view porta) const {
    std::string texto = trim(porta);
    if (texto.empty()) throw PrinterError(PrinterError::Kind::port, "Porta da impressora não informada");
    std::string alvo = texto;
    bool mapeada = false;
    // The map is applied once: a target that is itself a key is not looked up again.
    if (auto it = map_.find(upper(texto)); it != map_.end()) {
        alvo = it->second;
        mapeada = true;
        if (alvo.empty())
            throw PrinterError(PrinterError::Kind::port, "A porta da impressora " + aspas(texto) +
                                                             " está mapeada para um destino vazio");
    }
    if (comecaCom(alvo, "tcp:")) return enderecoTcp(texto, alvo);
    // Tests the target, not the text given, so a map entry leading to another Windows path is
    // refused too, with its own message.
    if (soWindows(alvo))
        throw PrinterError(
            PrinterError::Kind::port,
            "A porta da impressora " + aspas(texto) +
                (mapeada ? " está mapeada para um caminho do Windows"
                         : " não está mapeada nesta instalação (configuração [printers] map)"));
    PortAddress a;
    a.texto = texto;
    a.path = alvo;
    return a;
}

}  // namespace quorvel::printing
