#pragma once
#include <string_view>

#include "platform/ui/controls.h"

namespace quorvel {

// The red action button of a screen (Sair, Voltar, Cancelar, Excluir): its caption, the mask the
// phone shows while it works, and what it does.
inline void botaoVermelho(ui::Button& b, const Html& legenda, std::string_view mascara, ui::Handler onClick) {
    b.setCaption(legenda);
    b.setStyleClass("BotaoVermelho");
    b.setUi("action");
    b.setMask(mascara);
    b.onClick = std::move(onClick);
}

}  // namespace quorvel
