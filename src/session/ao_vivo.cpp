#include "session/ao_vivo.h"

#include <atomic>

namespace quorvel {

struct AoVivo::Estado {
    std::atomic<bool> pendente{false};  // a redraw is queued on the session, or the news on its way
    std::function<bool()> atualiza;     // touched on the session's thread only
    // Set before any news comes; read on the news's threads.
    std::function<Decisao(const std::shared_ptr<ui::Session>&, const Retorno&)> espera;
};

void AoVivo::enfileira(const std::shared_ptr<ui::Session>& s, const std::weak_ptr<Estado>& fraco,
                       std::shared_ptr<void> segura) {
    // The session's own thread runs the task, so the raw pointer outlives it; the screen may not.
    const bool aceito = s->call([fraco, s = s.get(), segura = std::move(segura)] {
        auto e = fraco.lock();
        if (!e) return;
        e->pendente = false;
        if (e->atualiza()) s->push();
    });
    if (!aceito)
        if (auto e = fraco.lock()) e->pendente = false;
}

AoVivo::AoVivo(ui::Session& session, std::function<void()> atualiza)
    : AoVivo(session, std::function<bool()>([f = std::move(atualiza)] {
                 f();
                 return true;
             })) {}

AoVivo::AoVivo(ui::Session& session, std::function<bool()> atualiza)
    : estado_(std::make_shared<Estado>()), sessao_(session.weak_from_this()) {
    estado_->atualiza = std::move(atualiza);
}

// The subscriptions go first: no news comes in while the rest goes.
AoVivo::~AoVivo() {
    inscricoes_.clear();
}

void AoVivo::esperaPor(std::function<Decisao(const std::shared_ptr<ui::Session>&, const Retorno&)> espera) {
    estado_->espera = std::move(espera);
}

std::function<void()> AoVivo::aviso() const {
    std::weak_ptr<ui::Session> sessao = sessao_;
    std::weak_ptr<Estado> fraco = estado_;
    // Runs on a view's thread (or another session's): only hands the work to this session.
    return [sessao, fraco] {
        auto e = fraco.lock();
        auto s = sessao.lock();
        if (!e || !s || e->pendente.exchange(true)) return;
        std::shared_ptr<void> segura;
        if (e->espera) {
            Retorno retorno{[fraco] {
                                if (auto e = fraco.lock()) e->pendente = false;
                            },
                            [sessao, fraco] {
                                auto e = fraco.lock();
                                auto s = sessao.lock();
                                if (e && s && !e->pendente.exchange(true)) enfileira(s, fraco, nullptr);
                            }};
            Decisao d = e->espera(s, retorno);
            if (!d.acorda) return;
            segura = std::move(d.segura);
        }
        enfileira(s, fraco, std::move(segura));
    };
}

}  // namespace quorvel
