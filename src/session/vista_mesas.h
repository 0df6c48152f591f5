#pragma once
// One view of the table states per database, shared by every session of the server: the maps and
// the main menu's counters read it instead of asking the database for every table on every tick.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/value.h"

namespace quorvel {

// One header row of `fecorca` as the maps read it.
struct CabecalhoMapa {
    std::optional<std::int64_t> numero;  // null in a header without a number
    std::int64_t numeromesajunta = 0;    // 0 also when null
    std::string mesafecha;               // "NAO" when null
    db::Value hora;                      // of the last line by number; the header's own without lines
    bool comanda = false;                // comanda = 'SIM' (the menu's tab count)
    bool listada = false;                // coalesce(comanda,'') like 'SIM' (the tab map's list)
    bool aberta = false;                 // an open table that is not a tab (the menu's table count)
    bool operator==(const CabecalhoMapa& o) const;
};

// The table states at one moment: every header, or the error of the read that should have
// brought them.
struct EstadoMesas {
    std::vector<CabecalhoMapa> cabecalhos;  // in the order the database returned them
    std::exception_ptr erro;                // the read failed; rethrown to whoever reads the state
    std::string textoErro;                  // its message, to tell one failure from another

    // The header of table `numero` (a positive number), or null when the table is free.
    const CabecalhoMapa* mesa(std::int64_t numero) const;
    // The open tabs' headers with a number, in number order.
    std::vector<const CabecalhoMapa*> comandas() const;
    // The main menu's counters: every tab header; every open table that is not a tab.
    std::size_t qtdComandas() const;
    std::size_t qtdMesasAbertas() const;
    // Raises the read's error, if it failed.
    void confirma() const;

  private:
    friend class VistaMesas;
    std::map<std::int64_t, std::size_t> porNumero_;  // first header of each positive number
};

// The shared view of one database. A read answers a state no older than the refresh interval and
// newer than the last write this server made (invalida); otherwise the reader refreshes it with
// one statement, and readers that come meanwhile wait for that refresh instead of running their
// own. While some session watches (a map is on its screen), a thread of the view refreshes it
// every interval and at once after a write, and tells the watchers when it changed. A failed
// refresh is kept as the state (every reader sees the error) and tried again after the interval.
class VistaMesas {
  public:
    // `intervalo`: how old a state may be. 0 (the tests) reads afresh on every read and has no
    // thread: a write of this server reads the view again at once, on the writer's thread, and
    // tells the watchers; writes from outside reach them with the maps' own reads.
    VistaMesas(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
               std::chrono::milliseconds intervalo);
    ~VistaMesas();
    VistaMesas(const VistaMesas&) = delete;
    VistaMesas& operator=(const VistaMesas&) = delete;

    std::shared_ptr<const EstadoMesas> estado();
    // The last state read, never reading (null before the first read): what a watcher told of a
    // change draws, so that the news never sends every watcher to the database at once.
    std::shared_ptr<const EstadoMesas> ultimo() const;
    // This server wrote a header or a line: the next read refreshes, the watchers' thread at once.
    void invalida();

    // A watcher stays while its handle lives; `mudou` runs on another thread after a refresh that
    // changed the state, and must only hand the news on (Session::call).
    class Inscricao {
      public:
        ~Inscricao();
        Inscricao(const Inscricao&) = delete;
        Inscricao& operator=(const Inscricao&) = delete;

      private:
        friend class VistaMesas;
        Inscricao(std::weak_ptr<VistaMesas> vista, std::uint64_t id) : vista_(std::move(vista)), id_(id) {}
        std::weak_ptr<VistaMesas> vista_;
        std::uint64_t id_;
    };
    static std::unique_ptr<Inscricao> inscreve(const std::shared_ptr<VistaMesas>& vista,
                                               std::function<void()> mudou);

    // Statements run so far (refreshes, failed ones included), for the load benchmark.
    std::uint64_t leituras() const;

    // The statement of a refresh.
    static std::string sql();

  private:
    bool recente(const EstadoMesas* e, std::uint64_t geracao, std::chrono::steady_clock::time_point quando,
                 std::chrono::steady_clock::time_point agora) const;
    std::shared_ptr<const EstadoMesas> atualiza();
    void vigia(std::stop_token stop);
    void desinscreve(std::uint64_t id);

    const std::chrono::milliseconds intervalo_;
    db::Connection conexao_;  // used under refreshMutex_ only

    mutable std::mutex mutex_;
    std::condition_variable_any acorda_;
    std::shared_ptr<const EstadoMesas> estado_;
    std::uint64_t geracaoEstado_ = 0;  // the write generation the state was read after
    std::chrono::steady_clock::time_point lidoEm_;
    std::uint64_t geracao_ = 1;  // counts this server's writes
    std::map<std::uint64_t, std::function<void()>> inscritos_;
    std::uint64_t proximaInscricao_ = 1;
    std::uint64_t leituras_ = 0;

    std::mutex refreshMutex_;
    std::jthread vigia_;  // last: it stops before the rest goes
};

// The views of the databases the sessions work in, one per database.
class VistasMesas {
  public:
    VistasMesas(std::shared_ptr<db::AttachmentPool> pool, std::chrono::milliseconds intervalo)
        : pool_(std::move(pool)), intervalo_(intervalo) {}
    std::shared_ptr<VistaMesas> de(const db::ConnectParams& params);
    // Every view's statements so far.
    std::uint64_t leituras() const;

  private:
    std::shared_ptr<db::AttachmentPool> pool_;
    std::chrono::milliseconds intervalo_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<VistaMesas>> vistas_;
};

}  // namespace quorvel
