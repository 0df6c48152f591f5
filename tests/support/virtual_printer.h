#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel::printing {

// The virtual printer: decodes the bytes sent to an ESC/POS receipt printer back into what
// would come out on paper, so that tests (and owners testing an installation) can read it.
// Understands Epson's ESC/POS commands, the paper cuts of Bematech and Daruma (ESC w, ESC m)
// and Daruma's native style controls; text is read in code page 850 (WPC1252 after ESC t 16).

struct Style {
    bool bold = false;
    bool doubleHeight = false;
    bool doubleWidth = false;
    bool inverted = false;
    bool underline = false;
    bool operator==(const Style&) const = default;
};

struct Run {
    std::string text;  // UTF-8
    Style style;
};

struct PrintedLine {
    std::string text;  // UTF-8, the whole line without styles
    std::vector<Run> runs;
    // A style is set for the line when every printable (non-blank) character has it.
    bool bold = false;
    bool doubleHeight = false;
    bool doubleWidth = false;
    bool inverted = false;
    bool underline = false;
    bool rule = false;  // at least ten dashes ('-' or '─') and nothing else
};

struct Cut {
    std::size_t beforeLine = 0;  // number of lines printed before the cut
    bool partial = false;
    std::string command;  // "GS V 1", "ESC m", "ESC w", ...
    std::size_t seq = 0;  // order among cuts and controls
};

// Controls worth seeing that are not text or style: initialise, code page, status queries,
// drawer pulses, and bytes whose meaning is unknown or ambiguous (DC1 is Daruma's bold, and
// also the second byte of the MECAF cut LF DC1, so it is reported as it stands).
struct Control {
    std::size_t beforeLine = 0;
    std::string what;
    std::size_t seq = 0;
};

struct Printout {
    std::vector<PrintedLine> lines;
    std::vector<Cut> cuts;
    std::vector<Control> controls;
    int inits = 0;
    std::optional<int> codePage;  // the last ESC t n

    std::vector<std::string> texts() const;
    // Readable form, one printed line per line: **bold**, __underline__, [2H]..[/2H] double
    // height, [2W]..[/2W] double width, [INV]..[/INV] inverted, "--- cut (...) ---" for cuts and
    // [brackets] for controls.
    std::string render() const;
};

Printout decodePrint(std::string_view bytes);
// Throws std::runtime_error when the file cannot be read.
Printout decodePrintFile(const std::filesystem::path& file);

// A network receipt printer on 127.0.0.1 (an ephemeral port) for tests. Like a real port-9100
// printer it serves one connection at a time, keeps the bytes of each, and answers the status
// query DLE EOT n with the byte set for n (no answer when none is set).
class NetworkPrinter {
  public:
    struct Options {
        std::map<int, unsigned char> status;  // answer to DLE EOT n
        bool reads = true;  // false: accepts connections and never reads them, with a tiny buffer
        // Above 0: reads that many bytes of each connection, keeps them as that connection's
        // bytes at once, and then stops reading it (a printer that jams mid-ticket); tiny buffer.
        std::size_t stopsReadingAfter = 0;
        // A slow printer: waits this long after taking a connection before it reads it (the time a
        // real one spends printing the ticket before).
        std::chrono::milliseconds delay{0};
    };
    NetworkPrinter() : NetworkPrinter(Options{}) {}
    explicit NetworkPrinter(Options o);
    ~NetworkPrinter();
    NetworkPrinter(const NetworkPrinter&) = delete;
    NetworkPrinter& operator=(const NetworkPrinter&) = delete;

    int port() const { return port_; }
    std::string address() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    // Bytes of every connection closed so far, in the order they were served.
    std::vector<std::string> connections() const;
    // Waits until n connections have been served and closed; false when that takes too long.
    bool waitForConnections(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Connections from now on are read to their end again (the printer is back).
    void readAll();
    // A port on 127.0.0.1 that nothing listens on (connections are refused).
    static int unusedPort();

  private:
    void serve();
    void serveConnection(int fd);

    Options options_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex m_;
    mutable std::condition_variable cv_;
    std::vector<std::string> done_;
    std::vector<int> held_;  // connections accepted and never read
    std::thread thread_;
};

}  // namespace quorvel::printing
