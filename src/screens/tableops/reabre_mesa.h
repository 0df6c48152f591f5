#pragma once
#include "platform/ui/session.h"

namespace quorvel {

// Reopens the session's table or tab that is in closing (clears `mesafecha`), as one unit of work
// that checks its header first. False when it was not reopened: the waiter has been told why, and
// is back on the map when a colleague cancelled, joined or renumbered it since the question.
bool reabreMesa(ui::Session& s);

}  // namespace quorvel
