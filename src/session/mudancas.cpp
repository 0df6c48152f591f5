#include "session/mudancas.h"

#include <algorithm>
#include <vector>

namespace quorvel {

Mudancas::Mudancas() : ouvintes_(std::make_shared<Lista>()) {}

std::shared_ptr<void> Mudancas::escuta(Ouvinte ouvinte) {
    auto o = std::make_shared<Ouvinte>(std::move(ouvinte));
    ouvintes_->push_back(o);
    // The handle takes the listener off the list, when the list is still there.
    std::weak_ptr<Lista> lista = ouvintes_;
    return std::shared_ptr<void>(nullptr, [lista, o](void*) {
        if (auto l = lista.lock()) l->remove(o);
    });
}

bool Mudancas::avisa(const Mudanca& m) {
    // A copy: a screen that redraws may close another, which stops listening meanwhile.
    const std::vector<std::shared_ptr<Ouvinte>> agora(ouvintes_->begin(), ouvintes_->end());
    bool algum = false;
    for (const auto& o : agora) {
        // One that stopped listening meanwhile belongs to a screen that may be gone.
        if (std::find(ouvintes_->begin(), ouvintes_->end(), o) == ouvintes_->end()) continue;
        if (o->redesenha) algum = o->redesenha(m) || algum;
    }
    return algum;
}

bool Mudancas::mostra(std::int64_t mesa, bool comanda) const {
    for (const auto& o : *ouvintes_)
        if (o->mostra && o->mostra(mesa, comanda)) return true;
    return false;
}

}  // namespace quorvel
