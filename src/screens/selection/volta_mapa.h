#pragma once
#include "platform/ui/session.h"

namespace quorvel {

// The ways back out of a table's screens, each an unwinding of the screens on top (which close)
// down to a place, which draws itself again as it comes back on top.

// Back to the map under the current table or tab (the main menu when there is none): used when
// the table or tab turned out to be gone, joined or renumbered, or was just cancelled.
void voltaAoMapa(ui::Session& s);

// Back to where the order was begun (the map, or a tab's chooser): after a send from the ordering
// screens.
void voltaAoInicio(ui::Session& s);

}  // namespace quorvel
