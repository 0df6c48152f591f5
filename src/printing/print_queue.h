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

#include "platform/error.h"
#include "printing/port.h"
#include "printing/printer_status.h"
#include "printing/unique_fd.h"

namespace quorvel::test {
struct FilaDeTeste;
}

namespace quorvel::printing {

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

// A print on its way to a port: its exact bytes (text and cut), the same print marked as a second
// copy for a try after one that may have left part of it on paper, and a label for the log
// ("Mesa 12, COZINHA").
struct PrintJob {
    PortAddress porta;
    std::string bytes;
    std::string rotulo;
    bool verificarStatus = true;  // ask the printer's status first (models that answer it)
    // The model always answers the status query: a ticket is printed only once the printer answers
    // a question sent after it. (A printer that answered the first question is asked in any case.)
    bool confirmarRecebimento = false;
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
    bool podeTerSaido = false;  // failed after bytes of the ticket had gone towards the printer
    std::string erro;
    bool naoConfirmado = false;  // every byte went out, but the printer never said it read them
    // What the printer answered of itself before any byte of the ticket (paper out, cover open,
    // off line, an error of its own): nothing of this ticket is on paper.
    std::optional<ProblemaDeStatus> status{};
    bool filaSemGravar = false;  // not sent: the queue's file could not record the try first
};

// A ticket the queue could not make durable: it took nothing, and the unit of work that handed it
// over must not commit. The message says why in the waiter's words ("o disco do servidor está
// cheio"); the owner's reason is in the log and on the health page.
class FilaIndisponivel : public Error {
  public:
    explicit FilaIndisponivel(const std::string& motivo)
        : Error("A fila de impressão não pôde ser gravada: " + motivo), motivo_(motivo) {}
    const char* className() const override { return "EPrintQueueError"; }
    const std::string& motivo() const { return motivo_; }

  private:
    std::string motivo_;
};

// A line of a production ticket that has not reached its printer, and the sector it was for.
struct LinhaNaoImpressa {
    std::int64_t sequencia = 0;
    std::int64_t ncontrole = 0;
    std::string setor;
    bool operator==(const LinhaNaoImpressa&) const = default;
};

// For the health page: each port the queue has dealt with.
struct EstadoPorta {
    std::string destino;
    std::optional<std::chrono::system_clock::time_point> ultimoSucesso;
    std::size_t pendentes = 0;
    std::uint64_t impressos = 0;       // since the start: jobs that went through
    std::uint64_t falhas = 0;          // since the start: tries that failed
    std::uint64_t naoConfirmados = 0;  // since the start: tries sent that the printer never confirmed
};

// Every production and cancellation ticket goes through this queue, shared by all sessions: the
// durable outbox between a unit of work and the printer. A session writes its ticket here before
// its commit, confirms it after, and tries it at once; a ticket that fails stays and is tried again
// in the background until it goes through or its time runs out. Jobs for one port are sent in the
// order they came, one try at a time; a job that still fails holds back the later ones of its
// port, never those of others.
//
// Nothing is printed twice without saying so: a try that failed before any byte of the ticket went
// out (status questions are not the ticket) leaves the job as it was; once bytes may have reached
// the printer every later try sends the second copy. The queue is kept in its file (unless it runs
// in memory only, print_queue_file.h), written before each call that changes it returns and before
// the first byte of each try, and taken up again at the next start: a job whose first byte had
// been sent comes back as the second copy, any other confirmed job as the original, and a prepared
// one as undecided.
//
// The file never lies: a ticket that cannot be written is refused (prepara throws), a try whose
// start cannot be recorded is not made, and a file found damaged is moved aside, reported and its
// lost tickets named. A queue whose folder cannot be written (or whose file cannot be read or
// moved aside) still starts: it refuses tickets, says why on the health page, and tries again in
// the background every `reverifica` until it can keep them.
class PrintQueue {
  public:
    struct Options {
        std::chrono::milliseconds intervalo{15000};  // between tries of a job
        std::chrono::milliseconds prazo{5 * 60000};  // how long a job is tried before it is given up
        PortTimeouts timeouts;
        std::string arquivo;                         // where the queue is kept; empty: in memory only
        std::chrono::milliseconds reverifica{5000};  // between looks at a file that cannot be kept
    };

    // Takes the file for this process alone: throws when another process holds it. A folder or
    // file it cannot use leaves the queue refusing tickets until it can (degradada() says why).
    explicit PrintQueue(Options o);
    ~PrintQueue();  // stops the background thread; jobs still pending are logged (and stay in the file)
    PrintQueue(const PrintQueue&) = delete;
    PrintQueue& operator=(const PrintQueue&) = delete;

    // The outbox of a unit of work. A ticket is written here, durably, as "prepared" before the
    // commit of the unit of work that decides it (FilaIndisponivel when it cannot be: the unit of
    // work must roll back); nothing tries a prepared job. After the commit it is confirmed (ready
    // to print); after a rollback it is dropped. When the outcome of the
    // commit is unknown (the answer was lost), or the program stopped in between, the job stays
    // undecided and the resolver checks its Testemunha against the database until it can say.
    std::size_t prepara(PrintJob job);
    void confirma(std::size_t id);  // prepared or undecided: ready to print
    void descarta(std::size_t id);  // prepared or undecided: dropped; a confirmed job is kept
    void duvida(std::size_t id);    // the commit's outcome is not known: the resolver decides
    // Decides undecided jobs; set where the application is wired. Called by the background
    // thread, never under the queue's lock.
    void setResolvedor(std::function<Decisao(const Testemunha&)> resolvedor);
    // The undecided jobs of table `mesa` (as PrintJob::mesa names it), with their witnesses, and
    // the decision for one of them, for a unit of work that holds the table's lock: nothing can
    // change what the witness shows before it is read, whereas the background's question may come
    // after a waiter did the operation again (a deletion repeated would look committed).
    std::vector<std::pair<std::size_t, Testemunha>> indecisos(const std::string& mesa) const;
    void decide(std::size_t id, Decisao d);
    // Tries a confirmed job now, in the calling thread, after the earlier jobs of its port (which
    // are tried first, whatever their next try time): tickets of one port go in order, and one
    // try at a time reaches a port. Printed: it leaves the queue. Failed: it stays for the
    // background.
    Tentativa tentaAgora(std::size_t id);
    // Empty while the outbox is kept as it should; otherwise why not (the file cannot be written,
    // so tickets are refused; a damaged file was moved aside at the start), for the health page.
    std::string degradada() const;
    // Jobs of table `mesa` given up on since it was last asked; they leave the queue.
    std::vector<PendingPrint> desistencias(const std::string& mesa);
    std::vector<EstadoPorta> portas() const;
    // The lines of table `mesa` (as PrintJob::mesa names it) whose production ticket has not
    // printed: still waiting in the queue after a try that failed (its file brings them back
    // after a restart), given up on, or never queued because its printer path cannot work here.
    // The last two are kept in memory only, the latest few thousand: a restart forgets them.
    std::vector<LinhaNaoImpressa> naoImpressas(const std::string& mesa) const;
    // A production ticket of table `mesa` for sector `setor` that could not even be queued, with
    // its lines in `w` (as a production witness names them).
    void naoEnfileirado(const std::string& mesa, const std::string& setor, const Testemunha& w);
    // Logs `texto` at info level the first time it is given (a setting an installer should see).
    void avisaUmaVez(const std::string& texto);

  private:
    // The tests reach what only they use (tests/support/fila_de_teste.h).
    friend struct test::FilaDeTeste;
    // A confirmed job for the background only.
    void enfileira(PrintJob job);
    // One pass over every pending job now, whatever its next try time, in the calling thread.
    void tentaTodasAgora();
    // Confirmed and undecided jobs not given up on, in queue order.
    std::vector<PendingPrint> pendentes() const;

    using Clock = std::chrono::steady_clock;
    enum class Estado { preparado, confirmado, indeciso };
    struct Entry {
        std::size_t id = 0;
        PrintJob job;
        Estado estado = Estado::confirmado;
        int tentativas = 0;
        Clock::time_point desde;
        // Confirmed: the next try. Undecided: the next question to the resolver.
        Clock::time_point proxima;
        std::string ultimoErro;
        bool emUso = false;         // being tried right now
        bool podeTerSaido = false;  // bytes may have reached the paper: later tries send the second copy
        bool desistiu = false;      // given up on, waiting to be told
    };

    void loop();
    void pass(bool todos);
    void resolve(bool todos);
    void aplicaDecisao(std::size_t id, Decisao d);  // under m_
    // Sends the job; `antesDoPrimeiroByte` runs once the port is open and ready, right before the
    // first byte goes out, and stops the try when it answers false.
    Tentativa tenta(const PrintJob& job, bool segundaVia,
                    const std::function<bool()>& antesDoPrimeiroByte) const;
    // Tries one confirmed job, with its port's lock held by the caller. Empty when the job is gone,
    // not confirmed or given up.
    std::optional<Tentativa> tentaEntrada(std::size_t id);
    // Applies a try's outcome to the entry (it leaves the queue once printed). Under m_.
    void registraResultado(std::deque<Entry>::iterator it, const Tentativa& t, bool podiaTerSaido);
    // Confirmed jobs of `destino` that came after `id` wait at least until `ate`. Under m_.
    void seguraPosteriores(const std::string& destino, std::size_t id, Clock::time_point ate);
    std::deque<Entry>::iterator acha(std::size_t id);
    std::mutex& travaDaPorta(const std::string& destino);  // under m_
    bool foiImpresso(std::size_t id) const;                // under m_
    // Writes the queue to its file and syncs it; false when it could not (then indisponivel_ says
    // why). Under m_.
    bool grava();
    // Takes what the file needs before it can be written: its lock, the reading of what it holds,
    // a damaged file moved aside. False while a step fails (indisponivel_ says why). Under m_.
    bool preparaArquivo(bool inicio = false);
    void carrega();
    void moveAparte();
    // Tickets are refused from now on, for this reason (logged once); taken again. Under m_.
    void indisponivel(int erro, const std::string& oQue);
    void indisponivel(std::string dono, std::string garcom);
    void disponivel();

    Options opcoes_;
    UniqueFd trava_;  // the file's lock, held for the queue's life once taken
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Entry> fila_;
    std::map<std::string, EstadoPorta> portas_;
    // One per port (its destino), held while a try reaches it; taken before m_, never under it.
    std::map<std::string, std::mutex> travas_;
    std::deque<std::size_t> impressos_;  // the latest jobs printed, for a tentaAgora that came late
    std::function<Decisao(const Testemunha&)> resolvedor_;
    std::set<std::string> avisos_;
    // Production lines no queue entry speaks for any more that never printed: (mesa, line).
    std::deque<std::pair<std::string, LinhaNaoImpressa>> semImpressao_;
    void lembraSemImpressao(const std::string& mesa, const std::string& setor,
                            const Testemunha& w);  // under m_

    // The file's state, under m_.
    bool lido_ = false;           // what the file held was taken up (or there was no file)
    bool moverAparte_ = false;    // a damaged or unreadable file waits to be moved aside
    std::string danoLido_;        // what was wrong with the damaged file
    std::string perdidasAparte_;  // the tickets it lost, by name
    std::string danificado_;      // the damaged file found at the start, for the rest of the run
    // Why tickets are refused now (the file cannot be kept), for the owner and for the waiter;
    // empty while they are taken.
    std::string indisponivel_, motivoGarcom_;
    Clock::time_point reverificaEm_;  // the next look at a file that cannot be kept

    std::size_t proximoId_ = 1;
    bool parar_ = false;
    std::mutex passe_;  // one pass at a time
    std::thread thread_;
};

}  // namespace quorvel::printing
