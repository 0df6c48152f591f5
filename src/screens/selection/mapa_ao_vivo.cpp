#include "screens/selection/mapa_ao_vivo.h"

#include <atomic>

namespace quorvel {

struct MapaAoVivo::Estado {
    std::atomic<bool> pendente{false};  // a rebuild is queued on the session
    std::function<void()> atualiza;     // touched on the session's thread only
};

MapaAoVivo::MapaAoVivo(ui::Session& session, const std::shared_ptr<VistaMesas>& vista,
                       std::function<void()> atualiza)
    : estado_(std::make_shared<Estado>()) {
    estado_->atualiza = std::move(atualiza);
    std::weak_ptr<ui::Session> sessao = session.weak_from_this();
    std::weak_ptr<Estado> fraco = estado_;
    // Runs on the view's thread (or another session's): only hands the work to this session.
    inscricao_ = VistaMesas::inscreve(vista, [sessao, fraco] {
        auto e = fraco.lock();
        auto s = sessao.lock();
        if (!e || !s || e->pendente.exchange(true)) return;
        // The session's own thread runs the task, so the raw pointer outlives it; the map may not.
        const bool aceito = s->call([fraco, s = s.get()] {
            auto e = fraco.lock();
            if (!e) return;
            e->pendente = false;
            e->atualiza();
            s->push();
        });
        if (!aceito) e->pendente = false;
    });
}

MapaAoVivo::~MapaAoVivo() = default;

}  // namespace quorvel
