/*
 * Closes the screens on top until session.unwindTo meets a form whose dynamic type passes a test;
 * the second test widens the first with the chooser form.
 */
#include "screens/selection/volta_mapa.h"

#include "screens/menu/fmain.h"
#include "screens/selection/fescolhemesa.h"
#include "screens/selection/tela_mapa.h"

namespace quorvel {

namespace {
bool eMapa(const ui::Form& f) {
    return dynamic_cast<const TelaMapa*>(&f) || dynamic_cast<const Tfmain*>(&f);
}
bool eInicio(const ui::Form& f) {
    return eMapa(f) || dynamic_cast<const Tfescolhemesa*>(&f);
}
}  // namespace

void voltaAoMapa(ui::Session& s) {
    s.unwindTo(eMapa);
}

void voltaAoInicio(ui::Session& s) {
    s.unwindTo(eInicio);
}

}  // namespace quorvel
