#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "printing/port.h"

namespace quorvel::printing {

// A print on its way to a port: its exact bytes (text and cut), the same print marked as a second
// copy for a try after one that may have left part of it on paper, and a label for the log
// ("Mesa 12, COZINHA").
// What a job reports, as the database holds it: a ticket whose unit of work may or may not have
// committed (the program stopped, or the commit's answer was lost) is decided by these rows.
// Production: committed when any of the lines carries its control number and the printed mark.
// Cancellation: committed when none of the lines is there any more.
struct Testemunha {
    enum class Tipo { nenhuma, producao, cancelamento };
    Tipo tipo = Tipo::nenhuma;
    std::string host;  // the database: empty host for the embedded engine
    std::string path;
    std::int64_t mesa = 0;
    // Production: (sequencia, ncontrole). Cancellation: (sequencia, codigo_produto).
    std::vector<std::pair<std::int64_t, std::int64_t>> linhas;
};

// The outcome of checking a Testemunha against its database.
enum class Decisao { imprime, descarta, naoSabe };

struct PrintJob {
    PortAddress porta;
    std::string bytes;
    std::string rotulo;
    bool verificarStatus = true;  // ask the printer's status first (models that answer it)
    std::string bytesSegundaVia;  // empty: the original is sent again
    // The table the print belongs to ("<database>|<number>"): a print given up on is told to the
    // next waiter who opens it. Empty: nobody is told.
    std::string mesa;
    Testemunha testemunha;
};

struct PendingPrint {
    std::string rotulo;
    std::string destino;  // PortAddress::destino()
    int tentativas = 0;   // the first, failed, try included
    std::string ultimoErro;
    bool segundaVia = false;  // part of it may be on paper: the next try sends the second copy
};

// The outcome of a try.
struct Tentativa {
    bool impresso = false;
    bool podeTerSaido = false;  // failed after bytes had gone towards the printer
    std::string erro;
};

// For the health page: each port the queue has dealt with.
struct EstadoPorta {
    std::string destino;
    std::optional<std::chrono::system_clock::time_point> ultimoSucesso;
    std::size_t pendentes = 0;
    std::uint64_t impressos = 0;  // since the start: jobs that went through
    std::uint64_t falhas = 0;     // since the start: tries that failed
};

// Every production print goes through this queue, shared by all sessions: a session hands its
// ticket over and tries it at once; a ticket that fails stays and is tried again in the
// background until it goes through or its time runs out. Jobs for one port are sent in the
// order they came; a job that still fails holds back the later ones of its port, never those of
// others.
//
// Nothing is printed twice without saying so: a try that failed before any byte went out leaves
// the job as it was; once bytes may have reached the printer (it stopped taking them, a time-out
// waiting for it, an error on close) every later try sends the second copy. With a file set,
// the queue is kept there and taken up again at the next start; a job that was being tried or
// handed over when the program stopped is then sent as the second copy.
class PrintQueue {
  public:
    struct Options {
        std::chrono::milliseconds intervalo{15000};  // between tries of a job
        std::chrono::milliseconds prazo{5 * 60000};  // how long a job is tried before it is given up
        PortTimeouts timeouts;
        std::string arquivo;  // where the queue is kept; empty: in memory only
    };

    explicit PrintQueue(Options o);
    ~PrintQueue();  // stops the background thread; jobs still pending are logged (and stay in the file)
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    // The outbox of a unit of work. A ticket is written here, durably, as "prepared" before the
    // commit of the unit of work that decides it; nothing tries a prepared job. After the commit
    // it is confirmed (ready to print); after a rollback it is dropped. When the outcome of the
    // commit is unknown (the answer was lost), or the program stopped in between, the job stays
    // undecided and the resolver checks its Testemunha against the database until it can say.
    std::size_t prepara(PrintJob job);
    void confirma(std::size_t id);
    void descarta(std::size_t id);
    void duvida(std::size_t id);  // the commit's outcome is not known: the resolver decides
    // Decides undecided jobs; set where the application is wired. Called by the background
    // thread, never under the queue's lock.
    void setResolvedor(std::function<Decisao(const Testemunha&)> resolvedor);
    // Tries a confirmed job now, in the calling thread, after the earlier jobs of its port (which
    // are tried first, whatever their next try time): tickets of one port go in order, and one
    // try at a time reaches a port. Printed: it leaves the queue. Failed: it stays for the
    // background.
    Tentativa tentaAgora(std::size_t id);
    // A confirmed job for the background only.
    void enqueue(PrintJob job);
    // One pass over every pending job now, whatever its next try time, in the calling thread.
    void retryNow();
    // Empty while the outbox is kept as it should; otherwise why not (the file could not be
    // written, a damaged file was moved aside), for the health page.
    std::string degradada() const;
    std::vector<PendingPrint> pending() const;
    // Jobs of table `mesa` given up on since it was last asked; they leave the queue.
    std::vector<PendingPrint> desistencias(const std::string& mesa);
    std::vector<EstadoPorta> portas() const;
    // Logs `texto` at info level the first time it is given (a setting an installer should see).
    void avisaUmaVez(const std::string& texto);

  private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::size_t id;
        PrintJob job;
        int tentativas = 0;
        Clock::time_point desde;
        Clock::time_point proxima;
        std::string ultimoErro;
        bool retida = false;        // handed over, not yet released to the background
        bool emUso = false;         // being tried right now
        bool podeTerSaido = false;  // later tries send the second copy
        bool desistiu = false;      // given up on, waiting to be told
    };

    void loop();
    void pass(bool todos);
    Tentativa tenta(const PrintJob& job, bool segundaVia) const;
    // Applies a try's outcome to the entry; false when the entry is gone. Under m_.
    void registraResultado(std::deque<Entry>::iterator it, const Tentativa& t);
    std::deque<Entry>::iterator acha(std::size_t id);
    // Writes the queue to its file. Under m_.
    void grava() const;
    void carrega();

    Options opcoes_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Entry> fila_;
    std::map<std::string, EstadoPorta> portas_;
    std::set<std::string> avisos_;
    mutable bool falhouGravar_ = false;  // told once until a write works again
    std::size_t proximoId_ = 1;
    bool parar_ = false;
    std::mutex passe_;  // one pass at a time
    std::thread thread_;
};

}  // namespace quorvel::printing
