#pragma once
#include "platform/ui/session.h"

namespace quorvel {

// Closes every screen of the current table or tab (contents, chooser, functions, ordering, item
// details) and rebuilds the map underneath: used when the table or tab turned out to be gone,
// joined or renumbered.
void voltaAoMapa(ui::Session& s);

}  // namespace quorvel
