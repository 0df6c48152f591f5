#pragma once
// What the kitchen displays of one database share beyond the lines waiting in it: the orders
// marked ready a moment ago (which a display may take back), the lines cancelled while on a
// display, and the ready dishes each table waits for. Kept in memory, by this server only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orders/vista_cozinha.h"
#include "platform/datetime.h"

namespace quorvel {

// A line marked ready by a display, with the mark it had before (null when none), to be put back
// if the display takes the mark back.
struct LinhaPronta {
    LinhaCozinha linha;
    std::optional<std::string> produziuAntes;
};

// One order of a table (a control number) whose lines a display marked ready at once.
struct Pronto {
    std::uint64_t id = 0;
    DateTime quando;
    std::vector<LinhaPronta> linhas;  // of one number and one control number
};

// A line that was on the displays when a waiter deleted it or cancelled its table.
struct Cancelamento {
    std::uint64_t id = 0;
    DateTime quando;
    LinhaCozinha linha;
};

class QuadroCozinha {
  public:
    // `relogio` stamps what happens; what was marked ready may be taken back, and a cancellation
    // stays on the displays, for `lembra`.
    QuadroCozinha(Clock relogio, std::chrono::minutes lembra);

    // A display marked these lines ready: the order joins those that may be taken back, and its
    // table waits for its dishes to be taken. Answers its id.
    std::uint64_t pronto(std::vector<LinhaPronta> linhas);
    // The orders marked ready that may still be taken back, the latest first.
    std::vector<Pronto> prontos() const;
    // Takes order `id` out of those that may be taken back, for a display that takes it back;
    // none when it is no longer there (a colleague took it back, or its time ran out).
    std::optional<Pronto> retira(std::uint64_t id);

    // These lines left the displays with a deletion or a cancellation.
    void cancelados(const std::vector<LinhaCozinha>& linhas);
    // The cancellations still shown, the oldest first.
    std::vector<Cancelamento> cancelamentos() const;
    // A cook saw cancellation `id`: it leaves every display.
    void dispensa(std::uint64_t id);

    // How many ready dishes table (or tab) `numero` waits for.
    int aguardando(std::int64_t numero) const;
    // Every table's count of aguardando() as one text ("5:2,7:1"): the maps drawn with the same
    // marks are the same.
    std::string marcas() const;
    // A waiter opened the table's contents: its ready dishes are on their way.
    void retirados(std::int64_t numero);

    // `mudou` runs (on the thread that made the change) when what is shared here changed, while
    // the handle lives; it must only hand the news on.
    std::shared_ptr<void> inscreve(std::function<void()> mudou);

  private:
    void avisa();
    void esquece(DateTime agora);  // under mutex_

    Clock relogio_;
    std::chrono::minutes lembra_;
    mutable std::mutex mutex_;
    std::uint64_t proximo_ = 1;
    std::vector<Pronto> prontos_;  // oldest first
    std::vector<Cancelamento> cancelamentos_;
    // Ready lines not yet taken, by number: (control number, line number).
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> aguardando_;
    struct Inscritos;
    std::shared_ptr<Inscritos> inscritos_;
};

}  // namespace quorvel
