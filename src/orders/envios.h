#pragma once
// Who sent a table's lines to production last, as this server saw it: what a waiter whose "Enviar"
// finds nothing left is told ("Já enviado por JOÃO às 21:14"). The back office keeps no record of
// who sent, so this lives in memory: a restart, or a send made by another Quorvel, leaves only
// that the lines were sent.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/datetime.h"
#include "platform/db/connection.h"

namespace quorvel::orders {

struct UltimoEnvio {
    std::int64_t ncontrole = 0;
    std::int64_t vendedor = 0;  // vendedor.codigo of the waiter who sent it
    DateTime quando;
};

class UltimosEnvios {
  public:
    // Keeps the latest send of `mesa` (the database and the number, as the print queue names a
    // table); the oldest tables are forgotten beyond a few thousand.
    void registra(const std::string& mesa, const UltimoEnvio& envio);
    std::optional<UltimoEnvio> ultimo(const std::string& mesa) const;

    static constexpr std::size_t kMaximo = 4096;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::uint64_t, UltimoEnvio>> envios_;  // with the order it came in
    std::uint64_t contador_ = 0;
};

// The name of waiter `codigo` (vendedor.nome, trimmed); empty when there is none. DbError when the
// database fails.
std::string nomeDoVendedor(db::Connection& conexao, std::int64_t codigo);

}  // namespace quorvel::orders
