// The paper cut: flag, byte table, the file it writes, and a whole print followed by its cut.
#include <gtest/gtest.h>

#include "printing/corta_papel.h"
#include "printing/pos_printer.h"
#include "printing/printer_error.h"
#include "printing_fixture.h"
#include "virtual_printer.h"

using namespace quorvel::printing;
using test::hexBytes;
using test::readFile;

TEST(PrintingCut, FlagIsTrueTrimmedInUpperCase) {
    for (const char* on : {"TRUE", "true", " true ", "True\t"}) EXPECT_TRUE(corteLigado(on)) << on;
    for (const char* off : {"", "SIM", "FALSE", "1", "true1", "t rue"}) EXPECT_FALSE(corteLigado(off)) << off;
}

TEST(PrintingCut, WritesTheBytesOfThePrinterName) {
    test::TempDir dir;
    auto ports = test::portsFor();
    struct Case {
        const char* nome;
        const char* bytes;  // hex
    } cases[] = {
        {"EPSON", "1D 56 01 0D 0A"},
        {"epson", "1D 56 01 0D 0A"},
        {"DARUMA", "1B 6D 0D 0A"},
        {"BEMATECH", "1B 77 01 0D 0A"},
        {"mecaf", "0A 11 0D 0A"},
        {"Mecaf", "0A 11 0D 0A"},
        {"ZEBRA", ""},
        {"", ""},
        {" EPSON", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        auto file = dir / ("cut" + std::to_string(n++));
        EXPECT_TRUE(CortaPapel(c.nome, file.string(), " true ", ports));
        ASSERT_TRUE(std::filesystem::exists(file));  // a name outside the table leaves an empty file
        EXPECT_EQ(readFile(file), hexBytes(c.bytes));
    }
}

TEST(PrintingCut, FlagOffWritesNothing) {
    test::TempDir dir;
    for (const char* flag : {"SIM", "", "false"}) {
        EXPECT_FALSE(CortaPapel("DARUMA", (dir / "cut").string(), flag, test::portsFor()));
        EXPECT_FALSE(std::filesystem::exists(dir / "cut"));
    }
    // With the flag off not even a blank port is looked at.
    EXPECT_FALSE(CortaPapel("DARUMA", "", "SIM", test::portsFor()));
    EXPECT_THROW(CortaPapel("DARUMA", "", "TRUE", test::portsFor()), PrinterError);
}

// Two tickets to one file port, each followed by the cut the forms always send: the file keeps
// both, each print with its cut after it, as on paper.
TEST(PrintingCut, PrintsAndCutsFollowEachOtherOnAFilePort) {
    test::TempDir dir;
    auto file = dir / "cozinha.prn";
    auto ports = test::portsFor({{"\\\\CAIXA\\COZINHA", file.string()}});
    PosPrinter p(ports);
    for (const char* mesa : {"12", "15"}) {
        p.setPorta("\\\\CAIXA\\COZINHA");
        p.Ativar();
        p.setModelo(Modelo::ppTexto);
        p.setModelo(modeloDoTexto("ppEscPosEpson"));
        EXPECT_FALSE(p.Ativo());
        p.Imprimir(std::string("</zera>\r\n<in><n><a>\r\nMESA: ") + mesa +
                       "\r\n</a></in></n></linha_simples>\r\nFeijão\r\n",
                   false, true, true, 1);
        // The stored path in another letter case and with blanks reaches the same file.
        EXPECT_TRUE(CortaPapel("DARUMA", " \\\\caixa\\cozinha ", "TRUE", ports));
    }
    auto out = decodePrintFile(file);
    ASSERT_EQ(out.texts(),
              (std::vector<std::string>{"", "", "MESA: 12", std::string(48, '-'), "Feijão", "", "", "",
                                        "MESA: 15", std::string(48, '-'), "Feijão", ""}));
    EXPECT_TRUE(out.lines[2].bold && out.lines[2].doubleHeight && out.lines[2].inverted);
    ASSERT_EQ(out.cuts.size(), 2u);
    EXPECT_EQ(out.cuts[0].beforeLine, 5u);  // after "Feijão"; the cut's own CR LF feeds one line
    EXPECT_EQ(out.cuts[0].command, "ESC m");
    EXPECT_TRUE(out.cuts[0].partial);
    EXPECT_EQ(out.cuts[1].beforeLine, 11u);
    EXPECT_EQ(out.inits, 2);
    EXPECT_EQ(out.codePage, 2);
    EXPECT_NE(out.render().find("[2H][INV]**MESA: 12**[/INV][/2H]\n"), std::string::npos) << out.render();
    EXPECT_NE(out.render().find("--- cut (partial, ESC m) ---\n"), std::string::npos);
}

TEST(PrintingCut, VirtualPrinterReadsEveryCutCommand) {
    auto out = decodePrint("a\n" + hexBytes("1D 56 01") + "b\n" +
                           hexBytes("1D 56 00 1D 56 42 03 1B 77 01 1B 69") + "c\n" + hexBytes("0A 11 0D 0A"));
    ASSERT_EQ(out.cuts.size(), 5u);
    EXPECT_EQ(out.cuts[0].command, "GS V 1");
    EXPECT_TRUE(out.cuts[0].partial);
    EXPECT_EQ(out.cuts[1].command, "GS V 0");
    EXPECT_FALSE(out.cuts[1].partial);
    EXPECT_EQ(out.cuts[2].command, "GS V 66 3");
    EXPECT_EQ(out.cuts[3].command, "ESC w 1");
    EXPECT_EQ(out.cuts[4].command, "ESC i");
    EXPECT_EQ(out.texts(), (std::vector<std::string>{"a", "b", "c", "", ""}));
    // MECAF's LF DC1 is not told apart from Daruma's bold: it is reported as it stands.
    ASSERT_EQ(out.controls.size(), 1u);
    EXPECT_EQ(out.controls[0].what.rfind("DC1", 0), 0u);
}
