/*
 * Remembers the latest send of each table in a map guarded by a mutex, and reads a waiter's name
 * from the database.
 */
#include "orders/envios.h"

#include <algorithm>

#include "platform/format.h"

namespace quorvel::orders {

void UltimosEnvios::registra(const std::string& mesa, const UltimoEnvio& envio) {
    std::lock_guard lock(mutex_);
    envios_[mesa] = {++contador_, envio};
    // One call adds at most one key, so dropping one entry restores the bound. The lowest counter
    // marks the table whose latest send is oldest.
    if (envios_.size() <= kMaximo) return;
    auto maisAntigo = std::min_element(envios_.begin(), envios_.end(), [](const auto& a, const auto& b) {
        return a.second.first < b.second.first;
    });
    envios_.erase(maisAntigo);
}

std::optional<UltimoEnvio> UltimosEnvios::ultimo(const std::string& mesa) const {
    std::lock_guard lock(mutex_);
    auto it = envios_.find(mesa);
    if (it == envios_.end()) return std::nullopt;
    return it->second.second;
}

std::string nomeDoVendedor(db::Connection& conexao, std::int64_t codigo) {
    const auto r = conexao.select("select nome from vendedor where codigo=?", {codigo});
    return r.rows.empty() ? std::string() : trim(r.rows[0][0].asString());
}

}  // namespace quorvel::orders
