/*
 * Tells whether Quorvel's own tables are ready in a database, and shares one view of the products
 * sold out among the sessions that use it. prontas looks up the earlier outcome under the mutex,
 * installs without it, and takes it again to record the result.
 */
#include "session/extensoes.h"

#include "orders/tabelas_proprias.h"
#include "orders/vista_mesas.h"
#include "platform/log.h"

namespace quorvel {
namespace {
// Seconds on one running count, so that two times can be subtracted: 10:04:50 and 10:05:20 are 30
// apart.
std::int64_t segundos(const DateTime& t) {
    return minutosLocais(t) * 60 + t.time.second;
}
}  // namespace

Extensoes::Extensoes(std::shared_ptr<db::AttachmentPool> pool, std::chrono::milliseconds intervalo,
                     orders::Tempos tempos)
    : pool_(std::move(pool)), intervalo_(intervalo), tempos_(std::move(tempos)) {}

bool Extensoes::prontas(const db::ConnectParams& banco) {
    const std::string chave = chaveDoBanco(banco);
    const DateTime agora = this->agora();
    {
        std::lock_guard lock(mutex_);
        if (prontas_.count(chave)) return true;
        if (auto f = falharam_.find(chave); f != falharam_.end()) {
            // After a failure at 12:00:00, a call at 12:00:59 gets false at once and one at
            // 12:01:00 tries again.
            const auto desde = segundos(agora) - segundos(f->second);
            // A clock set back counts as time gone by, not as a wait without end.
            if (desde >= 0 && desde < kEsperaAposFalha.count()) return false;
        }
    }
    std::string porque;
    try {
        // The mutex is not held here, so a slow database does not hold up the others. Two sessions
        // may therefore install in the same database at once.
        db::Connection conexao(banco);
        if (pool_) conexao.share(pool_);
        orders::instalaTabelasProprias(conexao);
        // An install that returns without reaching the expected version counts as a failure too.
        if (orders::versaoTabelasProprias(conexao) < orders::kVersaoTabelasProprias)
            porque = "their version is older than this Quorvel's after the migrations";
    } catch (const std::exception& e) {
        porque = e.what();
    }
    std::lock_guard lock(mutex_);
    if (!porque.empty()) {
        log::warn("", "Quorvel's own tables not ready in " + banco.path + ": " + porque +
                          "; tried again in " + std::to_string(kEsperaAposFalha.count()) + " s");
        falharam_[chave] = agora;
        return false;
    }
    falharam_.erase(chave);
    // Never taken back while this object lives: later calls answer true without touching the
    // database.
    prontas_[chave] = true;
    return true;
}

std::shared_ptr<VistaEsgotados> Extensoes::esgotados(const db::ConnectParams& banco) {
    std::lock_guard lock(mutex_);
    auto& v = esgotados_[chaveDoBanco(banco)];
    if (!v) v = std::make_shared<VistaEsgotados>(banco, pool_, intervalo_, [this] { return agora(); });
    return v;
}

void Extensoes::invalida(const db::ConnectParams& banco) {
    std::shared_ptr<VistaEsgotados> v;
    {
        std::lock_guard lock(mutex_);
        auto i = esgotados_.find(chaveDoBanco(banco));
        if (i != esgotados_.end()) v = i->second;
    }
    if (v) v->invalida();
}

}  // namespace quorvel
