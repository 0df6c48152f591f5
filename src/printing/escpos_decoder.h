#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::printing {

// Decodes the bytes sent to an ESC/POS receipt printer back into what would come out on paper,
// so that tests and owners testing an installation (quorvel-escpos) can read it.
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

}  // namespace quorvel::printing
