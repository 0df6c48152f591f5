#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "orders/vista_periodica.h"
#include "platform/ui/session.h"

namespace quorvel {

// Keeps a screen in step with shared views of the database while it lives: when one it follows
// changes, the screen is redrawn on the session's own thread and the browser is told over its
// push channel, without waiting for a timer. However often the news comes, a session has at most
// one redraw waiting.
class AoVivo {
  public:
    // `atualiza` redraws the screen; it runs on the session's thread, never after this is gone.
    AoVivo(ui::Session& session, std::function<void()> atualiza);
    // The same for a screen that may find nothing of its own changed: `atualiza` answers whether it
    // redrew, and only then is the browser told.
    AoVivo(ui::Session& session, std::function<bool()> atualiza);
    ~AoVivo();
    AoVivo(const AoVivo&) = delete;
    AoVivo& operator=(const AoVivo&) = delete;

    // Follows `vista`: each change of its state redraws the screen.
    template <class E>
    void segue(const std::shared_ptr<VistaPeriodica<E>>& vista) {
        using Inscricao = typename VistaPeriodica<E>::Inscricao;
        inscricoes_.push_back(std::shared_ptr<Inscricao>(VistaPeriodica<E>::inscreve(vista, aviso())));
    }
    // A screen whose news another session may bring to its browser without waking this one (a map
    // drawn once for many phones, see MapasDesenhados): `espera` is asked, on the news's thread,
    // before the session is woken, and answers whether to wake it and what its redraw holds while
    // it runs. When it does not wake it, the screen counts as told until `solta` is called; then
    // `acorda` wakes it as usual (when nothing else is waiting to redraw it meanwhile). Set before
    // the screen follows anything.
    struct Retorno {
        std::function<void()> solta, acorda;
    };
    struct Decisao {
        bool acorda = true;
        std::shared_ptr<void> segura;
    };
    void esperaPor(std::function<Decisao(const std::shared_ptr<ui::Session>&, const Retorno&)> espera);
    // Keeps a subscription elsewhere (made with aviso()) as long as this lives.
    void guarda(std::shared_ptr<void> inscricao) { inscricoes_.push_back(std::move(inscricao)); }
    // What tells this screen of a change; safe from any thread, also after the screen is gone.
    std::function<void()> aviso() const;

  private:
    struct Estado;
    // Queues the redraw on the session; `segura` is held until it has run (or was dropped).
    static void enfileira(const std::shared_ptr<ui::Session>& s, const std::weak_ptr<Estado>& fraco,
                          std::shared_ptr<void> segura);
    std::shared_ptr<Estado> estado_;
    std::weak_ptr<ui::Session> sessao_;
    std::vector<std::shared_ptr<void>> inscricoes_;
};

}  // namespace quorvel
