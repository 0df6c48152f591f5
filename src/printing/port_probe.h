#pragma once
#include <string>

#include "printing/port.h"

namespace quorvel::printing {

// Whether a print could open this port now, without printing or creating anything: a network
// printer is connected to and let go, a device or file is looked at (a missing file whose
// folder can be written to is fine: the first print creates it). Empty when it can be opened,
// else the reason in words an installer can act on.
std::string portaNaoAbre(const PortAddress& a, const PortTimeouts& t);

}  // namespace quorvel::printing
