/*
 * Hands out one shared view and one shared board per database, each made on the first request and
 * kept from then on. One mutex guards both maps and the list of sessions. invalida and
 * paraCadaSessao copy what they need under it and call out after letting it go.
 */
#include "session/cozinhas.h"

#include "orders/vista_mesas.h"

namespace quorvel {

Cozinhas::Cozinhas(ConfiguracaoCozinha configuracao, std::shared_ptr<db::AttachmentPool> pool,
                   std::chrono::milliseconds intervalo)
    : configuracao_(std::move(configuracao)), pool_(std::move(pool)), intervalo_(intervalo) {}

std::shared_ptr<VistaCozinha> Cozinhas::vista(const db::ConnectParams& banco) {
    std::lock_guard lock(mutex_);
    auto& v = vistas_[chaveDoBanco(banco)];
    // The view keeps `this` for its clock, so it must not ask the time once this object is gone.
    // comTempos_ runs here with mutex_ held, so it must not call back into a method that locks;
    // unset, it counts as false.
    if (!v)
        v = std::make_shared<VistaCozinha>(
            banco, pool_, intervalo_, [this] { return agora(); }, comTempos_ && comTempos_(banco));
    return v;
}

void Cozinhas::invalida(const db::ConnectParams& banco) {
    std::shared_ptr<VistaCozinha> v;
    {
        std::lock_guard lock(mutex_);
        auto it = vistas_.find(chaveDoBanco(banco));
        if (it == vistas_.end()) return;
        v = it->second;
    }
    v->invalida();
}

std::shared_ptr<QuadroCozinha> Cozinhas::quadro(const db::ConnectParams& banco) {
    std::lock_guard lock(mutex_);
    auto& q = quadros_[chaveDoBanco(banco)];
    if (!q)
        q = std::make_shared<QuadroCozinha>([this] { return agora(); },
                                            std::chrono::minutes(configuracao_.minutosDesfaz));
    return q;
}

std::uint64_t Cozinhas::leituras() const {
    std::lock_guard lock(mutex_);
    std::uint64_t n = 0;
    for (const auto& [k, v] : vistas_) n += v->leituras();
    return n;
}

void Cozinhas::registra(const std::shared_ptr<ui::Session>& sessao) {
    std::lock_guard lock(mutex_);
    std::erase_if(sessoes_, [](const std::weak_ptr<ui::Session>& s) { return s.expired(); });
    sessoes_.push_back(sessao);
}

void Cozinhas::paraCadaSessao(const std::function<void(ui::Session&)>& tarefa) {
    // Strong pointers keep these sessions alive until their call is made, even if the last other
    // owner lets go meanwhile.
    std::vector<std::shared_ptr<ui::Session>> vivas;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(sessoes_, [](const std::weak_ptr<ui::Session>& s) { return s.expired(); });
        for (const auto& w : sessoes_)
            if (auto s = w.lock()) vivas.push_back(std::move(s));
    }
    for (const auto& s : vivas)
        // The session's own thread runs the task: the raw pointer outlives it.
        s->call([tarefa, s = s.get()] { tarefa(*s); });
}

}  // namespace quorvel
