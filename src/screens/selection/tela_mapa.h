#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "screens/selection/grade_mapa.h"
#include "screens/selection/mapa_ao_vivo.h"

namespace quorvel {

class Tgeral;
class MapasDesenhados;
struct EstadoMesas;

// What the table map and the tab map share: the scroll box of buttons, the bottom panel with
// "Voltar", the 5-second timer and the rebuild whenever the tables' shared view changes. Each map
// draws its own buttons (`desenha`) and answers their taps (`acaoBotao`). The timer and the
// changes draw a map once for every session that shows the same (see MapasDesenhados).
class TelaMapa : public ui::Form {
  public:
    TelaMapa(ui::Session& session, const char* form, const char* caption);

    ui::ScrollBox UnimScrollBox1{this, "UnimScrollBox1"};
    ui::Panel UnimPanel3{this, "UnimPanel3"};
    ui::Button bvolta{&UnimPanel3, "bvolta"};
    ui::Timer timer{this, "timer"};

    // Tap on the button named `nome`.
    virtual void acaoBotao(std::string nome) = 0;
    void bvoltaClick();
    // Redraws the map for `lido` (the tables' states): the buttons every session with the same map
    // shows, drawn by the first of them after a change and shown by the others as it drew them; a
    // failed read is reported by `desenha`.
    void redesenha(std::shared_ptr<const EstadoMesas> lido);

  protected:
    // Rebuilds every button: `lerParametros` with the operator's parameter read first (the timer
    // and the shared view leave it out), `lido` the tables' states to draw (by default read from
    // the shared view).
    virtual void desenha(bool lerParametros, std::shared_ptr<const EstadoMesas> lido) = 0;
    // The empty grid a drawing fills; nullopt when there is nothing left to draw. With
    // `lerParametros`, the operator's parameter is read first, and then the map drawn as every
    // phone with the same map shows it (redesenha): nullopt either way (a failed read was shown).
    std::optional<GradeMapa> comecaDesenho(bool lerParametros);
    // The timer's redraw: the shared view's state, read afresh when it is old.
    void tique();
    // What this map's drawing reads of the session besides the tables' states, the screen's width,
    // the kitchen's marks and the time of day: two sessions with the same draw the same buttons.
    virtual std::string parametrosDesenho() const = 0;

    void onCreate() override;
    void onShow() override;
    // Back on top: drawn again, as when it is shown.
    void onUncovered() override;
    Tgeral& geral() const;

  private:
    std::string chaveDesenho() const;
    // What the session shows of this map when it is told of a change: the map's key, the
    // picture shown and the session's activity then (nothing since means nothing else changed).
    // Written on the session's thread, read on the news's.
    struct Mostrado {
        std::mutex mutex;
        std::string chave;
        std::shared_ptr<const ui::Picture> foto;
        std::uint64_t atividade = 0;
    };
    // Whether the session's redraw on the news waits for another phone's round (see
    // MapasDesenhados::espera) instead of waking.
    static AoVivo::Decisao espera(const std::shared_ptr<Mostrado>& mostrado,
                                  const std::shared_ptr<MapasDesenhados>& desenhos,
                                  const std::weak_ptr<VistaMesas>& vista,
                                  const std::shared_ptr<ui::Session>& sessao, const AoVivo::Retorno& retorno);

    std::shared_ptr<Mostrado> mostrado_ = std::make_shared<Mostrado>();

    std::unique_ptr<MapaAoVivo> aoVivo_;
    std::shared_ptr<void> ouve_;  // the kitchen's marks
};

}  // namespace quorvel
