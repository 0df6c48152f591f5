// Quorvel killed (kill -9) at a random moment of a send or of a table's cancellation, then started
// again on the same outbox file: every line reaches its printer, never twice as an original (a
// second copy, marked as such, follows when the original may have been cut short, and stands
// alone when the kill cut it off before its lines), with no waiter coming back for it, and nothing
// is printed for what did not commit.
//
// The program runs as a process of its own against the Firebird server over TCP, so that the
// test can reach the database while the program is down. The bar is a slow network printer
// (about a third of a second per ticket), the kitchen a file.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "screens.h"
#include "test_browser.h"
#include "virtual_printer.h"

extern char** environ;

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The program under test, started with `config` and killed without warning.
class Processo {
  public:
    Processo(const fs::path& config, const fs::path& log, int port) {
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&acoes, 1, 2);
        std::string bin = QUORVEL_TEST_BIN, opcao = "--config", arquivo = config.string();
        char* argv[] = {bin.data(), opcao.data(), arquivo.data(), nullptr};
        const int erro = posix_spawn(&pid_, bin.c_str(), &acoes, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&acoes);
        if (erro != 0) throw std::runtime_error("cannot start " + bin);
        for (auto fim = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < fim;) {
            if (atende(port)) return;
            int estado = 0;
            if (::waitpid(pid_, &estado, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("the program stopped at its start; see " + log.string());
            }
            std::this_thread::sleep_for(50ms);
        }
        throw std::runtime_error("the program did not start; see " + log.string());
    }
    ~Processo() { mata(); }
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    void mata() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int estado = 0;
        ::waitpid(pid_, &estado, 0);
        pid_ = -1;
    }

  private:
    static bool atende(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    pid_t pid_ = -1;
};

// One ticket as it came out of a printer.
struct Ticket {
    bool cancelamento = false;
    bool segundaVia = false;
    std::vector<std::string> linhas;
};

std::vector<Ticket> tickets(const printing::Printout& impresso) {
    std::vector<Ticket> out;
    for (const std::string& l : impresso.texts()) {
        if (l == "              PRODUCAO" || l == "=====  C A N C E L A M E N T O  ========")
            out.push_back({l[0] == '=', false, {}});
        else if (!out.empty() && l.rfind("2ª VIA", 0) == 0)
            out.back().segundaVia = true;
        else if (!out.empty())
            out.back().linhas.push_back(l);
    }
    return out;
}

class KillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* host = std::getenv("QUORVEL_TEST_FB_HOST");
        const char* senha = std::getenv("QUORVEL_TEST_FB_PASSWORD");
        if (!host || !senha) GTEST_SKIP() << "no Firebird server named in QUORVEL_TEST_FB_HOST";
        const char* pastaDoServidor = std::getenv("QUORVEL_TEST_FB_FOLDER");
        db_ = std::make_unique<test::FreshDatabase>(
            "kill", host, senha, pastaDoServidor ? pastaDoServidor : "/var/lib/firebird/3.0/data");
        pasta_ = db_->sideFile("-pasta");
        fs::create_directories(pasta_);
        bar_ = std::make_unique<printing::NetworkPrinter>(
            printing::NetworkPrinter::Options{{{1, 0x12}}, true, 0, 300ms});
        db_->exec(
            "update grupos set caminhoimpressaomesa='\\\\CAIXA\\BAR', modeloimpressora='ppEscPosEpson' where "
            "codigo=1");
        db_->exec(
            "update grupos set caminhoimpressaomesa='\\\\CAIXA\\COZINHA', modeloimpressora='ppEscPosEpson' "
            "where codigo=2");
        db_->exec("update produtos set controlemesas='SIM' where codigo<90");
        db_->exec(
            "update param2 set mesaac07='TRUE', mesaac13='TRUE', mesaac13_1='false', mesaac13_2='false', "
            "mesaac18='false', param77='false', param105='false' where codigo=1");
        db_->exec("update param3 set mesaac27='false', mesaac29='false' where codigo=1");
        porta_ = printing::NetworkPrinter::unusedPort();
        std::ofstream(pasta_ / "quorvel.toml")
            << "[server]\nlisten = \"127.0.0.1\"\nport = " << porta_ << "\nweb_root = \""
            << (fs::path(test::FreshDatabase::sourceDir()) / "web").string() << "\"\n"
            << "[database]\nhost = \"" << host << "\"\npath = \"" << db_->path()
            << "\"\nuser = \"SYSDBA\"\npassword = \"" << senha << "\"\n"
            << "[security]\nsignin_cipher_key = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\npassword_scramble = 200\n"
            << "shift_key_file = \"" << (pasta_ / "chave-turno").string() << "\"\n"
            << "shift_revoked_file = \"" << (pasta_ / "turnos-revogados.txt").string() << "\"\n"
            << "[printers]\ntimeout_seconds = 2\nqueue_file = \"" << (pasta_ / "fila.txt").string() << "\"\n"
            << "[log]\nlevel = \"info\"\n"
            << "[printers.map]\n'\\\\CAIXA\\BAR' = \"" << bar_->address() << "\"\n'\\\\CAIXA\\COZINHA' = \""
            << (pasta_ / "cozinha.prn").string() << "\"\n";
    }
    void TearDown() override {
        processo_.reset();
        if (!pasta_.empty()) fs::remove_all(pasta_);
    }

    void inicia() {
        processo_ = std::make_unique<Processo>(pasta_ / "quorvel.toml", pasta_ / "quorvel.log", porta_);
    }

    // Waits until the restarted program has printed or dropped everything its outbox held.
    void esperaFilaVazia() {
        for (auto fim = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < fim;) {
            std::ifstream in(pasta_ / "fila.txt");
            std::string linha;
            int linhas = 0;
            while (std::getline(in, linha))
                if (!linha.empty()) ++linhas;
            if (linhas <= 1) return;
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "the outbox was not emptied after the restart";
    }

    // A signed-in waiter with table `mesa` open at `onde` ("ffuncoesmesa" or "fgrupos").
    std::unique_ptr<test::TestBrowser> garcom(int mesa, const std::string& onde) {
        auto b = std::make_unique<test::TestBrowser>(porta_);
        test::signIn(*b, db_->path());
        b->click("fmain", "bmapamesas");
        b->click("fmapamesas", "teste" + std::to_string(mesa));
        b->click("fmesa", "bconfirma");
        if (onde == "fgrupos") b->click("ffuncoesmesa", "bnovoorcamentom");
        EXPECT_EQ(b->top(), onde);
        return b;
    }

    void linha(int mesa, int sequencia, int produto, const std::string& descricao, bool enviada) {
        db_->exec(
            "insert into orcamento(numero,sequencia,codigo_produto,codigoprincipal,descricao,unidade,"
            "preco_venda,quantidade,totalitem,data,hora,vendedor,ncontrole,imprimiuproducao) values(" +
            std::to_string(mesa) + "," + std::to_string(sequencia) + "," + std::to_string(produto) + "," +
            std::to_string(produto) + ",'" + descricao + "','UN',10,1,10,'2024-05-10','12:00:00',1," +
            (enviada ? std::to_string(5000 + mesa) + ",'SIM'" : "null,null") + ")");
    }

    // Every ticket printed so far, of both printers.
    std::vector<Ticket> impressos() const {
        std::vector<Ticket> out;
        for (const std::string& bytes : bar_->connections())
            for (auto& t : tickets(printing::decodePrint(bytes))) out.push_back(std::move(t));
        if (fs::exists(pasta_ / "cozinha.prn"))
            for (auto& t : tickets(printing::decodePrintFile(pasta_ / "cozinha.prn")))
                out.push_back(std::move(t));
        return out;
    }

    std::unique_ptr<test::FreshDatabase> db_;
    std::unique_ptr<printing::NetworkPrinter> bar_;
    std::unique_ptr<Processo> processo_;
    fs::path pasta_;
    int porta_ = 0;
};

TEST_F(KillTest, AKillAtAnyMomentOfASendOrACancellationLosesAndDoublesNothing) {
    std::random_device aleatorio;
    const unsigned semente = std::getenv("QUORVEL_KILL_SEED")
                                 ? static_cast<unsigned>(std::atoi(std::getenv("QUORVEL_KILL_SEED")))
                                 : aleatorio();
    std::mt19937 sorteio(semente);
    RecordProperty("seed", static_cast<int>(semente));
    constexpr int kRodadas = 12;
    inicia();
    for (int r = 0; r < kRodadas; ++r) {
        SCOPED_TRACE("round " + std::to_string(r) + ", QUORVEL_KILL_SEED=" + std::to_string(semente));
        const int mesa = 2 + r;
        const bool cancelamento = r % 2 == 1;
        const std::string tag = "R" + std::to_string(r) + " ";
        const std::vector<std::string> descricoes{tag + "BEBIDA", tag + "PRATO A", tag + "PRATO B"};
        db_->exec("insert into fecorca(numero,mesaaberta) values(" + std::to_string(mesa) + ",'SIM')");
        linha(mesa, 1, 1, descricoes[0], cancelamento);
        linha(mesa, 2, 10, descricoes[1], cancelamento);
        linha(mesa, 3, 10, descricoes[2], cancelamento);

        // The waiter confirms; the program is killed somewhere between the tap and the prints.
        auto a = garcom(mesa, cancelamento ? "ffuncoesmesa" : "fgrupos");
        a->click(cancelamento ? "ffuncoesmesa" : "fgrupos", cancelamento ? "bcancelamesa" : "bsairm");
        ASSERT_EQ(a->dialogs().size(), 1u);
        std::thread toque([&] {
            try {
                a->answer(true);
            } catch (const std::exception&) {
                // the connection died with the program
            }
        });
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 700)(sorteio)));
        processo_->mata();
        toque.join();

        inicia();
        esperaFilaVazia();
        // What did not commit is done again by a waiter, as it would be on the floor.
        const std::string numero = std::to_string(mesa);
        if (cancelamento && db_->scalar("select count(*) from fecorca where numero=" + numero) != "0") {
            auto b = garcom(mesa, "ffuncoesmesa");
            b->click("ffuncoesmesa", "bcancelamesa");
            b->answer(true);
        } else if (!cancelamento) {
            auto b = garcom(mesa, "fgrupos");
            b->click("fgrupos", "bsairm");
            if (!b->dialogs().empty()) b->answer(true);
        }
        if (cancelamento)
            EXPECT_EQ(db_->scalar("select count(*) from orcamento where numero=" + numero), "0");
        else
            EXPECT_EQ(db_->scalar("select count(*) from orcamento where numero=" + numero +
                                  " and imprimiuproducao='SIM'"),
                      "3");
        // Each line: (originals, second copies, tickets of the other kind). The printer keeps a
        // connection's bytes once it has read them all, a moment after the program let it go.
        auto contagem = [&](const std::string& d) {
            std::array<int, 3> n{};
            for (const Ticket& t : impressos())
                for (const std::string& l : t.linhas)
                    if (l.find(d) != std::string::npos)
                        ++n[t.cancelamento != cancelamento ? 2 : t.segundaVia ? 1 : 0];
            return n;
        };
        for (auto fim = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < fim;) {
            if (std::all_of(descricoes.begin(), descricoes.end(), [&](const auto& d) {
                    const auto n = contagem(d);
                    return n[0] + n[1] >= 1;
                }))
                break;
            std::this_thread::sleep_for(100ms);
        }
        for (const std::string& d : descricoes) {
            const auto n = contagem(d);
            // A kill in the middle of a ticket's bytes resets the connection, and a printer drops
            // what it had not read yet: then only the second copy, printed because the first may have
            // reached paper, is there. Never none, never two originals.
            EXPECT_GE(n[0] + n[1], 1) << d << " never printed";
            EXPECT_LE(n[0], 1) << d << " as an original";
            EXPECT_LE(n[1], 1) << d << " as a second copy";
            EXPECT_EQ(n[2], 0) << d << " on a ticket of the other kind";
        }
    }
}

}  // namespace
