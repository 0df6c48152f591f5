#pragma once
#include "platform/ui/controls.h"

namespace quorvel {

// The look the join, release and change screens share: a blue top panel with a white centred
// label over the number field, and a white bottom panel with the confirm button above the leave
// button.
inline void pintaPainelNumero(ui::Panel& topo, ui::Label& label, ui::NumberEdit& numero) {
    topo.setAlign(ui::Align::top);
    topo.setBorder(true);
    topo.setStyleClass("TelaAzul");
    label.setAlign(ui::Align::top);
    label.setTextAlign("center");
    label.setFontColor("#ffffff");
    numero.setAlign(ui::Align::top);
    numero.setFontSize(28);
    numero.setMaxLength(9);
}

inline void pintaBotoes(ui::Panel& base, ui::Button& confirma, const char* legenda, ui::Button& sair,
                        const char* mascaraSair) {
    base.setAlign(ui::Align::bottom);
    base.setColor("#ffffff");
    base.setBorder(true);
    base.setLayout("column");
    confirma.setCaption(Html{legenda});
    confirma.setStyleClass("BotaoVerde");
    confirma.setUi("action");
    confirma.setMask("Aguarde ...");
    sair.setCaption("Cancelar"_html);
    sair.setStyleClass("BotaoVermelho");
    sair.setUi("action");
    sair.setMask(mascaraSair);
}

}  // namespace quorvel
