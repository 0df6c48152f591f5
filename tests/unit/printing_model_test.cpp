// Printer models from their stored texts, formatting tags per command set, code page 850.
#include <gtest/gtest.h>

#include "printing/modelo.h"
#include "printing/pos_printer.h"
#include "printing_fixture.h"
#include "virtual_printer.h"

using namespace quorvel::printing;
using namespace std::string_literals;
using test::hexBytes;

// An unknown text is no error: it falls back to ppTexto, which prints without commands, so a
// misspelt model loses its formatting but still prints.
TEST(PrintingModel, StoredTextsSelectModelsExactly) {
    struct Case {
        const char* texto;
        Modelo modelo;
    } cases[] = {
        {"ppEscPosEpson", Modelo::ppEscPosEpson},
        {"ppEscBematech", Modelo::ppEscBematech},
        {"ppEscDaruma", Modelo::ppEscDaruma},
        {"ppEscVox", Modelo::ppEscVox},
        {"ppEscDiebold", Modelo::ppEscDiebold},
        {"ppEscEpsonP2", Modelo::ppEscEpsonP2},
        {"ppCustomPos", Modelo::ppCustomPos},
        {"ppEscPosStar", Modelo::ppEscPosStar},
        {"ppEscGPrinter", Modelo::ppEscGPrinter},
        // The back office spells ZJiang with a lower-case l; the model's own name is unknown to it.
        {"ppEscZliang", Modelo::ppEscZJiang},
        {"ppEscZJiang", Modelo::ppTexto},
        // Letter case counts; blanks around do not.
        {"ppescposepson", Modelo::ppTexto},
        {"PPESCDARUMA", Modelo::ppTexto},
        {"  ppEscBematech \t", Modelo::ppEscBematech},
        {"", Modelo::ppTexto},
        {"ppTexto", Modelo::ppTexto},
    };
    for (const auto& c : cases) EXPECT_EQ(modeloDoTexto(c.texto), c.modelo) << '"' << c.texto << '"';
    EXPECT_EQ(nomeDoModelo(modeloDoTexto("ppEscZliang")), "ppEscZJiang");
}

namespace {
// The head of a production ticket, as the ticket routine writes it.
const std::string kCabecalho =
    "</zera>\r\n"
    "<in><n><a>\r\n"
    "MESA: 12     3 - JOÃO\r\n"
    "</a></in></n></linha_simples>\r\n"
    "PEDIDO: 7\r\n";

// A fresh printer for each call keeps styles and settings of one case out of the next. renderizar
// returns the bytes as a string, so nothing is sent to a port; the fixed arguments ask for no
// extra line feed and one copy.
std::string render(Modelo m, const std::string& texto, bool tags = true, bool pagina = true) {
    PosPrinter p(test::portsFor());
    p.setModelo(m);
    return p.renderizar(texto, false, tags, pagina, 1);
}
}  // namespace

TEST(PrintingTags, EpsonBytes) {
    // The opening bytes are sent before any text, and </zera> then adds its own longer sequence.
    // Both end in the same five bytes, so the reset also restores what the opening had set.
    const std::string init = hexBytes("1B 40 1B 74 02 1B 32");
    const std::string zera = hexBytes("1B 21 00 1D 21 00 1D 42 00 1B 61 00 1B 74 02 1B 32");
    std::string expected = init + zera + "\r\n" +                             //
                           hexBytes("1D 42 01 1B 45 01 1D 21 01") + "\r\n" +  // <in><n><a>
                           "MESA: 12     3 - JO\xC7O\r\n" +                   //
                           hexBytes("1D 21 00 1D 42 00 1B 45 00") + std::string(48, '-') + "\r\n" +
                           "PEDIDO: 7\r\n";
    EXPECT_EQ(render(Modelo::ppEscPosEpson, kCabecalho), expected);
    // Epson's close relatives take the same commands.
    for (Modelo m : {Modelo::ppEscPosStar, Modelo::ppEscVox, Modelo::ppEscDiebold, Modelo::ppEscEpsonP2,
                     Modelo::ppEscZJiang, Modelo::ppEscGPrinter, Modelo::ppCustomPos})
        EXPECT_EQ(render(m, kCabecalho), expected) << nomeDoModelo(m);
}

TEST(PrintingTags, EachCommandSetPrintsTheTableLineEmphasised) {
    struct Case {
        Modelo modelo;
        bool inverted;  // Bematech and Daruma have no reverse print here
        bool doubleHeight;
        bool doubleWidth;  // Daruma's large type is expanded print
    } cases[] = {
        {Modelo::ppEscPosEpson, true, true, false},
        {Modelo::ppEscBematech, false, true, false},
        {Modelo::ppEscDaruma, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nomeDoModelo(c.modelo)));
        // The bytes are read back by the virtual printer, so the case checks the effect on paper
        // and not the particular commands of each model.
        auto out = decodePrint(render(c.modelo, kCabecalho));
        ASSERT_EQ(out.texts(), (std::vector<std::string>{"", "", "MESA: 12     3 - JOÃO",
                                                         std::string(48, '-'), "PEDIDO: 7"}));
        const auto& mesa = out.lines[2];
        EXPECT_TRUE(mesa.bold);
        EXPECT_EQ(mesa.inverted, c.inverted);
        EXPECT_EQ(mesa.doubleHeight, c.doubleHeight);
        EXPECT_EQ(mesa.doubleWidth, c.doubleWidth);
        // Everything is off again after the table line.
        for (std::size_t i : {3u, 4u}) {
            EXPECT_FALSE(out.lines[i].bold || out.lines[i].inverted || out.lines[i].doubleHeight ||
                         out.lines[i].doubleWidth)
                << out.lines[i].text;
        }
        EXPECT_TRUE(out.lines[3].rule);
    }
}

TEST(PrintingTags, BematechSetsBoldAndHeightTogether) {
    // One command carries both styles, so each tag resends the combined state: 08 for <n>, 08 + 10
    // = 18 in hex once <a> joins it, and 08 again after </a>, so that the text stays bold until
    // </n> brings it to 00.
    EXPECT_EQ(render(Modelo::ppEscBematech, "<n><a>X</a></n>"),
              hexBytes("1B 21 00 1B 21 08 1B 21 18") + "X" + hexBytes("1B 21 08 1B 21 00"));
    // The bytes 14 13 12 open the print and come again for </zera>; the additional 14 before them
    // is the one that closes <a>. Here each style has its own byte, so closing one does not resend
    // the other.
    EXPECT_EQ(render(Modelo::ppEscDaruma, "<n>X</n><a>Y</a></zera>"),
              hexBytes("14 13 12 11") + "X" + hexBytes("13 0E") + "Y" + hexBytes("14 14 13 12"));
}

TEST(PrintingTags, PlainTextDropsTagsAndDrawsDashes) {
    std::string out = render(Modelo::ppTexto, kCabecalho);
    // No opening bytes are sent for this model, but the text is still converted, as the C7 for Ã
    // shows.
    EXPECT_EQ(out, "\r\n\r\nMESA: 12     3 - JO\xC7O\r\n" + std::string(48, '-') + "\r\nPEDIDO: 7\r\n");
}

// A rule adds only the line breaks that are missing. After "abc" it starts a new line, after
// "x\r\n" it does not, and a break that follows it is used even when another tag stands between
// them.
TEST(PrintingTags, RulesTakeALineOfTheirOwnAndOtherTextStays) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abc</linha_simples>def\r\n", "abc\r\n" + std::string(48, '-') + "\r\ndef\r\n"},
        {"</linha_simples></n>\r\nx", std::string(48, '-') + "\r\nx"},
        {"x\r\n</linha_simples>", "x\r\n" + std::string(48, '-') + "\r\n"},
        // Only the listed tags are commands, in any letter case; the rest is text.
        {"<b>1 < 2</b> <N>a</N> <zera>", "<b>1 < 2</b> a <zera>"},
    };
    for (const auto& c : cases) EXPECT_EQ(render(Modelo::ppTexto, c.in), c.out) << c.in;

    PosPrinter p(test::portsFor());
    p.setModelo(Modelo::ppTexto);
    // The width of a rule is the number of columns, 48 in the other cases; a wrong number here
    // makes it wrap or stop short.
    p.setColunas(40);
    EXPECT_EQ(p.renderizar("</linha_simples>"), std::string(40, '-') + "\r\n");
}

// Turning the tags off affects the text alone: the opening bytes of the model are still sent.
TEST(PrintingTags, WithoutDecodingTagsAreSentAsText) {
    EXPECT_EQ(render(Modelo::ppEscPosEpson, "<n>x</n>", false),
              hexBytes("1B 40 1B 74 02 1B 32") + "<n>x</n>");
}

TEST(PrintingCodePage, PortugueseTextBecomesCp850) {
    const std::string texto = "Ação çÇ ãÃ éÉ º ª õ ú â ê ô 2ª VIA";
    std::string bytes = render(Modelo::ppTexto, texto);
    // Each accented letter becomes one byte, so columns counted in characters keep their width on
    // paper.
    EXPECT_EQ(bytes, "A\x87\xC6o \x87\x80 \xC6\xC7 \x82\x90 \xA7 \xA6 \xE4 \xA3 \x83 \x88 \x93 2\xA6 VIA");
    // Decoding the bytes gives the starting text again, which also checks that the virtual printer
    // reads the same table.
    EXPECT_EQ(decodePrint(bytes).texts(), std::vector<std::string>{texto});
    // Without conversion the UTF-8 bytes go as they are.
    EXPECT_EQ(render(Modelo::ppTexto, texto, true, false), texto);
    // A character code page 850 lacks prints as '?'.
    EXPECT_EQ(render(Modelo::ppTexto, "€5"), "?5");
}

TEST(PrintingRender, CopiesAndLineFeed) {
    PosPrinter p(test::portsFor());
    p.setModelo(Modelo::ppEscPosEpson);
    std::string init = hexBytes("1B 40 1B 74 02 1B 32");
    // The opening bytes come once for the job and only the text is repeated for the second copy.
    EXPECT_EQ(p.renderizar("a\r\n", false, true, true, 2), init + "a\r\na\r\n");
    // Zero copies still prints one, and the second argument adds the line break that the text
    // lacks.
    EXPECT_EQ(p.renderizar("a", true, true, true, 0), init + "a\r\n");
}
