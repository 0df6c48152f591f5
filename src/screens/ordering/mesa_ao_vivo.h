#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "orders/vista_mesas.h"
#include "platform/ui/session.h"
#include "session/ao_vivo.h"

namespace quorvel {

// Keeps a screen that shows what one table or tab holds (its lines, its "Enviar" badge) in step
// with the tables' shared view: when that table's header or the sum of its lines changes there
// (a colleague's phone, the kitchen display, the back office), the screen is redrawn on the
// session's own thread and the browser told over its push channel. Another table's change costs
// the screen nothing, and the screen never asks the database on a timer.
class MesaAoVivo {
  public:
    // `numero` answers the table the screen shows now (nullopt: none); `redesenha` draws it again
    // from the database. Both run on the session's thread, never after this is gone.
    MesaAoVivo(ui::Session& session, std::shared_ptr<VistaMesas> vista,
               std::function<std::optional<std::int64_t>()> numero, std::function<void()> redesenha);
    MesaAoVivo(const MesaAoVivo&) = delete;
    MesaAoVivo& operator=(const MesaAoVivo&) = delete;

    // The screen is about to read the table itself: what the view says of it now counts as drawn,
    // so the news of this very change redraws nothing more. Called before the read, so that a
    // change that comes in between is drawn again rather than lost.
    void desenha();
    // The number of lines not sent of the table shown, as the view had it when the screen last
    // drew, so that the badge and the lines drawn with it agree; nullopt when the view could not
    // say (it failed, or no table is shown).
    std::optional<std::int64_t> naoEnviadas() const;

  private:
    // The news of a change of the view: redraws when the table shown changed; whether it did.
    bool mudou();

    std::shared_ptr<VistaMesas> vista_;
    std::function<std::optional<std::int64_t>()> numero_;
    std::function<void()> redesenha_;
    std::optional<std::int64_t> mesa_;        // the table last drawn
    std::optional<CabecalhoMapa> cabecalho_;  // its header then (nullopt: it had none)
    bool lido_ = false;                       // the view answered for it
    AoVivo aoVivo_;                           // last: no news comes in while the rest goes
};

class Tgeral;

// A MesaAoVivo on the session's database; null when the application was wired without the tables'
// view (the screen then reads the database as before, on its own taps only).
std::unique_ptr<MesaAoVivo> segueMesa(Tgeral& g, std::function<std::optional<std::int64_t>()> numero,
                                      std::function<void()> redesenha);

}  // namespace quorvel
