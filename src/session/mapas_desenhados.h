#pragma once
// The maps drawn once for every session that shows the same one: when the tables' state changes,
// the first session to redraw a map draws it and the others take its picture over.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

    // The picture of map `chave` (the screen and every parameter its drawing reads) for `estado`,
    // drawn less than kValidade ago; else the one `desenha` draws now, kept for the next sessions
    // when not null. Sessions that ask meanwhile wait for that drawing rather than make their own.
    Desenho de(const std::string& chave, const std::shared_ptr<const EstadoMesas>& estado,
               const std::function<Desenho()>& desenha);

  private:
    using Estavel = std::chrono::steady_clock;
    struct Entrada {
        std::shared_ptr<const EstadoMesas> estado;  // held: a state is told from another by its address
        Desenho desenho;
        Estavel::time_point quando;
    };
    std::mutex mutex_;  // also held while a picture is drawn
    std::map<std::string, Entrada> mapas_;
};

}  // namespace quorvel
