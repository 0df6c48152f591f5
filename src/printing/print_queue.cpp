#include "printing/print_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/log.h"
#include "printing/port_connection.h"
#include "printing/printer_error.h"

namespace quorvel::printing {
namespace {
constexpr const char* kCabecalhoArquivo = "quorvel-fila-impressao 1";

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

std::vector<std::string> campos(const std::string& linha) {
    std::vector<std::string> out;
    std::istringstream in(linha);
    std::string c;
    while (std::getline(in, c, '\t')) out.push_back(c);
    return out;
}
}  // namespace

PrintQueue::PrintQueue(Options o) : opcoes_(std::move(o)) {
    if (!opcoes_.arquivo.empty()) {
        std::error_code ec;
        auto pasta = std::filesystem::path(opcoes_.arquivo).parent_path();
        if (!pasta.empty()) std::filesystem::create_directories(pasta, ec);
    }
    carrega();
    thread_ = std::thread([this] { loop(); });
}

PrintQueue::~PrintQueue() {
    {
        std::lock_guard lock(m_);
        parar_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (const auto& e : fila_) {
        if (e.desistiu) continue;
        log::warn("", std::string(opcoes_.arquivo.empty() ? "print not sent, server stopping: "
                                                          : "print kept for the next start: ") +
                          e.job.rotulo + " on " + e.job.porta.destino());
    }
}

std::deque<PrintQueue::Entry>::iterator PrintQueue::acha(std::size_t id) {
    return std::find_if(fila_.begin(), fila_.end(), [&](const Entry& e) { return e.id == id; });
}

std::size_t PrintQueue::registra(PrintJob job) {
    std::lock_guard lock(m_);
    auto agora = Clock::now();
    std::size_t id = proximoId_++;
    Entry e{id, std::move(job), 0, agora, agora + opcoes_.intervalo, {}};
    e.retida = true;
    fila_.push_back(std::move(e));
    grava();
    return id;
}

void PrintQueue::descarta(std::size_t id) {
    std::lock_guard lock(m_);
    if (auto it = acha(id); it != fila_.end()) fila_.erase(it);
    grava();
}

Tentativa PrintQueue::tentaAgora(std::size_t id) {
    // Not behind the background's pass: a waiter does not wait for other printers' retries.
    PrintJob job;
    bool segundaVia = false;
    {
        std::lock_guard lock(m_);
        auto it = acha(id);
        if (it == fila_.end()) return Tentativa{false, false, "trabalho fora da fila"};
        it->retida = false;
        it->emUso = true;
        job = it->job;
        segundaVia = it->podeTerSaido;
        grava();
    }
    Tentativa t = tenta(job, segundaVia);
    {
        std::lock_guard lock(m_);
        if (auto it = acha(id); it != fila_.end()) registraResultado(it, t);
        grava();
    }
    if (!t.impresso) {
        log::info("", "print queued for another try" +
                          std::string(t.podeTerSaido ? " as a second copy: " : ": ") + job.rotulo + " on " +
                          job.porta.destino() + ": " + t.erro);
        cv_.notify_all();
    }
    return t;
}

void PrintQueue::enqueue(PrintJob job) {
    {
        std::lock_guard lock(m_);
        auto agora = Clock::now();
        log::info("", "print queued for another try: " + job.rotulo + " on " + job.porta.destino());
        fila_.push_back(Entry{proximoId_++, std::move(job), 1, agora, agora + opcoes_.intervalo, {}});
        grava();
    }
    cv_.notify_all();
}

std::vector<PendingPrint> PrintQueue::pending() const {
    std::lock_guard lock(m_);
    std::vector<PendingPrint> out;
    for (const auto& e : fila_)
        if (!e.desistiu)
            out.push_back({e.job.rotulo, e.job.porta.destino(), e.tentativas, e.ultimoErro, e.podeTerSaido});
    return out;
}

std::vector<PendingPrint> PrintQueue::desistencias(const std::string& mesa) {
    std::lock_guard lock(m_);
    std::vector<PendingPrint> out;
    for (auto it = fila_.begin(); it != fila_.end();) {
        if (it->desistiu && !mesa.empty() && it->job.mesa == mesa) {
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
        auto& p = m[e.job.porta.destino()];
        p.destino = e.job.porta.destino();
        if (!e.desistiu) ++p.pendentes;
    }
    std::vector<EstadoPorta> out;
    for (auto& [_, p] : m) out.push_back(std::move(p));
    return out;
}

void PrintQueue::avisaUmaVez(const std::string& texto) {
    std::lock_guard lock(m_);
    if (avisos_.insert(texto).second) log::info("", texto);
}

void PrintQueue::retryNow() {
    pass(true);
}

Tentativa PrintQueue::tenta(const PrintJob& job, bool segundaVia) const {
    const std::string& bytes = segundaVia && !job.bytesSegundaVia.empty() ? job.bytesSegundaVia : job.bytes;
    Tentativa t;
    std::optional<PortConnection> porta;
    try {
        porta.emplace(PortConnection::open(job.porta, opcoes_.timeouts));
        if (job.verificarStatus) porta->verificaStatus();
        porta->envia(bytes);
        // Every byte is with the port now: a failure from here on may come after the printer
        // took all of it.
        t.podeTerSaido = true;
        porta->fecha();
        t.impresso = true;
        t.podeTerSaido = false;
    } catch (const std::exception& e) {
        t.erro = e.what();
        if (porta && porta->enviados() > 0) t.podeTerSaido = true;
    }
    return t;
}

void PrintQueue::registraResultado(std::deque<Entry>::iterator it, const Tentativa& t) {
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
            log::info("", "printed after " + tentativas + (it->podeTerSaido ? " (second copy): " : ": ") +
                              it->job.rotulo + " on " + destino);
        fila_.erase(it);
        return;
    }
    if (t.podeTerSaido && !it->podeTerSaido)
        log::warn("",
                  "print stopped after part of it may have reached the paper; it goes again as a second "
                  "copy: " +
                      it->job.rotulo + " on " + destino + ": " + t.erro);
    ++porta.falhas;
    it->podeTerSaido = it->podeTerSaido || t.podeTerSaido;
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

void PrintQueue::pass(bool todos) {
    std::lock_guard umPorVez(passe_);
    std::vector<std::size_t> ids;
    {
        std::lock_guard lock(m_);
        for (const auto& e : fila_) ids.push_back(e.id);
    }
    // Ports whose earlier job is not through, with the time of its next try: later jobs of the
    // port wait for it, so that they print in order.
    std::map<std::string, Clock::time_point> retidas;
    for (std::size_t id : ids) {
        PrintJob job;
        bool segundaVia = false;
        {
            std::lock_guard lock(m_);
            if (parar_) return;
            auto it = acha(id);
            if (it == fila_.end() || it->retida || it->emUso || it->desistiu) continue;
            std::string destino = it->job.porta.destino();
            if (auto r = retidas.find(destino); r != retidas.end()) {
                it->proxima = std::max(it->proxima, r->second);
                continue;
            }
            if (!todos && it->proxima > Clock::now()) {
                retidas[destino] = it->proxima;
                continue;
            }
            job = it->job;
            segundaVia = it->podeTerSaido;
            it->emUso = true;
            grava();
        }
        Tentativa t = tenta(job, segundaVia);
        std::lock_guard lock(m_);
        auto it = acha(id);
        if (it == fila_.end()) continue;
        registraResultado(it, t);
        if (!t.impresso) retidas[job.porta.destino()] = Clock::now() + opcoes_.intervalo;
        grava();
    }
}

void PrintQueue::loop() {
    std::unique_lock lock(m_);
    while (!parar_) {
        auto proxima = Clock::time_point::max();
        for (const auto& e : fila_)
            if (!e.retida && !e.emUso && !e.desistiu) proxima = std::min(proxima, e.proxima);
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

void PrintQueue::grava() const {
    if (opcoes_.arquivo.empty()) return;
    std::ostringstream out;
    out << kCabecalhoArquivo << '\n';
    const auto agoraSteady = Clock::now();
    const auto agoraSistema = std::chrono::system_clock::now();
    for (const auto& e : fila_) {
        auto desde = std::chrono::duration_cast<std::chrono::seconds>(
                         (agoraSistema - (agoraSteady - e.desde)).time_since_epoch())
                         .count();
        // A job handed over or being tried when the program stops may have reached the paper.
        const bool podeTerSaido = e.podeTerSaido || e.retida || e.emUso;
        const PortAddress& p = e.job.porta;
        out << desde << '\t' << e.tentativas << '\t' << (podeTerSaido ? 1 : 0) << '\t' << (e.desistiu ? 1 : 0)
            << '\t' << hex(e.job.rotulo) << '\t' << hex(e.ultimoErro) << '\t' << hex(p.texto) << '\t'
            << (p.tcp ? 1 : 0) << '\t' << hex(p.path) << '\t' << hex(p.host) << '\t' << p.port << '\t'
            << (e.job.verificarStatus ? 1 : 0) << '\t' << hex(e.job.bytes) << '\t'
            << hex(e.job.bytesSegundaVia) << '\t' << hex(e.job.mesa) << '\n';
    }
    const std::string texto = out.str();
    const std::string temp = opcoes_.arquivo + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (std::size_t feito = 0; ok && feito < texto.size();) {
        auto n = ::write(fd, texto.data() + feito, texto.size() - feito);
        if (n <= 0)
            ok = false;
        else
            feito += static_cast<std::size_t>(n);
    }
    if (fd >= 0) {
        ok = ok && ::fsync(fd) == 0;
        ::close(fd);
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, opcoes_.arquivo, ec);
    if (ok && !ec) {
        falhouGravar_ = false;
    } else if (!falhouGravar_) {
        falhouGravar_ = true;
        log::warn("", "print queue could not be written to " + opcoes_.arquivo +
                          ": the pending prints are kept in memory only");
    }
}

void PrintQueue::carrega() {
    if (opcoes_.arquivo.empty() || !std::filesystem::exists(opcoes_.arquivo)) return;
    std::ifstream in(opcoes_.arquivo, std::ios::binary);
    std::string linha;
    if (!std::getline(in, linha) || linha != kCabecalhoArquivo) {
        log::warn("", "print queue file " + opcoes_.arquivo + " not understood; left as it is");
        opcoes_.arquivo.clear();  // never overwrite what we cannot read
        return;
    }
    const auto agoraSteady = Clock::now();
    const auto agoraSistema = std::chrono::system_clock::now();
    while (std::getline(in, linha)) {
        if (linha.empty()) continue;
        try {
            auto c = campos(linha);
            if (c.size() != 15) throw std::runtime_error("campos");
            Entry e;
            e.id = proximoId_++;
            auto desde = std::chrono::system_clock::time_point(std::chrono::seconds(std::stoll(c[0])));
            e.desde = agoraSteady - std::chrono::duration_cast<Clock::duration>(agoraSistema - desde);
            e.proxima = agoraSteady + opcoes_.intervalo;
            e.tentativas = std::stoi(c[1]);
            e.podeTerSaido = c[2] == "1";
            e.desistiu = c[3] == "1";
            e.job.rotulo = unhex(c[4]);
            e.ultimoErro = unhex(c[5]);
            e.job.porta.texto = unhex(c[6]);
            e.job.porta.tcp = c[7] == "1";
            e.job.porta.path = unhex(c[8]);
            e.job.porta.host = unhex(c[9]);
            e.job.porta.port = std::stoi(c[10]);
            e.job.verificarStatus = c[11] == "1";
            e.job.bytes = unhex(c[12]);
            e.job.bytesSegundaVia = unhex(c[13]);
            e.job.mesa = unhex(c[14]);
            log::info("", std::string(e.desistiu ? "print given up earlier, to be told: "
                                                 : "print taken up again from the last run") +
                              (e.podeTerSaido && !e.desistiu ? " (as a second copy): " : ": ") +
                              e.job.rotulo + " on " + e.job.porta.destino());
            fila_.push_back(std::move(e));
        } catch (const std::exception&) {
            log::warn("", "print queue file " + opcoes_.arquivo + ": a damaged entry was skipped");
        }
    }
}

}  // namespace quorvel::printing
