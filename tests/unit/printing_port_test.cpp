// Printer ports: the installation's map, paths that cannot work, FIFOs and serial devices, and
// the printer's status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "printing/corta_papel.h"
#include "printing/port_connection.h"
#include "printing/pos_printer.h"
#include "printing/printer_error.h"
#include "printing/printer_status.h"
#include "printing_fixture.h"
#include "virtual_printer.h"

using namespace quorvel::printing;
using test::readFile;

namespace {
// The error Imprimir raises for a port text, or none.
std::optional<PrinterError> erroAoImprimir(const PrinterPorts& ports, const std::string& porta) {
    // A new printer for each call keeps one case's port or model from reaching the next.
    PosPrinter p(ports);
    p.setPorta(porta);
    p.setModelo(Modelo::ppTexto);
    try {
        // Only PrinterError becomes a return value; another exception type passes through and
        // fails the test that called. The caught error is returned by copy, so it can be inspected
        // after the printer is gone.
        p.Imprimir("x\r\n");
    } catch (const PrinterError& e) {
        return e;
    }
    return std::nullopt;
}
}  // namespace

TEST(PrintingPorts, MapIsConsultedFirstInUpperCase) {
    // Names and targets carry mixed case and stray blanks on purpose: the lookups below expect
    // both ends trimmed, and the name matched whatever its case.
    auto ports = test::portsFor({{"com1", " /dev/ttyS0 "},
                                 {" \\\\Caixa\\Cozinha", "tcp:10.0.0.7:9100"},
                                 {"LPT1", "tcp:impressora"},
                                 {"BAR", "TCP:[::1]:9101"}});
    // " Com1 " has to find the entry "com1". The description keeps the text as typed, less its
    // blanks, and adds the mapped target in parentheses, while an unmapped port is described by
    // its own text alone.
    auto com = ports.resolve(" Com1 ");
    EXPECT_FALSE(com.tcp);
    EXPECT_EQ(com.path, "/dev/ttyS0");
    EXPECT_EQ(com.descricao(), "\"Com1\" (/dev/ttyS0)");
    auto coz = ports.resolve("\\\\CAIXA\\COZINHA");
    EXPECT_TRUE(coz.tcp);
    EXPECT_EQ(coz.host, "10.0.0.7");
    EXPECT_EQ(coz.port, 9100);
    EXPECT_EQ(ports.resolve("lpt1").destino(), "tcp:impressora:9100");  // raw printing port by default
    EXPECT_EQ(ports.resolve("bar").destino(), "tcp:[::1]:9101");
    // Not in the map: used as it stands.
    EXPECT_EQ(ports.resolve("/var/spool/ticket.prn").path, "/var/spool/ticket.prn");
    EXPECT_EQ(ports.resolve("tcp:192.168.0.9:9100").descricao(), "\"tcp:192.168.0.9:9100\"");
}

TEST(PrintingPorts, PortsThatCannotWorkSayWhy) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "pasta");
    std::filesystem::create_directory(dir / "somente-leitura");
    // Read and execute without write lets the folder be entered but no file be created in it,
    // which is what the permission case near the end of this test needs.
    std::filesystem::permissions(dir / "somente-leitura",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Both entries are accepted when the map is built; their targets are refused only when
    // something prints to them.
    auto ports = test::portsFor({{"VAZIA", " "}, {"WIN", "C:\\impressora.txt"}});
    // The kind separates a port text or path that cannot work (port) from a device that is absent
    // (noPrinter), which only the /dev row expects.
    struct Case {
        std::string porta;
        PrinterError::Kind kind;
        std::string message;  // the whole message, or a part of it
    } cases[] = {
        {"", PrinterError::Kind::port, "Porta da impressora não informada"},
        {"   ", PrinterError::Kind::port, "Porta da impressora não informada"},
        {(dir / "nao-existe" / "ticket.prn").string(), PrinterError::Kind::port,
         "Não foi possível abrir a porta da impressora \"" + (dir / "nao-existe" / "ticket.prn").string() +
             "\": a pasta \"" + (dir / "nao-existe").string() + "\" não existe"},
        {(dir / "pasta").string(), PrinterError::Kind::port, "\": o caminho é uma pasta"},
        {"COM1", PrinterError::Kind::port,
         "A porta da impressora \"COM1\" não está mapeada nesta instalação (configuração [printers] map)"},
        {"lpt2:", PrinterError::Kind::port, "não está mapeada"},
        {"\\\\CAIXA\\COZINHA", PrinterError::Kind::port, "\"\\\\CAIXA\\COZINHA\" não está mapeada"},
        {"vazia", PrinterError::Kind::port, "mapeada para um destino vazio"},
        {"win", PrinterError::Kind::port, "mapeada para um caminho do Windows"},
        {"tcp:impressora:99999", PrinterError::Kind::port, "Porta TCP inválida"},
        {"tcp:impressora:91x", PrinterError::Kind::port, "Porta TCP inválida"},
        {"tcp::9100", PrinterError::Kind::port, "sem servidor"},
        {"/dev/quorvel-nao-existe", PrinterError::Kind::noPrinter, "o dispositivo não existe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.porta);
        auto e = erroAoImprimir(ports, c.porta);
        // An assertion rather than an expectation, because the lines after it dereference the
        // optional.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), c.kind);
        EXPECT_STREQ(e->className(), "EPrinterError");
        EXPECT_NE(std::string(e->what()).find(c.message), std::string::npos) << e->what();
    }
    if (::geteuid() != 0) {  // root writes anywhere
        auto e = erroAoImprimir(ports, (dir / "somente-leitura" / "t.prn").string());
        ASSERT_TRUE(e.has_value());
        EXPECT_NE(std::string(e->what()).find("permissão negada"), std::string::npos) << e->what();
    }
    // Ativar fails the same way and leaves the printer inactive.
    PosPrinter p(ports);
    p.setPorta((dir / "pasta").string());
    EXPECT_THROW(p.Ativar(), PrinterError);
    EXPECT_FALSE(p.Ativo());
}

TEST(PrintingPorts, FifoWithoutReaderHasNoPrinterAndWithReaderPrints) {
    test::TempDir dir;
    auto fifo = dir / "impressora";
    // Opening a FIFO for writing in blocking mode waits until a reader appears, so this case also
    // shows that the print returns an error instead of hanging.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto e = erroAoImprimir(test::portsFor(), fifo.string());
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind(), PrinterError::Kind::noPrinter);
    EXPECT_NE(std::string(e->what()).find("nenhum programa está lendo"), std::string::npos) << e->what();

    // With O_NONBLOCK a read-only open succeeds at once although no writer exists. The descriptor
    // must be open before the print, since it is what makes the FIFO count as having a reader.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(erroAoImprimir(test::portsFor(), fifo.string()).has_value());
    char buf[64];
    auto n = ::read(reader, buf, sizeof buf);
    // A read that fails or finds nothing gives an empty string here, so the comparison fails
    // plainly instead of a negative count being cast to a huge size.
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), "x\r\n");
    ::close(reader);
    // The reader goes away while a print is under way: the write fails with a message and the
    // process does not die of SIGPIPE.
    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The connection is opened while the reader still exists and the reader is closed only
    // afterwards, so the failure falls on envia and not on the open.
    auto porta = PortConnection::open(test::portsFor().resolve(fifo.string()), test::portsFor().timeouts());
    ::close(reader);
    try {
        porta.envia("x\r\n");
        ADD_FAILURE() << "no error";
    } catch (const PrinterError& e) {
        EXPECT_EQ(e.kind(), PrinterError::Kind::write);
        EXPECT_NE(std::string(e.what()).find("a conexão foi encerrada pela impressora"), std::string::npos)
            << e.what();
    }
}

TEST(PrintingStatus, AnswersToTheStatusQuery) {
    using K = PrinterError::Kind;
    // The valid answers share the bits of 0x12, and the row names follow from what is added: 0x1A
    // adds 0x08 for off line, then 0x16 adds 0x04 for the cover, 0x32 adds 0x20 for paper end and
    // 0x52 adds 0x40 for an error. 0x00 lacks the shared bits and counts as no answer.
    struct Case {
        const char* name;
        std::map<int, int> answers;  // DLE EOT n -> byte; missing: no answer
        bool answered;
        std::optional<K> problem;
    } cases[] = {
        {"on line", {{1, 0x12}}, true, std::nullopt},
        {"no answer", {}, false, std::nullopt},
        {"not a status byte", {{1, 0x00}}, false, std::nullopt},
        {"cover open", {{1, 0x1A}, {2, 0x16}}, true, K::coverOpen},
        {"paper end stop", {{1, 0x1A}, {2, 0x32}}, true, K::paperOut},
        {"error", {{1, 0x1A}, {2, 0x52}}, true, K::printerFault},
        {"paper sensor", {{1, 0x1A}, {2, 0x12}, {4, 0x72}}, true, K::paperOut},
        {"off line, no cause", {{1, 0x1A}, {2, 0x12}, {4, 0x12}}, true, K::offline},
        {"off line, silent after", {{1, 0x1A}}, true, K::offline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback plays the printer: a question missing from the row returns nullopt, which
        // is silence. In the last row question 1 gets 0x1A and the rest get nothing, so the
        // printer still counts as having answered and the result falls back to offline.
        auto r = consultaStatus([&](int n) -> std::optional<unsigned char> {
            auto it = c.answers.find(n);
            if (it == c.answers.end()) return std::nullopt;
            return static_cast<unsigned char>(it->second);
        });
        EXPECT_EQ(r.respondeu, c.answered);
        EXPECT_EQ(r.problema.has_value(), c.problem.has_value());
        if (r.problema && c.problem) {
            EXPECT_EQ(r.problema->kind, *c.problem);
        }
    }
}

namespace {
// A serial printer on a pseudo-terminal: the test plays the printer on the master side.
class SerialPrinter {
  public:
    explicit SerialPrinter(std::map<int, unsigned char> answers) : answers_(std::move(answers)) {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            throw std::runtime_error("no pty");
        path_ = ::ptsname(master_);
        // Started last, because serve uses master_ from its first pass.
        thread_ = std::thread([this] { serve(); });
    }
    ~SerialPrinter() {
        // The order matters: serve notices the flag within about one 20 ms poll, the join waits
        // for it, and only then is the descriptor it was using closed.
        stop_ = true;
        thread_.join();
        ::close(master_);
    }
    const std::string& path() const { return path_; }
    // Bytes received, once nothing more has come for a moment.
    std::string received() {
        // Waits up to 200 rounds of 20 ms, about 4 seconds, then returns whatever has come,
        // possibly nothing.
        for (int i = 0; i < 200; ++i) {
            std::size_t before;
            {
                // The lock ends with this block, before the sleep, so that serve can append in the
                // meantime.
                std::lock_guard lock(m_);
                before = bytes_.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard lock(m_);
            // Requiring at least one byte keeps the silence before the first write from being
            // taken for the end of the data.
            if (bytes_.size() == before && before > 0) return bytes_;
        }
        std::lock_guard lock(m_);
        return bytes_;
    }

  private:
    void serve() {
        std::size_t scanned = 0;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            // The timeout bounds how long a stop request can go unnoticed.
            if (::poll(&p, 1, 20) <= 0) continue;
            if (!(p.revents & POLLIN)) {  // the port is closed: wait for the next print
                // A hung-up terminal makes poll return at once, so without this pause the loop
                // would spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            char buf[512];
            auto n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            std::lock_guard lock(m_);
            bytes_.append(buf, static_cast<std::size_t>(n));
            // scanned outlives each read, so a query split between two reads is still found. With
            // 10 04 received, 0 + 3 <= 2 is false and the scan waits; when 01 arrives it resumes
            // at 0 and matches.
            for (; scanned + 3 <= bytes_.size(); ++scanned) {
                if (bytes_[scanned] != 0x10 || bytes_[scanned + 1] != 0x04) continue;
                // A question with no entry gets no reply, so the asking side sees a silent
                // printer.
                if (auto it = answers_.find(bytes_[scanned + 2]); it != answers_.end()) {
                    char a = static_cast<char>(it->second);
                    [[maybe_unused]] auto w = ::write(master_, &a, 1);
                }
                // Together with the loop's own increment this steps over the three bytes of the
                // query, so none is examined twice.
                scanned += 2;
            }
        }
    }
    std::map<int, unsigned char> answers_;
    int master_ = -1;
    std::string path_;
    // Atomic because the destructor sets it while serve reads it without taking m_.
    std::atomic<bool> stop_{false};
    // Guards bytes_, which serve fills while the test thread reads it.
    std::mutex m_;
    std::string bytes_;
    std::thread thread_;
};
}  // namespace

TEST(PrintingStatus, SerialPrinterIsAskedBeforePrinting) {
    {
        // 0x12 reports no problem, so question 1 is the only one expected before the text.
        SerialPrinter printer(std::map<int, unsigned char>{{1, 0x12}});
        EXPECT_FALSE(erroAoImprimir(test::portsFor(), printer.path()).has_value());
        // The status query, then the text, unchanged by the line discipline.
        EXPECT_EQ(printer.received(), std::string("\x10\x04\x01x\r\n"));
    }
    {
        // 0x1A leads to question 2, whose 0x16 already names the cause. Question 4 is therefore
        // not expected, and the text must be withheld.
        SerialPrinter printer(std::map<int, unsigned char>{{1, 0x1A}, {2, 0x16}});
        auto e = erroAoImprimir(test::portsFor(), printer.path());
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->kind(), PrinterError::Kind::coverOpen);
        EXPECT_EQ(std::string(e->what()), "Impressora na porta \"" + printer.path() + "\": tampa aberta");
        // Nothing but the questions was sent.
        EXPECT_EQ(printer.received(), std::string("\x10\x04\x01\x10\x04\x02"));
    }
}
