#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orders/cozinha.h"
#include "orders/mesa.h"
#include "orders/vista_esgotados.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "session/ao_vivo.h"
#include "session/cozinhas.h"

namespace quorvel {

class Tgeral;

// The kitchen display at the pass: one card per order sent to its stations, oldest first, with
// its age in colour; a tap on a line marks it ready, a tap on a card's head the whole order. The
// orders marked ready a moment ago can be taken back, the dishes still to make are summed up in a
// strip (where a tap marks a dish sold out, with the sold-out marks on), what a waiter cancels shows
// on its card, and an order's ticket can be asked again. Redrawn as the kitchen's shared view
// changes, never reading the database for itself.
class Tfcozinha : public ui::Form {
  public:
    explicit Tfcozinha(ui::Session& session);

    ui::Panel painelTopo{this, "painelTopo"};
    ui::Label ltitulo{&painelTopo, "ltitulo"};
    ui::Button bdesfaz{&painelTopo, "bdesfaz"};
    ui::Panel painelDesfaz{this, "painelDesfaz"};
    ui::Panel painelTotais{this, "painelTotais"};
    // With courses on: what waits for its course to be fired, greyed.
    ui::Panel painelAguardando{this, "painelAguardando"};
    ui::ScrollBox cartoes{this, "cartoes"};
    ui::Label lvazio{&cartoes, "lvazio"};
    ui::Timer timer{this, "timer"};

    // What the display shows: its stations and the operator's routing of tickets.
    void mostra(std::vector<EstacaoCozinha> estacoes, orders::RotaProducao rota);

    // Redraws everything from the view's last state (read when there is none yet).
    void desenha(std::shared_ptr<const EstadoCozinha> lido = nullptr);
    void marca(const std::vector<LinhaCozinha>& linhas);
    void desfaz(std::uint64_t id);
    // "Reimprimir" on a card: the order's ticket again, as a second copy, to its sector.
    void reimprime(const orders::Mesa& mesa, const std::vector<LinhaCozinha>& linhas);
    void bdesfazClick();
    void timerTimer();

    // The display asks the server this often (milliseconds): a card's age turns with the minute,
    // and a server that stopped answering shows "Reconectando ..." as soon as on the phones' map.
    static constexpr int kIntervalo = 5000;

  protected:
    void onCreate() override;
    bool lateClick(std::string_view control) override;

  private:
    Tgeral& geral() const;
    void desenhaCartao(const orders::Cartao& c);
    void desenhaDesfaz();
    void desenhaTotais(const orders::QuadroDaEstacao& q);
    void desenhaAguardando(const orders::QuadroDaEstacao& q);

    std::vector<EstacaoCozinha> estacoes_;
    orders::RotaProducao rota_;
    std::shared_ptr<VistaCozinha> vista_;
    std::shared_ptr<QuadroCozinha> quadro_;
    std::shared_ptr<VistaEsgotados> esgotados_;  // null while the sold-out marks are off
    std::unique_ptr<AoVivo> aoVivo_;
    bool desfazAberto_ = false;
    std::int64_t minutoDesenhado_ = -1;  // the minute of the last drawing (local time)
    // What each line and card head on the screen marks, and what the last redraws took away (the
    // newest last, a few dozen at most): a tap that crossed a colleague's mark on its way still
    // reaches the lines it meant, so the cook is told they are already done.
    std::map<std::string, std::vector<LinhaCozinha>> naTela_;
    std::deque<std::pair<std::string, std::vector<LinhaCozinha>>> sairam_;
};

}  // namespace quorvel
