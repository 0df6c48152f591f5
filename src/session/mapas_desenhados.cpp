#include "session/mapas_desenhados.h"

#include <exception>
#include <utility>

#include "platform/log.h"

namespace quorvel {

// The rounds open, one per map at most, and what was drawn in each; never locked while a
// picture is drawn, nor while a session is told.
struct MapasDesenhados::Rondas {
    struct Aberta {
        std::uint64_t id = 0;
        std::vector<Seguidor> seguidores;
        Desenho desenho;  // the last drawing of the map while the round was open
        std::shared_ptr<const EstadoMesas> estado;
    };
    std::mutex mutex;
    std::map<std::string, Aberta> abertas;
    std::uint64_t proxima = 1;
};

class MapasDesenhados::Ronda {
  public:
    Ronda(std::shared_ptr<Rondas> rondas, std::string chave, std::uint64_t id,
          std::weak_ptr<VistaMesas> vista)
        : rondas_(std::move(rondas)), chave_(std::move(chave)), id_(id), vista_(std::move(vista)) {}
    Ronda(const Ronda&) = delete;
    Ronda& operator=(const Ronda&) = delete;

    ~Ronda() {
        Rondas::Aberta aberta;
        {
            std::lock_guard lock(rondas_->mutex);
            auto it = rondas_->abertas.find(chave_);
            if (it == rondas_->abertas.end() || it->second.id != id_) return;
            aberta = std::move(it->second);
            rondas_->abertas.erase(it);
        }
        try {
            // Let go first: a change from now on is told to them again, so that what they are
            // brought below is never older than the last change they heard of.
            for (auto& s : aberta.seguidores) s.solta();
            Desenho desenho;
            if (auto vista = vista_.lock(); vista && aberta.desenho && vista->ultimo() == aberta.estado)
                desenho = aberta.desenho;
            for (auto& s : aberta.seguidores) s.leva(desenho);
        } catch (const std::exception& e) {
            log::warn("", std::string("the phones waiting for a map could not be told: ") + e.what());
        }
    }

  private:
    std::shared_ptr<Rondas> rondas_;
    std::string chave_;
    std::uint64_t id_;
    std::weak_ptr<VistaMesas> vista_;
};

MapasDesenhados::MapasDesenhados() : rondas_(std::make_shared<Rondas>()) {}

MapasDesenhados::Desenho MapasDesenhados::de(const std::string& chave,
                                             const std::shared_ptr<const EstadoMesas>& estado,
                                             const std::function<Desenho()>& desenha) {
    Desenho desenho;
    {
        std::lock_guard lock(mutex_);
        const auto agora = Estavel::now();
        auto it = mapas_.find(chave);
        if (it != mapas_.end() && it->second.estado == estado && agora - it->second.quando < kValidade) {
            desenho = it->second.desenho;
        } else {
            desenho = desenha();
            // The same buttons as before (a tick with nothing new): the picture the phones have
            // stays, so that none of them has anything to send.
            if (desenho && it != mapas_.end() && it->second.desenho && desenho->sameAs(*it->second.desenho))
                desenho = it->second.desenho;
            // Only what was drawn is kept: a map that cannot be shared is drawn by each of its sessions.
            if (desenho)
                mapas_[chave] = Entrada{estado, desenho, agora};
            else if (it != mapas_.end())
                mapas_.erase(it);
            // A map nobody drew for a while (its phones went elsewhere, the kitchen's marks changed)
            // is let go: the sessions that show it hold its picture as long as they need it.
            std::erase_if(mapas_, [&](const auto& m) { return agora - m.second.quando > kGuardada; });
        }
    }
    // For the sessions that wait on this map's round, if one is open.
    std::lock_guard lock(rondas_->mutex);
    if (auto r = rondas_->abertas.find(chave); r != rondas_->abertas.end()) {
        r->second.desenho = desenho;
        r->second.estado = estado;
    }
    return desenho;
}

std::shared_ptr<MapasDesenhados::Ronda> MapasDesenhados::espera(const std::string& chave,
                                                                std::weak_ptr<VistaMesas> vista,
                                                                Seguidor seguidor) {
    std::lock_guard lock(rondas_->mutex);
    auto [it, nova] = rondas_->abertas.try_emplace(chave);
    if (!nova) {
        it->second.seguidores.push_back(std::move(seguidor));
        return nullptr;
    }
    it->second.id = rondas_->proxima++;
    return std::make_shared<Ronda>(rondas_, chave, it->second.id, std::move(vista));
}

}  // namespace quorvel
