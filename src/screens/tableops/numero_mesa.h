#pragma once
#include <cstdint>
#include <string_view>
#include <variant>

#include "orders/mesas.h"
#include "platform/html.h"

namespace quorvel {

namespace ui {
class Session;
}

// A table number typed by the waiter on the join, release and change screens: digits only, from 1
// to the operator's table count (gqtdmesas). Anything else answers the message to show; the text
// never reaches SQL.
std::variant<std::int64_t, Html> leNumeroMesa(std::string_view digitado, std::string_view qtdmesas);

// The error report of a failed table operation, as the screens show it.
void relataFalha(ui::Session& s, const orders::FalhaMesa& f);

// The messages of a typed number.
inline const Html kDigiteNumero{"<center>Digite o número<center>"};
inline const Html kNumeroInvalido{"<center>Digite somente o número da mesa</center>"};
inline const Html kNumeroExcede{"<center>Número da mesa excede a quantidade existente</center>"};

}  // namespace quorvel
