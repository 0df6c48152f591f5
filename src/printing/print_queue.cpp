#include "printing/print_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include "platform/arquivo.h"
#include "platform/log.h"
#include "printing/port_connection.h"
#include "printing/print_queue_file.h"
#include "printing/printer_error.h"
#include "printing/unique_fd.h"

namespace quorvel::printing {
namespace {
constexpr std::size_t kImpressosLembrados = 256;
constexpr std::size_t kSemImpressaoLembradas = 4096;

// The sector of a ticket, from its label ("Mesa 12, COZINHA").
std::string setorDoRotulo(const std::string& rotulo) {
    const auto p = rotulo.find(", ");
    return p == std::string::npos ? rotulo : rotulo.substr(p + 2);
}

std::string mensagemDoSistema(int erro) {
    return std::error_code(erro, std::generic_category()).message();
}

// Why the queue's file cannot be kept, in the words a waiter can pass on.
std::string motivoParaOGarcom(int erro) {
    switch (erro) {
        case ENOSPC:
        case EDQUOT:
            return "o disco do servidor está cheio";
        case EROFS:
            return "a pasta da fila de impressão está somente leitura";
        case EACCES:
        case EPERM:
            return "o servidor não tem permissão para gravar na pasta da fila de impressão";
        case EIO:
            return "o disco do servidor deu erro ao gravar";
        default:
            return "o arquivo da fila de impressão não pôde ser gravado";
    }
}

// Reads the whole file; answers 0 or the errno.
int leArquivo(const std::string& arquivo, std::string& texto) {
    UniqueFd fd(::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return errno;
    char buf[65536];
    for (;;) {
        auto n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        texto.append(buf, static_cast<std::size_t>(n));
    }
}

// The file's lock, or why it could not be taken.
struct Trava {
    UniqueFd fd;
    int erro = 0;
    bool emUso = false;  // another process holds it
    std::string dono{};  // "process N" of that one, when it said
};

// Holds `arquivo` for this process alone, as long as the lock's descriptor lives. The queue's
// file is replaced at every write, so the lock is taken on a file of its own beside it. Two
// processes on one queue file would each overwrite the other's tickets.
Trava travaArquivo(const std::string& arquivo) {
    Trava t;
    const std::string nome = arquivo + ".lock";
    UniqueFd fd(::open(nome.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        // A folder that cannot be written may still hold the lock file of an earlier run: a lock
        // taken on it opened for reading is the same lock.
        t.erro = errno;
        fd = UniqueFd(::open(nome.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Trava{UniqueFd(), t.erro};
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        t.erro = errno;
        if (t.erro != EWOULDBLOCK) return t;
        t.emUso = true;
        char dono[32] = {};
        const ssize_t n = ::pread(fd.get(), dono, sizeof dono - 1, 0);
        std::string quem = n > 0 ? std::string(dono, static_cast<std::size_t>(n)) : std::string();
        while (!quem.empty() && (quem.back() == '\n' || quem.back() == ' ')) quem.pop_back();
        if (!quem.empty()) t.dono = "process " + quem;
        return t;
    }
    // Who holds it, for the message of the next one that tries.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd.get(), pid.data(), pid.size(), 0);
    }
    t.erro = 0;
    t.fd = std::move(fd);
    return t;
}
}  // namespace

PrintQueue::PrintQueue(Options o) : opcoes_(std::move(o)) {
    {
        // At once: a file that cannot be written shows on the health page before a ticket needs it,
        // and a file of an older version is brought to the current one.
        std::lock_guard lock(m_);
        if (preparaArquivo(true)) grava();
    }
    thread_ = std::thread([this] { loop(); });
}

PrintQueue::~PrintQueue() {
    {
        std::lock_guard lock(m_);
        parar_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    const bool guardado = !opcoes_.arquivo.empty() && indisponivel_.empty();
    for (const auto& e : fila_) {
        if (e.desistiu) continue;
        log::warn(
            "", std::string(!guardado                        ? "print not sent, server stopping: "
                            : e.estado == Estado::confirmado ? "print kept for the next start: "
                                                             : "print kept for the next start, undecided: ") +
                    e.job.rotulo + " on " + e.job.porta.destino());
    }
}

// Caller holds m_. The iterator may not outlive a change of the queue, which is why ids are
// carried across an unlock and looked up again.
std::deque<PrintQueue::Entry>::iterator PrintQueue::acha(std::size_t id) {
    return std::find_if(fila_.begin(), fila_.end(), [&](const Entry& e) { return e.id == id; });
}

// Caller holds m_, since the first use of a port adds its lock. The reference is used after m_ is
// released, so travas_ must not move or drop a lock.
std::mutex& PrintQueue::travaDaPorta(const std::string& destino) {
    return travas_[destino];
}

// Caller holds m_. False may also mean that the id has fallen out of the last 256 printed.
bool PrintQueue::foiImpresso(std::size_t id) const {
    return std::find(impressos_.begin(), impressos_.end(), id) != impressos_.end();
}

std::size_t PrintQueue::prepara(PrintJob job) {
    std::size_t id = 0;
    {
        std::lock_guard lock(m_);
        // First what the file needs (a late lock takes up what it held, ahead of this one).
        if (!preparaArquivo()) {
            log::warn("", "ticket refused, the print queue file cannot be kept: " + indisponivel_);
            throw FilaIndisponivel(motivoGarcom_);
        }
        auto agora = Clock::now();
        Entry e;
        e.id = id = proximoId_++;
        e.job = std::move(job);
        e.estado = Estado::preparado;
        e.desde = e.proxima = agora;
        fila_.push_back(std::move(e));
        if (!grava()) {
            // Not in the file, so not taken: its unit of work must not commit.
            fila_.erase(acha(id));
            log::warn("", "ticket refused, the print queue file cannot be kept: " + indisponivel_);
            throw FilaIndisponivel(motivoGarcom_);
        }
    }
    cv_.notify_all();
    return id;
}

// Marks a prepared or undecided ticket as owed. An unknown or already confirmed id changes
// nothing, so a second call does not move its time. With an interval of 10 s, a ticket confirmed
// at 12:00:00 is left to tentaAgora until 12:00:10.
void PrintQueue::confirma(std::size_t id) {
    {
        std::lock_guard lock(m_);
        auto it = acha(id);
        if (it == fila_.end() || it->estado == Estado::confirmado) return;
        it->estado = Estado::confirmado;
        // The waiter tries it at once; the background only when that failed or never came.
        it->proxima = Clock::now() + opcoes_.intervalo;
        grava();
    }
    // loop may be waiting without a limit or for a later time, and must work out its wait anew.
    cv_.notify_all();
}

// Takes back a prepared or undecided ticket whose unit of work did not commit. An id no longer in
// the queue is ignored.
void PrintQueue::descarta(std::size_t id) {
    std::lock_guard lock(m_);
    auto it = acha(id);
    if (it == fila_.end()) return;
    if (it->estado == Estado::confirmado) {
        // Its unit of work committed: the ticket is owed.
        log::warn("",
                  "a confirmed print is not dropped: " + it->job.rotulo + " on " + it->job.porta.destino());
        return;
    }
    fila_.erase(it);
    grava();
}

// For a commit whose outcome is unknown. Just a prepared ticket can become undecided, so a late
// call cannot undo confirma. It is due at once, but stays in the queue unasked while no resolver
// is set.
void PrintQueue::duvida(std::size_t id) {
    {
        std::lock_guard lock(m_);
        auto it = acha(id);
        if (it == fila_.end() || it->estado != Estado::preparado) return;
        it->estado = Estado::indeciso;
        it->proxima = Clock::now();
        log::info("", "print undecided until the database says whether its order was saved: " +
                          it->job.rotulo + " on " + it->job.porta.destino());
        grava();
    }
    cv_.notify_all();
}

// Wakes loop, because undecided tickets do not count for its wait until there is a resolver.
void PrintQueue::setResolvedor(std::function<Decisao(const Testemunha&)> resolvedor) {
    {
        std::lock_guard lock(m_);
        resolvedor_ = std::move(resolvedor);
    }
    cv_.notify_all();
}

Tentativa PrintQueue::tentaAgora(std::size_t id) {
    // Not behind the background's pass: a waiter waits only for the tries of its own printer.
    std::mutex* trava = nullptr;
    std::string destino, rotulo;
    {
        std::lock_guard lock(m_);
        auto it = acha(id);
        if (it == fila_.end())
            return Tentativa{foiImpresso(id), false, foiImpresso(id) ? "" : "trabalho fora da fila"};
        if (it->estado != Estado::confirmado) return Tentativa{false, false, "trabalho não confirmado"};
        if (it->desistiu) return Tentativa{false, false, it->ultimoErro};
        destino = it->job.porta.destino();
        rotulo = it->job.rotulo;
        trava = &travaDaPorta(destino);
    }
    std::lock_guard porta(*trava);
    std::vector<std::size_t> anteriores;
    {
        std::lock_guard lock(m_);
        for (const auto& e : fila_) {
            if (e.id == id) break;
            if (e.estado == Estado::confirmado && !e.desistiu && e.job.porta.destino() == destino)
                anteriores.push_back(e.id);
        }
    }
    for (std::size_t anterior : anteriores) {
        auto t = tentaEntrada(anterior);
        if (!t || t->impresso) continue;
        {
            std::lock_guard lock(m_);
            seguraPosteriores(destino, anterior, Clock::now() + opcoes_.intervalo);
        }
        log::info("", "print queued behind an earlier ticket of its printer: " + rotulo + " on " + destino +
                          ": " + t->erro);
        cv_.notify_all();
        Tentativa atras;
        atras.erro = "impressora com pedido anterior pendente: " + t->erro;
        atras.status = t->status;
        atras.filaSemGravar = t->filaSemGravar;
        return atras;
    }
    auto t = tentaEntrada(id);
    if (!t) {
        // The background printed it (or gave it up) while this waited for the port.
        std::lock_guard lock(m_);
        if (foiImpresso(id)) return Tentativa{true, false, {}};
        auto it = acha(id);
        return Tentativa{false, false, it == fila_.end() ? "trabalho fora da fila" : it->ultimoErro};
    }
    if (!t->impresso) {
        log::info("", "print queued for another try" +
                          std::string(t->podeTerSaido ? " as a second copy: " : ": ") + rotulo + " on " +
                          destino + ": " + t->erro);
        cv_.notify_all();
    }
    return *t;
}

void PrintQueue::enfileira(PrintJob job) {
    {
        std::lock_guard lock(m_);
        auto agora = Clock::now();
        log::info("", "print queued for another try: " + job.rotulo + " on " + job.porta.destino());
        Entry e;
        e.id = proximoId_++;
        e.job = std::move(job);
        e.tentativas = 1;
        e.desde = agora;
        e.proxima = agora + opcoes_.intervalo;
        fila_.push_back(std::move(e));
        grava();
    }
    cv_.notify_all();
}

std::string PrintQueue::degradada() const {
    std::lock_guard lock(m_);
    const std::string recusa =
        indisponivel_.empty() ? std::string() : indisponivel_ + " (tickets are refused until it can be kept)";
    if (danificado_.empty()) return recusa;
    if (recusa.empty()) return danificado_;
    return danificado_ + "; " + recusa;
}

std::vector<PendingPrint> PrintQueue::pendentes() const {
    std::lock_guard lock(m_);
    std::vector<PendingPrint> out;
    for (const auto& e : fila_)
        if (!e.desistiu && e.estado != Estado::preparado)
            out.push_back({e.job.rotulo, e.job.porta.destino(), e.tentativas, e.ultimoErro, e.podeTerSaido});
    return out;
}

std::vector<PendingPrint> PrintQueue::desistencias(const std::string& mesa) {
    std::lock_guard lock(m_);
    std::vector<PendingPrint> out;
    for (auto it = fila_.begin(); it != fila_.end();) {
        if (it->desistiu && !mesa.empty() && it->job.mesa == mesa) {
            // Told, and still not printed: its lines keep saying so.
            lembraSemImpressao(mesa, setorDoRotulo(it->job.rotulo), it->job.testemunha);
            out.push_back(
                {it->job.rotulo, it->job.porta.destino(), it->tentativas, it->ultimoErro, it->podeTerSaido});
            it = fila_.erase(it);
        } else {
            ++it;
        }
    }
    if (!out.empty()) grava();
    return out;
}

// Counts on a copy of portas_, so a second call does not add to the numbers of the first. A port
// known just from its waiting tickets gets a row too.
std::vector<EstadoPorta> PrintQueue::portas() const {
    std::lock_guard lock(m_);
    std::map<std::string, EstadoPorta> m = portas_;
    for (const auto& e : fila_) {
        if (e.estado == Estado::preparado) continue;  // its unit of work is still running
        auto& p = m[e.job.porta.destino()];
        p.destino = e.job.porta.destino();
        if (!e.desistiu) ++p.pendentes;
    }
    std::vector<EstadoPorta> out;
    for (auto& [_, p] : m) out.push_back(std::move(p));
    return out;
}

std::vector<LinhaNaoImpressa> PrintQueue::naoImpressas(const std::string& mesa) const {
    std::lock_guard lock(m_);
    std::vector<LinhaNaoImpressa> out;
    if (mesa.empty()) return out;
    for (const auto& e : fila_) {
        // A prepared entry's unit of work is still running, and a confirmed one not yet tried is on
        // its way to the printer (a colleague's screen may redraw in between): neither has failed.
        if (e.estado == Estado::preparado || (e.tentativas == 0 && !e.desistiu) || e.job.mesa != mesa ||
            e.job.testemunha.tipo != Testemunha::Tipo::producao)
            continue;
        for (const auto& [sequencia, ncontrole] : e.job.testemunha.linhas)
            out.push_back({sequencia, ncontrole, setorDoRotulo(e.job.rotulo)});
    }
    for (const auto& [m, l] : semImpressao_)
        if (m == mesa) out.push_back(l);
    return out;
}

void PrintQueue::naoEnfileirado(const std::string& mesa, const std::string& setor, const Testemunha& w) {
    std::lock_guard lock(m_);
    lembraSemImpressao(mesa, setor, w);
}

void PrintQueue::lembraSemImpressao(const std::string& mesa, const std::string& setor, const Testemunha& w) {
    if (mesa.empty() || w.tipo != Testemunha::Tipo::producao) return;
    for (const auto& [sequencia, ncontrole] : w.linhas) {
        semImpressao_.emplace_back(mesa, LinhaNaoImpressa{sequencia, ncontrole, setor});
        if (semImpressao_.size() > kSemImpressaoLembradas) semImpressao_.pop_front();
    }
}

void PrintQueue::avisaUmaVez(const std::string& texto) {
    std::lock_guard lock(m_);
    if (avisos_.insert(texto).second) log::info("", texto);
}

void PrintQueue::tentaTodasAgora() {
    pass(true);
}

Tentativa PrintQueue::tenta(const PrintJob& job, bool segundaVia,
                            const std::function<bool()>& antesDoPrimeiroByte) const {
    const std::string& bytes = segundaVia && !job.bytesSegundaVia.empty() ? job.bytesSegundaVia : job.bytes;
    Tentativa t;
    std::optional<PortConnection> porta;
    try {
        porta.emplace(PortConnection::open(job.porta, opcoes_.timeouts));
        const bool respondeu = job.verificarStatus && porta->verificaStatus();
        const bool confirmar = porta->podeResponder() && (respondeu || job.confirmarRecebimento);
        // Another copy of a ticket the printer may have is sent only to a printer that answers
        // now: one that stopped reading would otherwise get a copy at every try.
        if (segundaVia && confirmar && !respondeu)
            throw PrinterError(PrinterError::Kind::offline,
                               "Impressora na porta " + job.porta.descricao() + ": não responde");
        if (antesDoPrimeiroByte && !antesDoPrimeiroByte()) {
            // A stop after this byte would bring the original back at the next start.
            t.filaSemGravar = true;
            t.erro = "a fila de impressão não pôde ser gravada antes do envio";
            return t;
        }
        porta->envia(bytes);
        // Every byte is with the port now: a failure from here on may come after the printer
        // took all of it.
        t.podeTerSaido = true;
        if (confirmar && !porta->confirmaRecebimento()) {
            t.naoConfirmado = true;
            throw PrinterError(PrinterError::Kind::timeout,
                               "Impressora na porta " + job.porta.descricao() +
                                   ": não confirmou o recebimento (aceitou a conexão e não leu o pedido)");
        }
        porta->fecha();
        t.impresso = true;
        t.podeTerSaido = false;
    } catch (const std::exception& e) {
        t.erro = e.what();
        if (porta) {
            t.status = porta->problemaDeStatus();
            if (porta->enviados() > 0) t.podeTerSaido = true;
        }
    }
    return t;
}

std::optional<Tentativa> PrintQueue::tentaEntrada(std::size_t id) {
    PrintJob job;
    bool podiaTerSaido = false;
    {
        std::lock_guard lock(m_);
        auto it = acha(id);
        if (it == fila_.end() || it->estado != Estado::confirmado || it->desistiu || it->emUso)
            return std::nullopt;
        it->emUso = true;
        job = it->job;
        podiaTerSaido = it->podeTerSaido;
    }
    // Kept before the first byte leaves: a stop from here on may leave part of it on paper, so the
    // next start sends the second copy. A stop before it sends the original.
    auto marcaSaida = [this, id] {
        std::lock_guard lock(m_);
        auto it = acha(id);
        if (it == fila_.end() || it->podeTerSaido) return true;
        it->podeTerSaido = true;
        if (grava()) return true;
        it->podeTerSaido = false;  // never kept
        return false;
    };
    Tentativa t = tenta(job, podiaTerSaido, marcaSaida);
    std::lock_guard lock(m_);
    if (auto it = acha(id); it != fila_.end()) {
        registraResultado(it, t, podiaTerSaido);
        grava();
    }
    return t;
}

void PrintQueue::registraResultado(std::deque<Entry>::iterator it, const Tentativa& t, bool podiaTerSaido) {
    ++it->tentativas;
    it->emUso = false;
    const std::string destino = it->job.porta.destino();
    const std::string tentativas = std::to_string(it->tentativas) + (it->tentativas == 1 ? " try" : " tries");
    auto agora = Clock::now();
    auto& porta = portas_[destino];
    porta.destino = destino;
    if (t.impresso) {
        ++porta.impressos;
        porta.ultimoSucesso = std::chrono::system_clock::now();
        if (it->tentativas > 1)
            log::info("", "printed after " + tentativas + (podiaTerSaido ? " (second copy): " : ": ") +
                              it->job.rotulo + " on " + destino);
        impressos_.push_back(it->id);
        if (impressos_.size() > kImpressosLembrados) impressos_.pop_front();
        fila_.erase(it);
        return;
    }
    if (t.podeTerSaido && !podiaTerSaido && !t.naoConfirmado)
        log::warn("",
                  "print stopped after part of it may have reached the paper; it goes again as a second "
                  "copy: " +
                      it->job.rotulo + " on " + destino + ": " + t.erro);
    ++porta.falhas;
    if (t.naoConfirmado) {
        ++porta.naoConfirmados;
        log::warn("", "printer did not confirm the print; it stays queued as a possible second copy: " +
                          it->job.rotulo + " on " + destino);
    }
    // The mark set before the first byte stays only when a byte did leave.
    it->podeTerSaido = podiaTerSaido || t.podeTerSaido;
    it->ultimoErro = t.erro;
    it->proxima = agora + opcoes_.intervalo;
    // A ticket held back by its own file is not the printer's fault: it waits for the file.
    if (agora - it->desde >= opcoes_.prazo && !t.filaSemGravar) {
        log::warn("", "print given up after " + tentativas + ": " + it->job.rotulo + " on " + destino + ": " +
                          t.erro);
        if (it->job.mesa.empty())
            fila_.erase(it);
        else
            it->desistiu = true;
        return;
    }
    log::debug("", "print still failing (" + tentativas + "): " + it->job.rotulo + ": " + t.erro);
}

// Moves the later tickets of a port to ate at the earliest: with ate at 12:00:10, 12:00:05 becomes
// 12:00:10 and 12:00:20 stays. Without this, a due ticket behind one still waiting would make loop
// start passes without a pause. Caller holds m_.
void PrintQueue::seguraPosteriores(const std::string& destino, std::size_t id, Clock::time_point ate) {
    // Ids grow along the queue: a larger id came later.
    for (auto& e : fila_)
        if (e.id > id && e.estado == Estado::confirmado && !e.desistiu && e.job.porta.destino() == destino)
            e.proxima = std::max(e.proxima, ate);
}

void PrintQueue::resolve(bool todos) {
    std::function<Decisao(const Testemunha&)> resolvedor;
    std::vector<std::pair<std::size_t, Testemunha>> perguntas;
    {
        std::lock_guard lock(m_);
        if (!resolvedor_) return;
        resolvedor = resolvedor_;
        const auto agora = Clock::now();
        for (const auto& e : fila_)
            if (e.estado == Estado::indeciso && (todos || e.proxima <= agora))
                perguntas.emplace_back(e.id, e.job.testemunha);
    }
    for (const auto& [id, testemunha] : perguntas) {
        Decisao d = Decisao::naoSabe;
        try {
            d = resolvedor(testemunha);
        } catch (const std::exception& e) {
            log::warn("", std::string("an undecided print could not be checked: ") + e.what());
        }
        std::lock_guard lock(m_);
        if (parar_) return;
        aplicaDecisao(id, d);
    }
}

void PrintQueue::aplicaDecisao(std::size_t id, Decisao d) {
    auto it = acha(id);
    if (it == fila_.end() || it->estado != Estado::indeciso) return;
    const std::string nome = it->job.rotulo + " on " + it->job.porta.destino();
    switch (d) {
        case Decisao::imprime:
            log::info("", "print confirmed by the database: " + nome);
            it->estado = Estado::confirmado;
            it->proxima = Clock::now();
            grava();
            break;
        case Decisao::descarta:
            log::info("", "print dropped, the database does not hold its order: " + nome);
            fila_.erase(it);
            grava();
            break;
        case Decisao::naoSabe:
            it->proxima = Clock::now() + opcoes_.intervalo;
            break;
    }
}

std::vector<std::pair<std::size_t, Testemunha>> PrintQueue::indecisos(const std::string& mesa) const {
    std::lock_guard lock(m_);
    std::vector<std::pair<std::size_t, Testemunha>> out;
    for (const auto& e : fila_)
        if (e.estado == Estado::indeciso && e.job.mesa == mesa) out.emplace_back(e.id, e.job.testemunha);
    return out;
}

void PrintQueue::decide(std::size_t id, Decisao d) {
    {
        std::lock_guard lock(m_);
        aplicaDecisao(id, d);
    }
    cv_.notify_all();
}

// Serves the ports one after the other, the oldest ticket of each first. A failure ends the turn
// of its own port and the next port follows.
void PrintQueue::pass(bool todos) {
    std::lock_guard umPorVez(passe_);
    resolve(todos);
    // Ports in the order of their oldest ticket. One that gets its first ticket after this list is
    // made is left to the next pass.
    std::vector<std::string> destinos;
    {
        std::lock_guard lock(m_);
        for (const auto& e : fila_) {
            if (e.estado != Estado::confirmado || e.desistiu) continue;
            auto d = e.job.porta.destino();
            if (std::find(destinos.begin(), destinos.end(), d) == destinos.end()) destinos.push_back(d);
        }
    }
    for (const auto& destino : destinos) {
        std::mutex* trava = nullptr;
        std::vector<std::size_t> ids;
        {
            std::lock_guard lock(m_);
            if (parar_) return;
            trava = &travaDaPorta(destino);
        }
        std::lock_guard porta(*trava);
        {
            // Read once the port is ours, as a tentaAgora may have printed some tickets while this
            // waited.
            std::lock_guard lock(m_);
            for (const auto& e : fila_)
                if (e.estado == Estado::confirmado && !e.desistiu && e.job.porta.destino() == destino)
                    ids.push_back(e.id);
        }
        // In order: a job not through holds back the later ones of its port.
        for (std::size_t id : ids) {
            {
                std::lock_guard lock(m_);
                if (parar_) return;
                auto it = acha(id);
                if (it == fila_.end() || it->estado != Estado::confirmado || it->desistiu) continue;
                // If ticket 7 is due in 4 s and ticket 8 now, 8 is moved to the time of 7 and the
                // port is left, so the paper keeps the order.
                if (!todos && it->proxima > Clock::now()) {
                    seguraPosteriores(destino, id, it->proxima);
                    break;
                }
            }
            auto t = tentaEntrada(id);
            if (t && !t->impresso) {
                std::lock_guard lock(m_);
                seguraPosteriores(destino, id, Clock::now() + opcoes_.intervalo);
                break;
            }
        }
    }
}

void PrintQueue::loop() {
    std::unique_lock lock(m_);
    while (!parar_) {
        auto proxima = Clock::time_point::max();
        for (const auto& e : fila_) {
            if (e.emUso || e.desistiu) continue;
            if (e.estado == Estado::confirmado || (e.estado == Estado::indeciso && resolvedor_))
                proxima = std::min(proxima, e.proxima);
        }
        // A file that cannot be kept is looked at again, whether or not a ticket needs it.
        if (!indisponivel_.empty()) {
            if (Clock::now() >= reverificaEm_) {
                reverificaEm_ = Clock::now() + opcoes_.reverifica;
                grava();
                continue;
            }
            proxima = std::min(proxima, reverificaEm_);
        }
        if (proxima == Clock::time_point::max()) {
            cv_.wait(lock);
            continue;
        }
        if (proxima > Clock::now()) {
            cv_.wait_until(lock, proxima);
            continue;
        }
        lock.unlock();
        pass(false);
        lock.lock();
    }
}

void PrintQueue::indisponivel(int erro, const std::string& oQue) {
    indisponivel("print queue file " + oQue + ": " + mensagemDoSistema(erro), motivoParaOGarcom(erro));
}

void PrintQueue::indisponivel(std::string dono, std::string garcom) {
    if (indisponivel_.empty()) reverificaEm_ = Clock::now() + opcoes_.reverifica;
    if (dono != indisponivel_)
        log::error("",
                   dono +
                       "; no ticket can be kept, so every send, deletion or cancellation that prints is "
                       "refused until it can. Make the folder of printers.queue_file writable by Quorvel's "
                       "user and give its disk room; Quorvel looks again every " +
                       std::to_string(opcoes_.reverifica.count() / 1000) + " s");
    indisponivel_ = std::move(dono);
    motivoGarcom_ = std::move(garcom);
}

void PrintQueue::disponivel() {
    if (indisponivel_.empty()) return;
    log::info("", "print queue file " + opcoes_.arquivo + " can be written again: tickets are taken again");
    indisponivel_.clear();
    motivoGarcom_.clear();
}

bool PrintQueue::preparaArquivo(bool inicio) {
    const std::string& arquivo = opcoes_.arquivo;
    if (arquivo.empty()) return true;
    if (!trava_) {
        std::error_code ec;
        auto pasta = std::filesystem::path(arquivo).parent_path();
        if (!pasta.empty()) std::filesystem::create_directories(pasta, ec);
        Trava t = travaArquivo(arquivo);
        if (t.emUso) {
            const std::string texto = "the print queue file " + arquivo + " is in use by another Quorvel" +
                                      (t.dono.empty() ? std::string() : " (" + t.dono + ")") +
                                      ": give each Quorvel its own printers.queue_file";
            // Two of them on one file would lose tickets: at the start that stops this one.
            if (inicio) throw std::runtime_error(texto);
            indisponivel(texto, "a fila de impressão está em uso por outro Quorvel");
            return false;
        }
        if (!t.fd) {
            indisponivel(t.erro, "could not be locked: " + arquivo + ".lock");
            return false;
        }
        trava_ = std::move(t.fd);
    }
    if (!lido_) carrega();
    if (moverAparte_) moveAparte();
    return !moverAparte_;
}

bool PrintQueue::grava() {
    if (opcoes_.arquivo.empty()) return true;
    if (!preparaArquivo()) return false;
    const auto agoraSteady = Clock::now();
    const auto agoraSistema = std::chrono::system_clock::now();
    std::vector<EntradaDaFila> entradas;
    entradas.reserve(fila_.size());
    for (const auto& e : fila_) {
        EntradaDaFila g;
        g.job = e.job;
        g.estado = e.estado == Estado::confirmado ? 'c' : e.estado == Estado::preparado ? 'p' : 'u';
        g.desde = std::chrono::duration_cast<std::chrono::seconds>(
                      (agoraSistema - (agoraSteady - e.desde)).time_since_epoch())
                      .count();
        g.tentativas = e.tentativas;
        g.podeTerSaido = e.podeTerSaido;
        g.desistiu = e.desistiu;
        g.ultimoErro = e.ultimoErro;
        entradas.push_back(std::move(g));
    }
    if (const int erro = gravaAtomico(opcoes_.arquivo, textoDaFila(entradas)); erro != 0) {
        indisponivel(erro, "could not be written: " + opcoes_.arquivo);
        return false;
    }
    disponivel();
    return true;
}

void PrintQueue::carrega() {
    const std::string& arquivo = opcoes_.arquivo;
    lido_ = true;
    std::error_code ec;
    const bool existe = std::filesystem::exists(arquivo, ec);
    if (!existe && !ec) return;  // the first start
    std::string texto;
    const int erro = ec ? ec.value() : leArquivo(arquivo, texto);
    if (erro != 0) {
        // What it held cannot be known; it is kept aside for the owner, never written over.
        log::error("", "print queue file " + arquivo + " could not be read (" + mensagemDoSistema(erro) +
                           "): the tickets it held, if any, are lost; it is moved aside");
        danificado_ = "print queue file could not be read (" + mensagemDoSistema(erro) + ")";
        moverAparte_ = true;
        return;
    }
    LeituraDaFila lida = leTextoDaFila(texto);
    const auto agoraSteady = Clock::now();
    const auto agoraSistema = std::chrono::system_clock::now();
    for (auto& g : lida.entradas) {
        Entry e;
        e.id = proximoId_++;
        e.job = std::move(g.job);
        // Written before a commit whose outcome this run cannot know: undecided.
        e.estado = g.estado == 'c' ? Estado::confirmado : Estado::indeciso;
        const auto desde = std::chrono::system_clock::time_point(std::chrono::seconds(g.desde));
        e.desde = agoraSteady - std::chrono::duration_cast<Clock::duration>(agoraSistema - desde);
        e.tentativas = g.tentativas;
        e.podeTerSaido = g.podeTerSaido;
        e.desistiu = g.desistiu;
        e.ultimoErro = std::move(g.ultimoErro);
        // Everything taken up is tried (or asked about) at once: its table has waited long enough.
        e.proxima = agoraSteady;
        const std::string nome = e.job.rotulo + " on " + e.job.porta.destino();
        if (e.desistiu)
            log::info("", "print given up earlier, to be told: " + nome);
        else if (e.estado == Estado::indeciso)
            log::info("",
                      "print taken up again from the last run, undecided until the database says: " + nome);
        else
            log::info("", std::string("print taken up again from the last run") +
                              (e.podeTerSaido ? " (as a second copy): " : ": ") + nome);
        fila_.push_back(std::move(e));
    }
    if (lida.dano.empty()) return;
    moverAparte_ = true;
    danificado_ = "print queue file damaged";
    danoLido_ = lida.dano;
    for (const auto& p : lida.perdidas) {
        log::warn("", "print queue file " + arquivo + " was damaged: a ticket it held is lost: " + p.nome);
        // Its lines say so on the table's screen for the rest of the run.
        lembraSemImpressao(p.mesa, setorDoRotulo(p.rotulo), p.testemunha);
        perdidasAparte_ += (perdidasAparte_.empty() ? "" : ", ") + p.nome;
    }
}

void PrintQueue::moveAparte() {
    const std::string& arquivo = opcoes_.arquivo;
    std::error_code ec;
    std::string aparte = arquivo + ".damaged-" + carimboLocal();
    for (int n = 2; std::filesystem::exists(aparte, ec); ++n)
        aparte = arquivo + ".damaged-" + carimboLocal() + "-" + std::to_string(n);
    std::filesystem::rename(arquivo, aparte, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        indisponivel(ec.value(), "is damaged and could not be moved aside: " + arquivo);
        return;
    }
    moverAparte_ = false;
    // Kept aside for the owner, never written over; what was read goes on in a file of its own.
    log::warn("", "print queue file " + arquivo + " was damaged" +
                      (danoLido_.empty() ? "" : " (" + danoLido_ + ")") + ": moved aside to " + aparte +
                      "; " + std::to_string(fila_.size()) + " prints read from it are kept");
    danificado_ += ", moved aside to " + aparte;
    if (!danoLido_.empty()) danificado_ += "; " + danoLido_;
    if (!perdidasAparte_.empty()) danificado_ += "; tickets lost: " + perdidasAparte_;
}

}  // namespace quorvel::printing
