// quorvel-escpos: shows what a receipt printer would print from the bytes it was sent.
// Point a printer's port at a file in the [printers] map, print a ticket, then read the file.
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "printing/escpos_decoder.h"

namespace {
void usage(std::ostream& out) {
    out << "usage: quorvel-escpos FILE\n"
           "  Decodes the ESC/POS bytes in FILE (\"-\" reads standard input) and prints the text\n"
           "  as it would come out on paper, one printed line per line:\n"
           "    **bold**  __underline__  [2H]double height[/2H]  [2W]double width[/2W]\n"
           "    [INV]inverted[/INV]  --- cut (...) ---  [printer controls]\n"
           "  A file port collects every print sent to it; delete the file to start over.\n";
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(std::cout);
        return 0;
    }
    if (argc != 2) {
        usage(std::cerr);
        return 2;
    }
    try {
        quorvel::printing::Printout p;
        if (std::strcmp(argv[1], "-") == 0) {
            std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
            p = quorvel::printing::decodePrint(bytes);
        } else {
            p = quorvel::printing::decodePrintFile(argv[1]);
        }
        std::cout << p.render();
    } catch (const std::exception& e) {
        std::cerr << "quorvel-escpos: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
