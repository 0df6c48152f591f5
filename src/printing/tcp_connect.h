#pragma once
#include "printing/port.h"
#include "printing/unique_fd.h"

namespace quorvel::printing {

// Opens a non-blocking TCP connection to a network printer within the deadline: the name is
// looked up and every address tried without ever blocking past it. Throws PrinterError.
UniqueFd conectaTcp(const PortAddress& a, Clock::time_point deadline, std::chrono::milliseconds timeout);

}  // namespace quorvel::printing
