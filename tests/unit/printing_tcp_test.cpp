// Network printers (raw TCP): the print and its cut arrive in order, a dead or stuck printer
// fails within the time-out instead of holding the waiter.
#include <gtest/gtest.h>

#include "printing/corta_papel.h"
#include "printing/pos_printer.h"
#include "printing/printer_error.h"
#include "printing_fixture.h"
#include "virtual_printer.h"

using namespace quorvel::printing;
using test::hexBytes;

namespace {
// DLE EOT 1, the ESC/POS real-time status query. It goes out ahead of the text, so the streams
// expected from the prints below start with it.
const std::string kStatus1 = hexBytes("10 04 01");

void imprime(PosPrinter& p, const std::string& porta, const std::string& texto) {
    p.setPorta(porta);
    p.setModelo(Modelo::ppTexto);
    p.setModelo(Modelo::ppEscPosEpson);
    p.Imprimir(texto, false, true, true, 1);
}
}  // namespace

TEST(PrintingTcp, TextThenCutReachThePrinterInOrder) {
    NetworkPrinter printer({{{1, 0x12}}, true});
    auto ports = test::portsFor({{"\\\\CAIXA\\BAR", printer.address()}});
    PosPrinter p(ports);
    const std::string texto = "</zera>\r\n<n>MESA: 4</n>\r\nCaipirinha\r\n";
    // Each print and each cut opens its own connection, so two rounds make four: 0 and 2 are
    // prints, 1 and 3 are cuts.
    for (int i = 0; i < 2; ++i) {
        imprime(p, "\\\\CAIXA\\BAR", texto);
        EXPECT_TRUE(CortaPapel("DARUMA", "\\\\CAIXA\\BAR", "TRUE", ports));
    }
    ASSERT_TRUE(printer.waitForConnections(4));
    auto c = printer.connections();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0], kStatus1 + p.renderizar(texto));
    EXPECT_EQ(c[1], hexBytes("1B 6D 0D 0A"));  // the cut: no status query before it
    EXPECT_EQ(c[2], c[0]);
    EXPECT_EQ(c[3], c[1]);
    auto out = decodePrint(c[0] + c[1]);
    EXPECT_EQ(out.texts(), (std::vector<std::string>{"", "MESA: 4", "Caipirinha", ""}));
    ASSERT_EQ(out.cuts.size(), 1u);
    EXPECT_EQ(out.cuts[0].beforeLine, 3u);
}

// Silence is not taken as a fault: the query goes out, no answer comes, and the text still follows
// on the same connection.
TEST(PrintingTcp, PrinterThatNeverAnswersStatusStillPrints) {
    NetworkPrinter printer;  // answers no status query
    PosPrinter p(test::portsFor());
    imprime(p, printer.address(), "ok\r\n");
    ASSERT_TRUE(printer.waitForConnections(1));
    EXPECT_EQ(printer.connections()[0], kStatus1 + p.renderizar("ok\r\n"));
}

TEST(PrintingTcp, PrinterOutOfPaperGetsNoText) {
    // Against the 0x12 of the working printer, 0x1A adds the offline bit (0x08). That leads to
    // query 2, whose 0x32 carries the paper-end bit (0x20).
    NetworkPrinter printer({{{1, 0x1A}, {2, 0x32}}, true});
    PosPrinter p(test::portsFor());
    try {
        imprime(p, printer.address(), "perdido\r\n");
        ADD_FAILURE() << "printed without paper";
    } catch (const PrinterError& e) {
        EXPECT_EQ(e.kind(), PrinterError::Kind::paperOut);
        EXPECT_EQ(std::string(e.what()), "Impressora na porta \"" + printer.address() + "\": sem papel");
    }
    ASSERT_TRUE(printer.waitForConnections(1));
    // Just the two queries arrived, so the print gave up before sending a byte of its text.
    EXPECT_EQ(printer.connections()[0], kStatus1 + hexBytes("10 04 02"));
}

TEST(PrintingTcp, RefusedConnectionMeansNoPrinter) {
    PosPrinter p(test::portsFor());
    std::string porta = "tcp:127.0.0.1:" + std::to_string(NetworkPrinter::unusedPort());
    try {
        imprime(p, porta, "x");
        ADD_FAILURE() << "printed to nothing";
    } catch (const PrinterError& e) {
        EXPECT_EQ(e.kind(), PrinterError::Kind::noPrinter);
        EXPECT_EQ(std::string(e.what()), "Nenhuma impressora na porta \"" + porta + "\": conexão recusada");
    }
    EXPECT_THROW(CortaPapel("DARUMA", porta, "TRUE", test::portsFor()), PrinterError);
}

// A printer that accepts the connection and never takes the bytes (jammed, or its buffer
// full): the print ends with a time-out instead of waiting for ever.
TEST(PrintingTcp, PrinterThatStopsReadingTimesOut) {
    NetworkPrinter printer({{}, false});
    PosPrinter p(test::portsFor({}, std::chrono::milliseconds(500), std::chrono::milliseconds(100)));
    // The system's socket buffers accept a small print even when the other side reads nothing, so
    // the text must be far larger than they are for the send to block.
    std::string grande(4 * 1024 * 1024, 'x');
    try {
        imprime(p, printer.address(), grande);
        ADD_FAILURE() << "a printer that reads nothing took 4 MB";
    } catch (const PrinterError& e) {
        EXPECT_EQ(e.kind(), PrinterError::Kind::timeout);
        // The 500 ms given to portsFor show up here as 0,5 s, with a decimal comma.
        EXPECT_EQ(std::string(e.what()), "Tempo esgotado (0,5 s) ao enviar para a impressora na porta \"" +
                                             printer.address() + "\"");
    }
}

TEST(PrintingTcp, UnknownHostFailsWithinTheTimeOut) {
    // The .invalid domain is reserved and belongs to no real host, so the failure comes from the
    // name lookup.
    PosPrinter p(test::portsFor({}, std::chrono::milliseconds(1500)));
    EXPECT_THROW(imprime(p, "tcp:impressora-que-nao-existe.invalid:9100", "x"), PrinterError);
}
