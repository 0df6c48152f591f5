#pragma once
#include "platform/ui/session.h"

namespace quorvel {
// Screens that are not built yet tell the waiter so.
inline void naoDisponivel(ui::Session& s) {
    s.showMessage(Html{"<center>Função ainda não disponível nesta versão.</center>"});
}
}  // namespace quorvel
