#pragma once
// One view of today's sold-out marks per database, shared by every product list and kitchen
// display of the server (see VistaPeriodica): a mark made on one screen, or by another Quorvel on
// the same database, shows on all of them.
#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "orders/vista_periodica.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/fixed.h"

namespace quorvel {

struct EstadoEsgotados {
    std::map<std::int64_t, Fixed> restam;  // by produtos.codigo: 0 is sold out
    std::exception_ptr erro;
    std::string textoErro;
    bool mesmoQue(const EstadoEsgotados& o) const { return restam == o.restam; }
    // The mark of product `codigo`; none when it is free to order (or the marks could not be read).
    std::optional<Fixed> de(std::int64_t codigo) const;
};

class VistaEsgotados : public VistaPeriodica<EstadoEsgotados> {
  public:
    // `relogio` says which day's marks count.
    VistaEsgotados(db::ConnectParams params, std::shared_ptr<db::AttachmentPool> pool,
                   std::chrono::milliseconds intervalo, Clock relogio);
};

// How a product list and the kitchen display name a mark: "Esgotado", "restam 3".
std::string textoDaMarca(Fixed restam);

}  // namespace quorvel
