/*
 * Reads the bytes sent to a receipt printer back into lines of styled text, cuts and notes on
 * control commands, and can render them as readable text. A single cursor runs through the data:
 * step() takes one byte and passes ESC, GS and DLE sequences to their own methods, which must
 * consume exactly their parameters or the rest would be read as text. The current style applies to
 * each character as it arrives, and a line gathers runs until endLine() closes it. Cuts and notes
 * store the number of lines finished so far and a shared sequence number, from which render() puts
 * everything back in order.
 */
#include "printing/escpos_decoder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/charset.h"

namespace quorvel::printing {
namespace {

std::string hex(unsigned char b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

// Good for one run: run() moves the result out and leaves the cursor at the end of the data.
class Decoder {
  public:
    explicit Decoder(std::string_view b) : b_(b) {}

    Printout run() {
        while (i_ < b_.size()) step();
        // Data that ends without a line feed still yields its last line.
        if (!line_.runs.empty()) endLine();
        return std::move(out_);
    }

  private:
    bool has(std::size_t n) const { return i_ + n <= b_.size(); }
    unsigned char at(std::size_t k) const { return static_cast<unsigned char>(b_[k]); }

    // The position is the index of the next line to be finished, so a note made in the middle of a
    // line is rendered above that line.
    void control(std::string what) { out_.controls.push_back({out_.lines.size(), std::move(what), seq_++}); }
    void cut(bool partial, std::string command) {
        if (!line_.runs.empty()) endLine();
        out_.cuts.push_back({out_.lines.size(), partial, std::move(command), seq_++});
    }

    void text(unsigned char c) {
        char ch = static_cast<char>(c);
        // Both code pages use one byte per character, so bytes can be converted singly. Page 16 is
        // read as Windows-1252 and any other number as code page 850.
        std::string utf8 = out_.codePage == 16 ? charset::cp1252ToUtf8(std::string_view(&ch, 1))
                                               : charset::cp850ToUtf8(std::string_view(&ch, 1));
        // A run starts only when a character arrives in a new style, so style commands with no
        // text after them leave no empty runs. The empty test must come first, as back() needs an
        // element.
        if (line_.runs.empty() || !(line_.runs.back().style == style_)) line_.runs.push_back({"", style_});
        line_.runs.back().text += utf8;
    }

    // Closes the current line and sums up its runs. A line counts as bold, and likewise for the
    // other styles, only when all its runs with visible text are: plain blanks before a bold
    // "TOTAL" do not matter, but a plain "Mesa" before a bold "12" makes the line not bold.
    // Without `any`, a blank line would pass as having every style. The style itself carries over
    // to the next line.
    void endLine() {
        PrintedLine& l = line_;
        bool any = false;
        bool bold = true, dh = true, dw = true, inv = true, ul = true;
        for (const auto& r : l.runs) {
            l.text += r.text;
            if (r.text.find_first_not_of(' ') == std::string::npos) continue;
            any = true;
            bold &= r.style.bold;
            dh &= r.style.doubleHeight;
            dw &= r.style.doubleWidth;
            inv &= r.style.inverted;
            ul &= r.style.underline;
        }
        l.bold = any && bold;
        l.doubleHeight = any && dh;
        l.doubleWidth = any && dw;
        l.inverted = any && inv;
        l.underline = any && ul;
        // A rule is a line of at least ten dashes and nothing else, not even a blank. The
        // box-drawing dash takes three bytes in UTF-8, hence the step of 3, and counts as one.
        std::size_t dashes = 0;
        bool onlyDashes = !l.text.empty();
        for (std::size_t k = 0; k < l.text.size() && onlyDashes;) {
            if (l.text[k] == '-') {
                ++dashes;
                ++k;
            } else if (l.text.compare(k, 3, "\u2500") == 0) {
                ++dashes;
                k += 3;
            } else {
                onlyDashes = false;
            }
        }
        l.rule = onlyDashes && dashes >= 10;
        out_.lines.push_back(std::move(line_));
        // A moved-from line has no dependable content, so the next one starts from a new object.
        line_ = PrintedLine{};
    }

    void reset() {
        style_ = Style{};
        if (!line_.runs.empty()) {
            // ESC @ empties the print buffer: a line being composed is lost on paper.
            std::string lost;
            for (const auto& r : line_.runs) lost += r.text;
            control("init dropped unprinted text \"" + lost + "\"");
            line_ = PrintedLine{};
        }
    }

    // Skips n parameter bytes; false (and reports) when the data ends first.
    bool params(std::size_t n, const std::string& name) {
        if (!has(n)) {
            control(name + " cut short");
            // Jumping to the end keeps the leftover bytes of a broken command from showing up as
            // text.
            i_ = b_.size();
            return false;
        }
        i_ += n;
        return true;
    }

    void step() {
        // The cursor moves past the byte before the dispatch, so the handlers start at the byte
        // after it.
        unsigned char c = at(i_++);
        switch (c) {
            case 0x0A:
                // A line feed with nothing before it gives an empty line. Carriage returns are
                // ignored, so CR LF ends a line once.
                endLine();
                return;
            case 0x0D:
                return;
            case 0x09:
                text(' ');
                return;
            case 0x1B:
                esc();
                return;
            case 0x1D:
                gs();
                return;
            case 0x10:
                dle();
                return;
            // Daruma's native mode.
            case 0x0E:
                style_.doubleWidth = true;
                return;
            case 0x14:
                style_.doubleWidth = false;
                return;
            case 0x0F:
            case 0x12:
                return;  // condensed on / off: same characters on paper
            case 0x11:
                style_.bold = true;
                // The MECAF cut sends this same byte after a line feed. The two cannot be told
                // apart here, so the byte sets bold and leaves a note, and no cut is recorded.
                control("DC1 (bold on in Daruma mode; after LF it is also the MECAF cut)");
                return;
            case 0x13:
                style_.bold = false;
                return;
            case 0x7F:
                return;
            default:
                break;
        }
        if (c >= 0x20) {
            text(c);
            return;
        }
        control("control " + hex(c));
    }

    void esc() {
        if (!has(1)) {
            control("ESC cut short");
            return;
        }
        unsigned char cmd = at(i_++);
        // Counts backwards from the last parameter read: after two parameters, p(0) is the second
        // and p(1) the first.
        auto p = [&](std::size_t k) { return at(i_ - 1 - k); };  // valid after params()
        switch (cmd) {
            case '@':
                // Runs before the "init" note so that the note on lost text comes ahead of it.
                reset();
                ++out_.inits;
                // Forgetting the page makes the next ESC t reported again, even with the same
                // number.
                activeCodePage_.reset();
                control("init");
                return;
            case 'E':
                if (params(1, "ESC E")) style_.bold = p(0) & 1;
                // Testing the lowest bit accepts both the number 1 and the digit '1' (0x31) as on,
                // and 0 and '0' (0x30) as off.
                return;
            case 'G':
                if (params(1, "ESC G")) style_.bold = p(0) & 1;
                return;
            case '!':
                if (params(1, "ESC !")) {
                    unsigned char n = p(0);
                    // One byte sets all four styles, so those whose bit is missing are switched
                    // off: 0x18 leaves bold and double height only. Reverse printing is not
                    // touched.
                    style_.bold = n & 0x08;
                    style_.doubleHeight = n & 0x10;
                    style_.doubleWidth = n & 0x20;
                    style_.underline = n & 0x80;
                }
                return;
            case '-':
                if (params(1, "ESC -")) style_.underline = (p(0) & 0x03) != 0 && p(0) != '0';
                return;
            case 't':
                if (params(1, "ESC t")) {
                    out_.codePage = p(0);
                    // Repeating the active page adds no note. An empty optional equals no number,
                    // so the first selection is reported.
                    if (activeCodePage_ == p(0)) return;
                    activeCodePage_ = p(0);
                    control("code page " + std::to_string(p(0)) +
                            (p(0) == 2    ? " (PC850)"
                             : p(0) == 16 ? " (WPC1252)"
                                          : ""));
                }
                return;
            case 'd':
                if (params(1, "ESC d")) {
                    int n = p(0);
                    // The first line end closes the text being composed and the others add empty
                    // lines: n = 3 after some text gives that line and two empty ones. Both 0 and
                    // 1 give a single line end.
                    endLine();
                    for (int k = 1; k < n; ++k) endLine();
                }
                return;
            case 'J':
                if (params(1, "ESC J")) endLine();
                return;
            case 'm':
                cut(true, "ESC m");
                return;
            case 'i':
                cut(false, "ESC i");
                return;
            case 'w':
                // Bematech's full cut; the cut routine sends it as ESC w 1.
                if (has(1) && at(i_) <= 1) {
                    cut(false, "ESC w " + std::to_string(at(i_++)));
                    return;
                }
                cut(false, "ESC w");
                return;
            case 'p':
                if (params(3, "ESC p")) control("drawer pulse");
                return;
            case 'c':
                params(2, "ESC c");
                return;
            case '2':
                return;
            case '3':
            case 'a':
            case 'M':
            case 'R':
            case 'V':
            case 'r':
            case '{':
            case ' ':
            case 'U':
                // These settings are not recorded, but their parameter has to be skipped: the '1'
                // of an ESC a '1' would otherwise be printed as text.
                params(1, std::string("ESC ") + static_cast<char>(cmd));
                return;
            case '$':
            case '\\':
                params(2, std::string("ESC ") + static_cast<char>(cmd));
                return;
            default:
                // The number of parameters is not known here, so the bytes that follow are read as
                // ordinary data.
                control("unknown ESC " + hex(cmd));
                return;
        }
    }

    void gs() {
        if (!has(1)) {
            control("GS cut short");
            return;
        }
        unsigned char cmd = at(i_++);
        auto p = [&](std::size_t k) { return at(i_ - 1 - k); };
        switch (cmd) {
            case '!':
                if (params(1, "GS !")) {
                    // The low half of the byte holds the height and the high half the width. Any
                    // enlargement counts as double, so 0x20, three times the width, sets
                    // doubleWidth too.
                    style_.doubleHeight = (p(0) & 0x07) != 0;
                    style_.doubleWidth = (p(0) & 0x70) != 0;
                }
                return;
            case 'B':
                if (params(1, "GS B")) style_.inverted = p(0) & 1;
                return;
            case 'V': {
                if (!params(1, "GS V")) return;
                unsigned char m = p(0);
                std::string name = "GS V " + std::to_string(m);
                // Modes 65 and 66 carry one more byte, the feed before the cut. The bytes 1D 56 42
                // 03 are recorded as a partial cut named "GS V 66 3".
                if (m == 65 || m == 66) {
                    if (!params(1, name)) return;
                    name += " " + std::to_string(p(0));
                }
                cut(m == 1 || m == 49 || m == 66, name);
                return;
            }
            case 'L':
            case 'W':
            case '$':
                params(2, std::string("GS ") + static_cast<char>(cmd));
                return;
            case 'h':
            case 'w':
            case 'H':
            case 'f':
            case 'a':
            case 'b':
                params(1, std::string("GS ") + static_cast<char>(cmd));
                return;
            case 'k':
                barcode();
                return;
            case 'v':
                raster();
                return;
            case '(': {
                if (!params(3, "GS (")) return;
                // The three bytes are a function letter and a length, low byte first. After 1D 28
                // 6B 03 00 the length is 3, and that many bytes are skipped without a note.
                std::size_t len = p(1) | (static_cast<std::size_t>(p(0)) << 8);
                params(len, "GS (");
                return;
            }
            default:
                control("unknown GS " + hex(cmd));
                return;
        }
    }

    void barcode() {
        if (!params(1, "GS k")) return;
        unsigned char m = at(i_ - 1);
        // Types up to 6 end their data with a zero byte, while the others give its length in a
        // byte of its own. The data is skipped, not kept.
        if (m <= 6) {
            while (i_ < b_.size() && at(i_) != 0) ++i_;
            if (i_ < b_.size()) ++i_;
        } else {
            if (!params(1, "GS k")) return;
            params(at(i_ - 1), "GS k");
        }
        control("barcode");
    }

    void raster() {
        if (!params(6, "GS v")) return;
        // The last four of the six bytes are the width in bytes and the height in dots, each low
        // byte first. A width of 48 and a height of 100 mean 4800 bytes of image to skip.
        std::size_t x = at(i_ - 4) | (static_cast<std::size_t>(at(i_ - 3)) << 8);
        std::size_t y = at(i_ - 2) | (static_cast<std::size_t>(at(i_ - 1)) << 8);
        if (params(x * y, "GS v")) control("raster image");
    }

    void dle() {
        if (!has(1)) {
            control("DLE cut short");
            return;
        }
        unsigned char cmd = at(i_++);
        // The code after DLE is consumed here, so the 0x14 of a DLE DC4 does not reach step(),
        // where it would switch double width off.
        if (cmd == 0x04) {
            if (params(1, "DLE EOT")) control("status query " + std::to_string(at(i_ - 1)));
        } else if (cmd == 0x05) {
            params(1, "DLE ENQ");
        } else if (cmd == 0x14) {
            params(3, "DLE DC4");
        } else {
            control("unknown DLE " + hex(cmd));
        }
    }

    std::string_view b_;
    std::size_t i_ = 0;
    Style style_;
    PrintedLine line_;
    Printout out_;
    // Shared by cuts and notes, so their numbers give the order in which the two kinds came.
    std::size_t seq_ = 0;
    std::optional<int> activeCodePage_;  // reported when it changes
};

// Runs of blanks stay unmarked to keep padding readable. Marks nest with bold innermost: a bold,
// double-height "TOTAL" becomes [2H]**TOTAL**[/2H].
std::string markup(const Run& r) {
    if (r.text.find_first_not_of(' ') == std::string::npos) return r.text;
    std::string t = r.text;
    if (r.style.bold) t = "**" + t + "**";
    if (r.style.underline) t = "__" + t + "__";
    if (r.style.inverted) t = "[INV]" + t + "[/INV]";
    if (r.style.doubleWidth) t = "[2W]" + t + "[/2W]";
    if (r.style.doubleHeight) t = "[2H]" + t + "[/2H]";
    return t;
}

}  // namespace

std::vector<std::string> Printout::texts() const {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
}

std::string Printout::render() const {
    std::string out;
    std::size_t c = 0, k = 0;
    // Merges the two lists, each already in stream order, by taking the lower sequence number
    // among the entries due before this line. The indexes only move forward, so no entry is
    // written twice.
    auto eventsBefore = [&](std::size_t line) {
        while (true) {
            bool haveCut = c < cuts.size() && cuts[c].beforeLine <= line;
            bool haveCtl = k < controls.size() && controls[k].beforeLine <= line;
            if (!haveCut && !haveCtl) return;
            if (haveCut && (!haveCtl || cuts[c].seq < controls[k].seq)) {
                const Cut& x = cuts[c++];
                out += std::string("--- cut (") + (x.partial ? "partial" : "full") + ", " + x.command +
                       ") ---\n";
            } else {
                out += "[" + controls[k++].what + "]\n";
            }
        }
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        eventsBefore(n);
        for (const auto& r : lines[n].runs) out += markup(r);
        out += "\n";
    }
    // Events after the last line, such as the closing cut, hold a position equal to the line
    // count, which the loop does not reach.
    eventsBefore(lines.size());
    return out;
}

Printout decodePrint(std::string_view bytes) {
    // A new decoder for each call, so no style or code page passes from one print to the next.
    return Decoder(bytes).run();
}

Printout decodePrintFile(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are, where text mode may translate line ends on Windows.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + file.string());
    return decodePrint(bytes);
}

}  // namespace quorvel::printing
