#include "session/extensoes.h"

#include "orders/tabelas_proprias.h"
#include "orders/vista_mesas.h"
#include "platform/log.h"

namespace quorvel {

Extensoes::Extensoes(std::shared_ptr<db::AttachmentPool> pool, std::chrono::milliseconds intervalo,
                     orders::Tempos tempos)
    : pool_(std::move(pool)), intervalo_(intervalo), tempos_(std::move(tempos)) {}

bool Extensoes::prontas(const db::ConnectParams& banco) {
    const std::string chave = chaveDoBanco(banco);
    {
        std::lock_guard lock(mutex_);
        if (prontas_.count(chave)) return true;
    }
    try {
        db::Connection conexao(banco);
        if (pool_) conexao.share(pool_);
        orders::instalaTabelasProprias(conexao);
        if (orders::versaoTabelasProprias(conexao) < orders::kVersaoTabelasProprias) return false;
    } catch (const std::exception& e) {
        log::warn("", "Quorvel's own tables not ready in " + banco.path + ": " + e.what());
        return false;
    }
    std::lock_guard lock(mutex_);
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
