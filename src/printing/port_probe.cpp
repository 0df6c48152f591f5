/*
 * Tells whether a port could be opened, with a reason in words when it could not. A network port
 * is judged by a real connection within t.io; a path is judged by its status and write permission,
 * without being opened.
 */
#include "printing/port_probe.h"

#include <unistd.h>

#include <filesystem>

#include "printing/printer_error.h"
#include "printing/tcp_connect.h"

namespace quorvel::printing {
namespace fs = std::filesystem;

std::string portaNaoAbre(const PortAddress& a, const PortTimeouts& t) {
    if (a.tcp) {
        try {
            conectaTcp(a, Clock::now() + t.io, t.io);
            return {};
        } catch (const PrinterError& e) {
            return e.what();
        }
    }
    std::error_code ec;
    fs::path p(a.path);
    auto st = fs::status(p, ec);
    if (fs::exists(st)) {
        if (fs::is_directory(st)) return a.path + " is a folder, not a printer or a file";
        if (::access(p.c_str(), W_OK) != 0)
            return "this program's user may not write to " + a.path +
                   " (for a device: add the user to its group, "
                   "e.g. lp or dialout)";
        return {};
    }
    // Answered before the folder check, which would pass for a user who may write to /dev.
    if (a.path.starts_with("/dev/"))
        return a.path + " does not exist: is the printer plugged in and switched on?";
    // A bare name such as out.prn has no parent path, so the current folder is checked.
    fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    if (!fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
    if (::access(folder.c_str(), W_OK) != 0)
        return "this program's user may not create " + a.path + " in " + folder.string();
    return {};
}

}  // namespace quorvel::printing
