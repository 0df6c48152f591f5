#pragma once
// A view of the database that every session of the server shares, read with one statement: the
// table maps read the tables' states from one, the kitchen displays the lines waiting to be made.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection.h"
#include "platform/log.h"

namespace quorvel {

// A read answers a state no older than the refresh interval and newer than the last write this
// server made (invalida); otherwise the reader refreshes it with the view's statement, and readers
// that come meanwhile wait for that refresh instead of running their own. While some session
// watches, a thread of the view refreshes it every interval and at once after a write, and tells
// the watchers when it changed. A failed refresh is kept as the state (every reader sees the
// error) and tried again after the interval.
//
// `Estado` holds what one refresh read, with `std::exception_ptr erro` and `std::string textoErro`
// for a refresh that failed, and `bool mesmoQue(const Estado&) const`, which compares what was
// read (a watcher is told only of a change).
template <class Estado>
class VistaPeriodica {
  public:
    // Reads a new state with the view's statement on `conexao`; throws when the read fails. It runs
    // on one thread at a time, so it may keep what it needs from one refresh to the next.
    using Leitor = std::function<std::shared_ptr<Estado>(db::Connection& conexao)>;

    // `intervalo`: how old a state may be. 0 (the tests) reads afresh on every read and has no
    // thread: a write of this server reads the view again at once, on the writer's thread, and
    // tells the watchers; writes from outside reach them with the watchers' own reads. `oQue`
    // names what is read, for the log.
    VistaPeriodica(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
                   std::chrono::milliseconds intervalo, Leitor le, std::string oQue)
        : intervalo_(std::max(intervalo, std::chrono::milliseconds(0))),
          conexao_(std::move(params)),
          le_(std::move(le)),
          oQue_(std::move(oQue)) {
        if (pool) conexao_.share(std::move(pool));
        if (intervalo_.count() > 0) vigia_ = std::jthread([this](std::stop_token stop) { vigia(stop); });
    }
    ~VistaPeriodica() {
        vigia_.request_stop();
        acorda_.notify_all();
    }
    VistaPeriodica(const VistaPeriodica&) = delete;
    VistaPeriodica& operator=(const VistaPeriodica&) = delete;

    std::shared_ptr<const Estado> estado() {
        {
            std::lock_guard lock(mutex_);
            if (recente(Estavel::now())) return estado_;
        }
        return atualiza();
    }
    // The last state read, never reading (null before the first read): what a watcher told of a
    // change draws, so that the news never sends every watcher to the database at once.
    std::shared_ptr<const Estado> ultimo() const {
        std::lock_guard lock(mutex_);
        return estado_;
    }
    // This server wrote: the next read refreshes, the watchers' thread at once.
    void invalida() {
        bool agora = false;
        {
            std::lock_guard lock(mutex_);
            ++geracao_;
            acorda_.notify_all();
            agora = intervalo_.count() == 0 && !inscritos_.empty();
        }
        // Without an interval there is no thread: the writer reads the view again for the watchers.
        if (agora) atualiza();
    }

    // A watcher stays while its handle lives; `mudou` runs on another thread after a refresh that
    // changed the state, and must only hand the news on (Session::call).
    class Inscricao {
      public:
        ~Inscricao() {
            if (auto v = vista_.lock()) v->desinscreve(id_);
        }
        Inscricao(const Inscricao&) = delete;
        Inscricao& operator=(const Inscricao&) = delete;

      private:
        friend class VistaPeriodica;
        Inscricao(std::weak_ptr<VistaPeriodica> vista, std::uint64_t id)
            : vista_(std::move(vista)), id_(id) {}
        std::weak_ptr<VistaPeriodica> vista_;
        std::uint64_t id_;
    };
    static std::unique_ptr<Inscricao> inscreve(const std::shared_ptr<VistaPeriodica>& vista,
                                               std::function<void()> mudou) {
        std::lock_guard lock(vista->mutex_);
        const std::uint64_t id = vista->proximaInscricao_++;
        vista->inscritos_.emplace(id, std::move(mudou));
        vista->acorda_.notify_all();
        return std::unique_ptr<Inscricao>(new Inscricao(vista, id));
    }

    // Statements run so far (refreshes, failed ones included), for the load benchmark.
    std::uint64_t leituras() const {
        std::lock_guard lock(mutex_);
        return leituras_;
    }

  private:
    using Estavel = std::chrono::steady_clock;

    // Under mutex_.
    bool recente(Estavel::time_point agora) const {
        return estado_ && geracaoEstado_ == geracao_ && agora - lidoEm_ < intervalo_;
    }

    std::shared_ptr<const Estado> atualiza() {
        // One refresh at a time: whoever waited here takes the one that just ended when it will do.
        std::lock_guard refresh(refreshMutex_);
        std::uint64_t geracao;
        const auto inicio = Estavel::now();
        {
            std::lock_guard lock(mutex_);
            if (recente(inicio)) return estado_;
            geracao = geracao_;
        }
        std::shared_ptr<Estado> novo;
        try {
            novo = le_(conexao_);
        } catch (const std::exception& e) {
            log::warn("", oQue_ + " could not be read: " + e.what());
            novo = std::make_shared<Estado>();
            novo->erro = std::current_exception();
            novo->textoErro = e.what();
        }
        std::vector<std::function<void()>> avisos;
        {
            std::lock_guard lock(mutex_);
            ++leituras_;
            const bool mudou = !estado_ || !estado_->mesmoQue(*novo) ||
                               static_cast<bool>(estado_->erro) != static_cast<bool>(novo->erro) ||
                               estado_->textoErro != novo->textoErro;
            estado_ = novo;
            geracaoEstado_ = geracao;
            lidoEm_ = inicio;
            if (mudou)
                for (const auto& [id, f] : inscritos_) avisos.push_back(f);
        }
        for (auto& f : avisos) {
            try {
                f();
            } catch (const std::exception& e) {
                log::warn("", "a watcher of " + oQue_ + " could not be told of a change: " + e.what());
            }
        }
        return novo;
    }

    void vigia(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            if (!acorda_.wait(lock, stop, [&] { return !inscritos_.empty(); })) break;
            const auto prazo = estado_ ? lidoEm_ + intervalo_ : Estavel::now();
            acorda_.wait_until(lock, stop, prazo,
                               [&] { return geracao_ != geracaoEstado_ || inscritos_.empty(); });
            if (stop.stop_requested()) break;
            if (inscritos_.empty()) continue;
            lock.unlock();
            atualiza();
            lock.lock();
        }
    }

    void desinscreve(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        inscritos_.erase(id);
        acorda_.notify_all();
    }

    const std::chrono::milliseconds intervalo_;
    db::Connection conexao_;  // used under refreshMutex_ only
    Leitor le_;               // likewise
    const std::string oQue_;

    mutable std::mutex mutex_;
    std::condition_variable_any acorda_;
    std::shared_ptr<const Estado> estado_;
    std::uint64_t geracaoEstado_ = 0;  // the write generation the state was read after
    Estavel::time_point lidoEm_;
    std::uint64_t geracao_ = 1;  // counts this server's writes
    std::map<std::uint64_t, std::function<void()>> inscritos_;
    std::uint64_t proximaInscricao_ = 1;
    std::uint64_t leituras_ = 0;

    std::mutex refreshMutex_;
    std::jthread vigia_;  // last: it stops before the rest goes
};

}  // namespace quorvel
