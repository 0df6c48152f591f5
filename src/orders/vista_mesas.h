#pragma once
// One view of the table states per database, shared by every session of the server: the maps and
// the main menu's counters read it instead of asking the database for every table on every tick.
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orders/model.h"
#include "orders/vista_periodica.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/value.h"
#include "platform/fixed.h"

namespace quorvel {

// What the lines of a header add up to: it changes when a line is added, deleted, moved in or out,
// sent, taken by its ticket or made, so that a screen showing the lines knows it must read them
// again.
struct ResumoLinhas {
    std::int64_t linhas = 0;
    std::int64_t maiorSequencia = 0, somaSequencias = 0, somaProdutos = 0, somaControles = 0;
    std::int64_t impressas = 0;  // imprimiuproducao 'SIM'
    std::int64_t prontas = 0;    // produziu 'SIM'
    std::int64_t notas = 0;      // the characters of their notes
    Fixed total, quantidade;
    bool operator==(const ResumoLinhas&) const = default;
};

// One header row of `fecorca` as the maps read it.
struct CabecalhoMapa {
    std::optional<std::int64_t> numero;  // null in a header without a number
    std::int64_t numeromesajunta = 0;    // 0 also when null
    std::string mesafecha;               // "NAO" when null
    db::Value hora;                      // of the last line by number; the header's own without lines
    db::Value data;                      // the date of that same line (or of the header)
    std::int64_t naoEnviadas = 0;        // lines without a control number: not sent to production
    bool comanda = false;                // comanda = 'SIM' (the menu's tab count)
    bool listada = false;                // coalesce(comanda,'') like 'SIM' (the tab map's list)
    bool aberta = false;                 // an open table that is not a tab (the menu's table count)
    ResumoLinhas resumo;                 // of its lines, for the screens that show them
    bool operator==(const CabecalhoMapa& o) const;
};

// How table `c` shows on the map at `agora`: joined, in closing, open, or idle when open, joined
// into none and nothing was ordered for longer than `limiteMinutos`. Times of day only, as the
// back office compares them: a line from before midnight is not idle just after it.
model::EstadoMesa estadoNoMapa(const CabecalhoMapa& c, std::int64_t limiteMinutos, const TimeOfDay& agora);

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
    bool mesmoQue(const EstadoMesas& o) const { return cabecalhos == o.cabecalhos; }

  private:
    friend class VistaMesas;
    std::map<std::int64_t, std::size_t> porNumero_;  // first header of each positive number
};

// The shared view of the table states of one database (see VistaPeriodica): what the maps and
// the main menu's counters read instead of asking the database for every table on every tick.
class VistaMesas : public VistaPeriodica<EstadoMesas> {
  public:
    // With `tempos` (courses on) a held line is not counted as not sent.
    VistaMesas(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
               std::chrono::milliseconds intervalo, bool tempos = false);

    // The statement of a refresh.
    static std::string sql(bool tempos = false);

  private:
    static std::shared_ptr<EstadoMesas> le(db::Connection& conexao, bool tempos);
};

// The key of a database in the views kept per database.
std::string chaveDoBanco(const db::ConnectParams& p);

// The views of the databases the sessions work in, one per database.
class VistasMesas {
  public:
    VistasMesas(std::shared_ptr<db::AttachmentPool> pool, std::chrono::milliseconds intervalo)
        : pool_(std::move(pool)), intervalo_(intervalo) {}
    std::shared_ptr<VistaMesas> de(const db::ConnectParams& params);
    // Whether the courses are on in a database, asked when its view is made (before any is).
    void usaTempos(std::function<bool(const db::ConnectParams&)> comTempos) {
        comTempos_ = std::move(comTempos);
    }
    // Every view's statements so far.
    std::uint64_t leituras() const;

  private:
    std::shared_ptr<db::AttachmentPool> pool_;
    std::chrono::milliseconds intervalo_;
    std::function<bool(const db::ConnectParams&)> comTempos_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<VistaMesas>> vistas_;
};

}  // namespace quorvel
