#pragma once
#include <cstdint>

#include "platform/html.h"
#include "session/model.h"

namespace quorvel {

// The states a table or tab button shows, each in its own colour.
using model::EstadoMesa;

// The caption of the button of table (or tab) `numero`: the cutlery icon in the state's colour
// over the number; a joined table shows "numero=junta" in small type.
Html legendaMesa(EstadoMesa estado, std::int64_t numero, std::int64_t junta = 0);

}  // namespace quorvel
