#pragma once
#include <functional>
#include <memory>

#include "orders/vista_mesas.h"
#include "platform/ui/session.h"
#include "session/ao_vivo.h"

namespace quorvel {

// Keeps a map in step with the tables' shared view while it lives: when the view changes, the
// map is rebuilt on the session's own thread and the browser is told over its push channel, so
// that a table another waiter opened shows without waiting for the map's timer.
class MapaAoVivo : public AoVivo {
  public:
    // `atualiza` rebuilds the map; it runs on the session's thread, never after this is gone.
    // `espera` (see AoVivo::esperaPor), when given, may leave the session asleep.
    MapaAoVivo(ui::Session& session, const std::shared_ptr<VistaMesas>& vista, std::function<void()> atualiza,
               std::function<Decisao(const std::shared_ptr<ui::Session>&, const Retorno&)> espera = {})
        : AoVivo(session, std::move(atualiza)) {
        if (espera) esperaPor(std::move(espera));
        segue<EstadoMesas>(vista);
    }
};

}  // namespace quorvel
