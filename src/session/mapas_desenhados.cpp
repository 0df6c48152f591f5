#include "session/mapas_desenhados.h"

namespace quorvel {

MapasDesenhados::Desenho MapasDesenhados::de(const std::string& chave,
                                             const std::shared_ptr<const EstadoMesas>& estado,
                                             const std::function<Desenho()>& desenha) {
    std::lock_guard lock(mutex_);
    const auto agora = Estavel::now();
    auto it = mapas_.find(chave);
    if (it != mapas_.end() && it->second.estado == estado && agora - it->second.quando < kValidade)
        return it->second.desenho;
    Desenho novo = desenha();
    // The same buttons as before (a tick with nothing new): the picture the phones have stays, so
    // that none of them has anything to send.
    if (novo && it != mapas_.end() && it->second.desenho && novo->sameAs(*it->second.desenho))
        novo = it->second.desenho;
    // Only what was drawn is kept: a map that cannot be shared is drawn by each of its sessions.
    if (novo)
        mapas_[chave] = Entrada{estado, novo, agora};
    else if (it != mapas_.end())
        mapas_.erase(it);
    // A map nobody drew for a while (its phones went elsewhere, the kitchen's marks changed) is
    // let go: the sessions that show it hold its picture as long as they need it.
    std::erase_if(mapas_, [&](const auto& m) { return agora - m.second.quando > kGuardada; });
    return novo;
}

}  // namespace quorvel
