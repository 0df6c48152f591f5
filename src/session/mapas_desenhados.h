#pragma once
// The maps drawn once for every session that shows the same one: when the tables' state changes,
// the first session to redraw a map draws it and the others take its picture over, most of them
// without waking: the round of the one that draws brings it to the browsers that wait for it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "orders/vista_mesas.h"
#include "platform/ui/picture.h"

namespace quorvel {

class MapasDesenhados {
  public:
    using Desenho = std::shared_ptr<const ui::Picture>;
    // How long a picture is taken over after its drawing: what depends on the time of day (a table
    // turning idle) lags behind by as much at most, and the maps' timers draw it at their next tick.
    static constexpr std::chrono::milliseconds kValidade{1000};
    // How long a map nobody draws again is kept (to tell a drawing that changed nothing).
    static constexpr std::chrono::seconds kGuardada{60};

    MapasDesenhados();

    // The picture of map `chave` (the screen and every parameter its drawing reads) for `estado`,
    // drawn less than kValidade ago; else the one `desenha` draws now, kept for the next sessions
    // when not null. Sessions that ask meanwhile wait for that drawing rather than make their own.
    Desenho de(const std::string& chave, const std::shared_ptr<const EstadoMesas>& estado,
               const std::function<Desenho()>& desenha);

    // A session told of a change that waits for another one's drawing instead of waking to take it.
    struct Seguidor {
        std::function<void()> solta;  // it is told of the next change again
        // The picture drawn for the view's latest state, to bring to its browser; null when the
        // round drew none that fits (it wakes and draws as usual).
        std::function<void(Desenho)> leva;
    };
    // The drawing of one map awaited after a change, held by the session that draws it (its redraw)
    // and let go when that is done, or dropped: then every session that waited for it is told.
    class Ronda;
    // A session showing map `chave` told of a change of `vista`: null when another session's round
    // is drawing the map (`seguidor` is told once it is done); else the round this session opens,
    // to hold while it draws.
    std::shared_ptr<Ronda> espera(const std::string& chave, std::weak_ptr<VistaMesas> vista,
                                  Seguidor seguidor);

  private:
    using Estavel = std::chrono::steady_clock;
    struct Entrada {
        std::shared_ptr<const EstadoMesas> estado;  // held: a state is told from another by its address
        Desenho desenho;
        Estavel::time_point quando;
    };
    std::mutex mutex_;  // also held while a picture is drawn
    std::map<std::string, Entrada> mapas_;

    struct Rondas;
    std::shared_ptr<Rondas> rondas_;  // shared with the rounds, which may outlive this
};

}  // namespace quorvel
