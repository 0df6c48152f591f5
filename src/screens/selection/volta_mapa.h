#pragma once
#include "platform/ui/session.h"

namespace quorvel {

// Closes every screen of the current table or tab (contents, functions, ordering, item details)
// and rebuilds the map: used when the table turned out to be gone, joined or renumbered.
void voltaAoMapa(ui::Session& s);

}  // namespace quorvel
