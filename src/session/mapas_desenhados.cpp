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
    // Only what was drawn is kept: a map that cannot be shared is drawn by each of its sessions.
    if (novo)
        mapas_[chave] = Entrada{estado, novo, agora};
    else if (it != mapas_.end())
        mapas_.erase(it);
    return novo;
}

}  // namespace quorvel
