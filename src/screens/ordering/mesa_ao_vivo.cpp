/*
 * Follows the shared view of the tables for one screen and redraws it when its own table's header
 * changes. desenha records the header the screen is drawn from, mudou compares each news with that
 * record, and naoEnviadas answers from it without another read.
 */
#include "screens/ordering/mesa_ao_vivo.h"

#include "platform/log.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
std::optional<CabecalhoMapa> cabecalhoDe(const EstadoMesas& estado, std::int64_t numero) {
    // Copied, so the record does not depend on how long `estado` lives.
    const CabecalhoMapa* c = estado.mesa(numero);
    return c ? std::optional<CabecalhoMapa>(*c) : std::nullopt;
}
}  // namespace

MesaAoVivo::MesaAoVivo(ui::Session& session, std::shared_ptr<VistaMesas> vista,
                       std::function<std::optional<std::int64_t>()> numero, std::function<void()> redesenha)
    : vista_(std::move(vista)),
      numero_(std::move(numero)),
      redesenha_(std::move(redesenha)),
      aoVivo_(session, std::function<bool()>([this] { return mudou(); })) {
    aoVivo_.segue<EstadoMesas>(vista_);
}

bool MesaAoVivo::mudou() {
    // The state the news came with: every watcher draws from it, none reads the view again.
    const auto estado = vista_->ultimo();
    const auto n = numero_();
    if (!estado || estado->erro || !n) return false;
    auto cabecalho = cabecalhoDe(*estado, *n);
    // The number is compared too: two tables without a header would otherwise look the same.
    if (mesa_ == n && cabecalho == cabecalho_) return false;
    // Recorded before the redraw, so a redraw that asks naoEnviadas gets the new count.
    mesa_ = n;
    cabecalho_ = std::move(cabecalho);
    lido_ = true;
    redesenha_();
    return true;
}

void MesaAoVivo::desenha() {
    mesa_ = numero_();
    cabecalho_.reset();
    lido_ = false;
    if (!mesa_) return;
    try {
        const auto estado = vista_->estado();
        if (estado->erro) return;
        cabecalho_ = cabecalhoDe(*estado, *mesa_);
        lido_ = true;
    } catch (const std::exception& e) {
        // The next news redraws the screen once more; nothing is lost.
        log::warn("", std::string("tables' view not read for a table screen: ") + e.what());
    }
}

std::optional<std::int64_t> MesaAoVivo::naoEnviadas() const {
    // Unknown is kept apart from zero: a failed read or a session now on another table gives
    // nullopt, while a table read without a header gives 0.
    if (!lido_ || !mesa_ || mesa_ != numero_()) return std::nullopt;
    return cabecalho_ ? cabecalho_->naoEnviadas : 0;
}

std::unique_ptr<MesaAoVivo> segueMesa(Tgeral& g, std::function<std::optional<std::int64_t>()> numero,
                                      std::function<void()> redesenha) {
    // Without a view of the tables there is nothing to follow, so callers must expect null.
    if (!g.temVistaMesas()) return nullptr;
    return std::make_unique<MesaAoVivo>(g.session(), g.vistaMesas(), std::move(numero), std::move(redesenha));
}

}  // namespace quorvel
