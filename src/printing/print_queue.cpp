#include "printing/print_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/log.h"
#include "printing/port_connection.h"
#include "printing/printer_error.h"
#include "printing/unique_fd.h"

namespace quorvel::printing {
namespace {
// Version 2 adds each job's state and what decides it; version 1 files are still read.
constexpr const char* kCabecalhoV1 = "quorvel-fila-impressao 1";
constexpr const char* kCabecalho = "quorvel-fila-impressao 2";
constexpr std::size_t kCamposV1 = 15;
constexpr std::size_t kCampos = 21;
constexpr std::size_t kImpressosLembrados = 256;
constexpr std::size_t kSemImpressaoLembradas = 4096;

// The sector of a ticket, from its label ("Mesa 12, COZINHA").
std::string setorDoRotulo(const std::string& rotulo) {
    const auto p = rotulo.find(", ");
    return p == std::string::npos ? rotulo : rotulo.substr(p + 2);
}

std::string hex(std::string_view s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2 + 1);
    out += '=';  // an empty text stays a field of its own
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

std::string unhex(std::string_view s) {
    if (s.empty() || s[0] != '=' || s.size() % 2 != 1) throw std::runtime_error("campo inválido");
    auto v = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::runtime_error("campo inválido");
    };
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); i += 2) out += static_cast<char>(v(s[i]) * 16 + v(s[i + 1]));
    return out;
}

template <class T>
T numero(std::string_view s) {
    T v{};
    auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || fim != s.data() + s.size())
        throw std::runtime_error("campo inválido");
    return v;
}

// The status column: bit 0 asks the status first, bit 1 asks the printer to confirm the ticket.
int opcoesDeStatus(const PrintJob& j) {
    return (j.verificarStatus ? 1 : 0) | (j.confirmarRecebimento ? 2 : 0);
}

bool marca(std::string_view s) {
    if (s == "0") return false;
    if (s == "1") return true;
    throw std::runtime_error("campo inválido");
}

std::vector<std::string> campos(std::string_view linha, char sep = '\t') {
    std::vector<std::string> out;
    std::size_t ini = 0;
    for (;;) {
        auto fim = linha.find(sep, ini);
        out.emplace_back(
            linha.substr(ini, fim == std::string_view::npos ? std::string_view::npos : fim - ini));
        if (fim == std::string_view::npos) return out;
        ini = fim + 1;
    }
}

// "=" then "sequencia:valor" pairs separated by commas.
std::string codificaLinhas(const std::vector<std::pair<std::int64_t, std::int64_t>>& linhas) {
    std::string out = "=";
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(linhas[i].first) + ':' + std::to_string(linhas[i].second);
    }
    return out;
}

std::vector<std::pair<std::int64_t, std::int64_t>> leLinhas(std::string_view s) {
    if (s.empty() || s[0] != '=') throw std::runtime_error("campo inválido");
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    if (s.size() == 1) return out;
    for (const auto& par : campos(s.substr(1), ',')) {
        auto dois = campos(par, ':');
        if (dois.size() != 2) throw std::runtime_error("campo inválido");
        out.emplace_back(numero<std::int64_t>(dois[0]), numero<std::int64_t>(dois[1]));
    }
    return out;
}

std::string mensagemDoSistema(int erro) {
    return std::error_code(erro, std::generic_category()).message();
}

// Replaces `arquivo` with `texto` through a synced temporary file and a synced rename, so that a
// stop at any moment leaves either the old file or the new one. Answers why it failed, or empty.
std::string escreveArquivo(const std::string& arquivo, const std::string& texto) {
    const std::string temp = arquivo + ".tmp";
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) return mensagemDoSistema(errno);
    for (std::size_t feito = 0; feito < texto.size();) {
        auto n = ::write(fd.get(), texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? mensagemDoSistema(errno) : "nothing written";
        feito += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return mensagemDoSistema(errno);
    fd.reset();
    if (::rename(temp.c_str(), arquivo.c_str()) != 0) return mensagemDoSistema(errno);
    // The rename itself lasts only once the folder is synced.
    auto pasta = std::filesystem::path(arquivo).parent_path();
    UniqueFd dir(::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0) return mensagemDoSistema(errno);
    return {};
}

std::string carimboLocal() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}
// Holds `arquivo` for this process alone, as long as the returned descriptor lives. The queue's
// file is replaced at every write, so the lock is taken on a file of its own beside it. Two
// processes on one queue file would each overwrite the other's tickets.
UniqueFd travaArquivo(const std::string& arquivo) {
    const std::string nome = arquivo + ".lock";
    UniqueFd fd(::open(nome.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd)
        throw std::runtime_error("cannot open the print queue's lock file " + nome + ": " +
                                 mensagemDoSistema(errno));
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            throw std::runtime_error("cannot lock the print queue file " + arquivo + ": " +
                                     mensagemDoSistema(errno));
        char dono[32] = {};
        const ssize_t n = ::pread(fd.get(), dono, sizeof dono - 1, 0);
        std::string quem = n > 0 ? std::string(dono, static_cast<std::size_t>(n)) : std::string();
        while (!quem.empty() && (quem.back() == '\n' || quem.back() == ' ')) quem.pop_back();
        throw std::runtime_error("the print queue file " + arquivo + " is in use by another Quorvel" +
                                 (quem.empty() ? std::string() : " (process " + quem + ")") +
                                 ": give each Quorvel its own printers.queue_file");
    }
    // Who holds it, for the message of the next one that tries.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(fd.get(), pid.data(), pid.size(), 0);
    }
    return fd;
}
}  // namespace

PrintQueue::PrintQueue(Options o) : opcoes_(std::move(o)) {
    if (!opcoes_.arquivo.empty()) {
        std::error_code ec;
        auto pasta = std::filesystem::path(opcoes_.arquivo).parent_path();
        if (!pasta.empty()) std::filesystem::create_directories(pasta, ec);
        trava_ = travaArquivo(opcoes_.arquivo);
    }
    carrega();
    {
        // At once: a file that cannot be written shows on the health page before a ticket needs it,
        // and a file of an older version is brought to the current one.
        std::lock_guard lock(m_);
        grava();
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
    const bool guardado = !opcoes_.arquivo.empty() && falhaGravar_.empty();
    for (const auto& e : fila_) {
        if (e.desistiu) continue;
        log::warn(
            "", std::string(!guardado                        ? "print not sent, server stopping: "
                            : e.estado == Estado::confirmado ? "print kept for the next start: "
                                                             : "print kept for the next start, undecided: ") +
                    e.job.rotulo + " on " + e.job.porta.destino());
    }
}

std::deque<PrintQueue::Entry>::iterator PrintQueue::acha(std::size_t id) {
    return std::find_if(fila_.begin(), fila_.end(), [&](const Entry& e) { return e.id == id; });
}

std::mutex& PrintQueue::travaDaPorta(const std::string& destino) {
    return travas_[destino];
}

bool PrintQueue::foiImpresso(std::size_t id) const {
    return std::find(impressos_.begin(), impressos_.end(), id) != impressos_.end();
}

std::size_t PrintQueue::prepara(PrintJob job) {
    std::lock_guard lock(m_);
    auto agora = Clock::now();
    Entry e;
    e.id = proximoId_++;
    e.job = std::move(job);
    e.estado = Estado::preparado;
    e.desde = e.proxima = agora;
    fila_.push_back(std::move(e));
    grava();
    return fila_.back().id;
}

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
    cv_.notify_all();
}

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
        return Tentativa{false, false, "impressora com pedido anterior pendente: " + t->erro};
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
    if (danificado_.empty()) return falhaGravar_;
    if (falhaGravar_.empty()) return danificado_;
    return danificado_ + "; " + falhaGravar_;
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
        // A prepared entry's unit of work is still running; the waiter is about to be told.
        if (e.estado == Estado::preparado || e.job.mesa != mesa ||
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
                            const std::function<void()>& antesDoPrimeiroByte) const {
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
        if (antesDoPrimeiroByte) antesDoPrimeiroByte();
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
        if (porta && porta->enviados() > 0) t.podeTerSaido = true;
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
        if (it == fila_.end() || it->podeTerSaido) return;
        it->podeTerSaido = true;
        grava();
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
    if (agora - it->desde >= opcoes_.prazo) {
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

void PrintQueue::pass(bool todos) {
    std::lock_guard umPorVez(passe_);
    resolve(todos);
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

void PrintQueue::grava() {
    if (opcoes_.arquivo.empty()) return;
    std::ostringstream out;
    out << kCabecalho << '\n';
    const auto agoraSteady = Clock::now();
    const auto agoraSistema = std::chrono::system_clock::now();
    for (const auto& e : fila_) {
        auto desde = std::chrono::duration_cast<std::chrono::seconds>(
                         (agoraSistema - (agoraSteady - e.desde)).time_since_epoch())
                         .count();
        const PortAddress& p = e.job.porta;
        const Testemunha& w = e.job.testemunha;
        const char estado = e.estado == Estado::confirmado ? 'c' : e.estado == Estado::preparado ? 'p' : 'u';
        out << desde << '\t' << e.tentativas << '\t' << (e.podeTerSaido ? 1 : 0) << '\t'
            << (e.desistiu ? 1 : 0) << '\t' << hex(e.job.rotulo) << '\t' << hex(e.ultimoErro) << '\t'
            << hex(p.texto) << '\t' << (p.tcp ? 1 : 0) << '\t' << hex(p.path) << '\t' << hex(p.host) << '\t'
            << p.port << '\t' << opcoesDeStatus(e.job) << '\t' << hex(e.job.bytes) << '\t'
            << hex(e.job.bytesSegundaVia) << '\t' << hex(e.job.mesa) << '\t' << estado << '\t'
            << static_cast<int>(w.tipo) << '\t' << hex(w.host) << '\t' << hex(w.path) << '\t' << w.mesa
            << '\t' << codificaLinhas(w.linhas) << '\n';
    }
    const std::string erro = escreveArquivo(opcoes_.arquivo, out.str());
    if (erro.empty()) {
        if (!falhaGravar_.empty()) log::info("", "print queue written again to " + opcoes_.arquivo);
        falhaGravar_.clear();
        return;
    }
    if (falhaGravar_.empty())
        log::warn("", "print queue could not be written to " + opcoes_.arquivo + ": " + erro +
                          "; the pending prints are kept in memory only until a write works");
    falhaGravar_ = "print queue file could not be written: " + opcoes_.arquivo + ": " + erro;
}

void PrintQueue::carrega() {
    const std::string arquivo = opcoes_.arquivo;
    std::error_code ec;
    if (arquivo.empty() || !std::filesystem::exists(arquivo, ec)) return;
    std::ifstream in(arquivo, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        // Never overwrite what could not be read.
        log::error("",
                   "print queue file " + arquivo + " could not be read; the queue is kept in memory only");
        danificado_ = "print queue file could not be read: " + arquivo + " (kept in memory only)";
        opcoes_.arquivo.clear();
        return;
    }
    std::vector<std::string> linhas;
    bool ultimaInteira = true;  // every line the queue writes ends with a newline
    for (std::size_t ini = 0; ini < texto.size();) {
        auto fim = texto.find('\n', ini);
        if (fim == std::string::npos) {
            linhas.push_back(texto.substr(ini));
            ultimaInteira = false;
            break;
        }
        linhas.push_back(texto.substr(ini, fim - ini));
        ini = fim + 1;
    }
    if (linhas.empty()) return;
    const int versao = linhas[0] == kCabecalho ? 2 : linhas[0] == kCabecalhoV1 ? 1 : 0;
    bool danificado = versao == 0;
    std::vector<std::string> perdidas;  // what could be told of each entry not read

    const auto agoraSteady = Clock::now();
    const auto agoraSistema = std::chrono::system_clock::now();
    auto le = [&](const std::string& linha) {
        auto c = campos(linha);
        if (c.size() != kCamposV1 && c.size() != kCampos) throw std::runtime_error("campos");
        Entry e;
        auto desde = std::chrono::system_clock::time_point(std::chrono::seconds(numero<std::int64_t>(c[0])));
        e.desde = agoraSteady - std::chrono::duration_cast<Clock::duration>(agoraSistema - desde);
        e.tentativas = numero<int>(c[1]);
        e.podeTerSaido = marca(c[2]);
        e.desistiu = marca(c[3]);
        e.job.rotulo = unhex(c[4]);
        e.ultimoErro = unhex(c[5]);
        e.job.porta.texto = unhex(c[6]);
        e.job.porta.tcp = marca(c[7]);
        e.job.porta.path = unhex(c[8]);
        e.job.porta.host = unhex(c[9]);
        e.job.porta.port = numero<int>(c[10]);
        const int status = numero<int>(c[11]);
        if (status < 0 || status > 3) throw std::runtime_error("status");
        e.job.verificarStatus = (status & 1) != 0;
        e.job.confirmarRecebimento = (status & 2) != 0;
        e.job.bytes = unhex(c[12]);
        e.job.bytesSegundaVia = unhex(c[13]);
        e.job.mesa = unhex(c[14]);
        if (c.size() == kCampos) {
            if (c[15] == "c")
                e.estado = Estado::confirmado;
            else if (c[15] == "p" || c[15] == "u")
                // Written before a commit whose outcome this run cannot know.
                e.estado = Estado::indeciso;
            else
                throw std::runtime_error("estado");
            const int tipo = numero<int>(c[16]);
            if (tipo < 0 || tipo > static_cast<int>(Testemunha::Tipo::cancelamento))
                throw std::runtime_error("testemunha");
            e.job.testemunha.tipo = static_cast<Testemunha::Tipo>(tipo);
            e.job.testemunha.host = unhex(c[17]);
            e.job.testemunha.path = unhex(c[18]);
            e.job.testemunha.mesa = numero<std::int64_t>(c[19]);
            e.job.testemunha.linhas = leLinhas(c[20]);
        }
        // Everything taken up is tried (or asked about) at once: its table has waited long enough.
        e.proxima = agoraSteady;
        return e;
    };
    for (std::size_t i = versao == 0 ? 0 : 1; i < linhas.size(); ++i) {
        const std::string& linha = linhas[i];
        if (linha.empty()) continue;
        try {
            if (i + 1 == linhas.size() && !ultimaInteira) throw std::runtime_error("linha incompleta");
            Entry e = le(linha);
            e.id = proximoId_++;
            const std::string nome = e.job.rotulo + " on " + e.job.porta.destino();
            if (e.desistiu)
                log::info("", "print given up earlier, to be told: " + nome);
            else if (e.estado == Estado::indeciso)
                log::info(
                    "", "print taken up again from the last run, undecided until the database says: " + nome);
            else
                log::info("", std::string("print taken up again from the last run") +
                                  (e.podeTerSaido ? " (as a second copy): " : ": ") + nome);
            fila_.push_back(std::move(e));
        } catch (const std::exception&) {
            // A damaged header is not an entry of its own (it may also be an entry whose header was lost).
            if (i == 0) continue;
            danificado = true;
            std::string nome = "line " + std::to_string(i + 1);
            try {
                auto c = campos(linha);
                if (c.size() > 4)
                    if (auto rotulo = unhex(c[4]); !rotulo.empty())
                        nome = "\"" + rotulo + "\" (" + nome + ")";
            } catch (const std::exception&) {
            }
            perdidas.push_back(nome);
        }
    }
    if (!danificado) return;

    // Kept aside for the owner, never overwritten; the entries read go on in a file of their own.
    std::string aparte = arquivo + ".damaged-" + carimboLocal();
    for (int n = 2; std::filesystem::exists(aparte, ec); ++n)
        aparte = arquivo + ".damaged-" + carimboLocal() + "-" + std::to_string(n);
    std::filesystem::rename(arquivo, aparte, ec);
    std::string perdidasTexto;
    for (const auto& p : perdidas) perdidasTexto += (perdidasTexto.empty() ? "" : ", ") + p;
    if (ec) {
        log::error("", "print queue file " + arquivo + " is damaged and could not be moved aside (" +
                           ec.message() + "); the queue is kept in memory only");
        danificado_ =
            "print queue file damaged and could not be moved aside: " + arquivo + " (kept in memory only)";
        opcoes_.arquivo.clear();
    } else {
        log::warn("", "print queue file " + arquivo + " was damaged: moved aside to " + aparte + "; " +
                          std::to_string(fila_.size()) + " prints read from it are kept" +
                          (versao == 0 ? " (its first line was not understood)" : ""));
        danificado_ = "print queue file damaged, moved aside to " + aparte;
    }
    for (const auto& p : perdidas)
        log::warn("", "print queue file " + arquivo + ": an entry could not be read: " + p);
    if (!perdidas.empty()) danificado_ += "; entries not read: " + perdidasTexto;
}

}  // namespace quorvel::printing
