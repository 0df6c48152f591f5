#include "printing/print_queue.h"

#include <algorithm>
#include <map>

#include "platform/log.h"
#include "printing/port_connection.h"
#include "printing/printer_error.h"

namespace quorvel::printing {

PrintQueue::PrintQueue(Options o) : opcoes_(o) {
    thread_ = std::thread([this] { loop(); });
}

PrintQueue::~PrintQueue() {
    {
        std::lock_guard lock(m_);
        parar_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (const auto& e : fila_)
        log::warn("", "print not sent, server stopping: " + e.job.rotulo + " on " + e.job.porta.destino());
}

void PrintQueue::enqueue(PrintJob job) {
    {
        std::lock_guard lock(m_);
        auto agora = Clock::now();
        log::info("", "print queued for another try: " + job.rotulo + " on " + job.porta.destino());
        fila_.push_back(Entry{proximoId_++, std::move(job), 1, agora, agora + opcoes_.intervalo, {}});
    }
    cv_.notify_all();
}

std::vector<PendingPrint> PrintQueue::pending() const {
    std::lock_guard lock(m_);
    std::vector<PendingPrint> out;
    for (const auto& e : fila_)
        out.push_back({e.job.rotulo, e.job.porta.destino(), e.tentativas, e.ultimoErro});
    return out;
}

void PrintQueue::retryNow() {
    pass(true);
}

bool PrintQueue::tenta(const PrintJob& job, std::string& erro) const {
    try {
        enviaParaPorta(job.porta, job.bytes, job.verificarStatus, opcoes_.timeouts);
        return true;
    } catch (const std::exception& e) {
        erro = e.what();
        return false;
    }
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
        {
            std::lock_guard lock(m_);
            if (parar_) return;
            auto it = std::find_if(fila_.begin(), fila_.end(), [&](const Entry& e) { return e.id == id; });
            if (it == fila_.end()) continue;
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
        }
        std::string erro;
        bool ok = tenta(job, erro);
        std::lock_guard lock(m_);
        auto it = std::find_if(fila_.begin(), fila_.end(), [&](const Entry& e) { return e.id == id; });
        if (it == fila_.end()) continue;
        ++it->tentativas;
        std::string tentativas = std::to_string(it->tentativas) + " tries";
        auto agora = Clock::now();
        if (ok) {
            log::info("", "printed after " + tentativas + ": " + job.rotulo + " on " + job.porta.destino());
            fila_.erase(it);
            continue;
        }
        retidas[job.porta.destino()] = agora + opcoes_.intervalo;
        if (agora - it->desde >= opcoes_.prazo) {
            log::warn("", "print given up after " + tentativas + ": " + job.rotulo + " on " +
                              job.porta.destino() + ": " + erro);
            fila_.erase(it);
            continue;
        }
        it->ultimoErro = erro;
        it->proxima = agora + opcoes_.intervalo;
        log::debug("", "print still failing (" + tentativas + "): " + job.rotulo + ": " + erro);
    }
}

void PrintQueue::loop() {
    std::unique_lock lock(m_);
    while (!parar_) {
        if (fila_.empty()) {
            cv_.wait(lock);
            continue;
        }
        auto proxima = std::min_element(fila_.begin(), fila_.end(), [](const Entry& a, const Entry& b) {
                           return a.proxima < b.proxima;
                       })->proxima;
        if (proxima > Clock::now()) {
            cv_.wait_until(lock, proxima);
            continue;
        }
        lock.unlock();
        pass(false);
        lock.lock();
    }
}

}  // namespace quorvel::printing
