/*
 * Keeps two timed lists, prontos_ and cancelamentos_, and the untimed map aguardando_, all guarded
 * by mutex_. pronto fills the first list and the map together, and retira undoes both. Subscribers
 * live in a separate shared object with its own mutex, which lets a handle outlast the board.
 * Methods that announce a change release mutex_ before calling avisa, so a subscriber can call
 * back into the board without blocking on it.
 */
#include "orders/quadro_cozinha.h"

#include <algorithm>

#include "platform/datetime.h"
#include "platform/log.h"

namespace quorvel {

struct QuadroCozinha::Inscritos {
    std::mutex mutex;
    std::uint64_t proximo = 1;
    std::map<std::uint64_t, std::function<void()>> fns;
};

namespace {
// A handle that takes its watcher out when it goes.
struct Inscricao {
    // Copying is deleted so that the removal runs once, when the last shared owner lets go.
    std::function<void()> sai;
    Inscricao() = default;
    Inscricao(const Inscricao&) = delete;
    Inscricao& operator=(const Inscricao&) = delete;
    ~Inscricao() {
        if (sai) sai();
    }
};
}  // namespace

QuadroCozinha::QuadroCozinha(Clock relogio, std::chrono::minutes lembra)
    : relogio_(std::move(relogio)), lembra_(lembra), inscritos_(std::make_shared<Inscritos>()) {}

// The limit is in whole minutes and inclusive: with lembra_ at 10 and a clock at minute 1000, an
// entry of minute 990 goes and one of 991 stays. aguardando_ is left alone, so a dish goes on
// waiting after its mark can no longer be taken back.
void QuadroCozinha::esquece(DateTime agora) {
    const std::int64_t ate = minutosLocais(agora) - lembra_.count();
    std::erase_if(prontos_, [&](const Pronto& p) { return minutosLocais(p.quando) <= ate; });
    std::erase_if(cancelamentos_, [&](const Cancelamento& c) { return minutosLocais(c.quando) <= ate; });
}

std::uint64_t QuadroCozinha::pronto(std::vector<LinhaPronta> linhas) {
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        const DateTime agora = relogio_();
        esquece(agora);
        // Orders and cancellations draw on the same counter, so an id names one entry across both
        // lists.
        id = proximo_++;
        // This loop must come before the push_back, which moves linhas away.
        for (const LinhaPronta& l : linhas)
            aguardando_[l.linha.numero].emplace_back(l.linha.ncontrole, l.linha.sequencia);
        prontos_.push_back(Pronto{id, agora, std::move(linhas)});
    }
    avisa();
    return id;
}

// Being const, it hides what has run out instead of erasing it, with the same limit as esquece.
std::vector<Pronto> QuadroCozinha::prontos() const {
    std::lock_guard lock(mutex_);
    const std::int64_t ate = minutosLocais(relogio_()) - lembra_.count();
    std::vector<Pronto> out;
    for (auto it = prontos_.rbegin(); it != prontos_.rend(); ++it)
        if (minutosLocais(it->quando) > ate) out.push_back(*it);
    return out;
}

std::optional<Pronto> QuadroCozinha::retira(std::uint64_t id) {
    std::optional<Pronto> out;
    {
        std::lock_guard lock(mutex_);
        esquece(relogio_());
        auto it = std::find_if(prontos_.begin(), prontos_.end(), [&](const Pronto& p) { return p.id == id; });
        // An order that is missing or has just run out ends here, with aguardando_ untouched and
        // nobody notified.
        if (it == prontos_.end()) return std::nullopt;
        out = std::move(*it);
        prontos_.erase(it);
        for (const LinhaPronta& l : out->linhas) {
            auto a = aguardando_.find(l.linha.numero);
            // retirados may have cleared the table since the mark; the order is still handed back.
            if (a == aguardando_.end()) continue;
            std::erase(a->second, std::make_pair(l.linha.ncontrole, l.linha.sequencia));
            // An emptied table loses its entry, so marcas never shows a count of zero.
            if (a->second.empty()) aguardando_.erase(a);
        }
    }
    avisa();
    return out;
}

void QuadroCozinha::cancelados(const std::vector<LinhaCozinha>& linhas) {
    if (linhas.empty()) return;
    {
        std::lock_guard lock(mutex_);
        const DateTime agora = relogio_();
        esquece(agora);
        // Each line gets an id of its own, so dispensa removes one line, not the whole
        // cancellation.
        for (const LinhaCozinha& l : linhas) cancelamentos_.push_back(Cancelamento{proximo_++, agora, l});
    }
    avisa();
}

std::vector<Cancelamento> QuadroCozinha::cancelamentos() const {
    std::lock_guard lock(mutex_);
    const std::int64_t ate = minutosLocais(relogio_()) - lembra_.count();
    std::vector<Cancelamento> out;
    for (const Cancelamento& c : cancelamentos_)
        if (minutosLocais(c.quando) > ate) out.push_back(c);
    return out;
}

void QuadroCozinha::dispensa(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        // A second dismissal of the same id finds nothing and wakes no display.
        if (std::erase_if(cancelamentos_, [&](const Cancelamento& c) { return c.id == id; }) == 0) return;
    }
    avisa();
}

int QuadroCozinha::aguardando(std::int64_t numero) const {
    std::lock_guard lock(mutex_);
    auto it = aguardando_.find(numero);
    return it == aguardando_.end() ? 0 : static_cast<int>(it->second.size());
}

std::string QuadroCozinha::marcas() const {
    std::lock_guard lock(mutex_);
    std::string out;
    // The map is ordered by number, so equal counts give equal text: two dishes for 5 and one for
    // 7 give "5:2,7:1,".
    for (const auto& [numero, linhas] : aguardando_)
        out += std::to_string(numero) + ":" + std::to_string(linhas.size()) + ",";
    return out;
}

void QuadroCozinha::retirados(std::int64_t numero) {
    std::lock_guard lock(mutex_);
    aguardando_.erase(numero);
}

std::shared_ptr<void> QuadroCozinha::inscreve(std::function<void()> mudou) {
    std::uint64_t id;
    {
        std::lock_guard lock(inscritos_->mutex);
        id = inscritos_->proximo++;
        inscritos_->fns.emplace(id, std::move(mudou));
    }
    // The handle holds a weak pointer: it does not keep the subscribers alive, and if the board
    // went first its removal does nothing.
    std::weak_ptr<Inscritos> fraco = inscritos_;
    auto handle = std::make_shared<Inscricao>();
    handle->sai = [fraco, id] {
        if (auto i = fraco.lock()) {
            std::lock_guard lock(i->mutex);
            i->fns.erase(id);
        }
    };
    return handle;
}

void QuadroCozinha::avisa() {
    // The functions are copied and run without the lock, because one that subscribes or drops a
    // handle needs that same mutex.
    std::vector<std::function<void()>> fns;
    {
        std::lock_guard lock(inscritos_->mutex);
        for (const auto& [id, f] : inscritos_->fns) fns.push_back(f);
    }
    for (auto& f : fns) {
        // An exception from one subscriber is logged, and the remaining ones are still told.
        try {
            f();
        } catch (const std::exception& e) {
            log::warn("", std::string("a kitchen display could not be told of a change: ") + e.what());
        }
    }
}

}  // namespace quorvel
