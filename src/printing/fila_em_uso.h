#pragma once
#include <optional>
#include <string>

namespace quorvel::printing {

// The process that holds the print queue file `arquivo` (the lock a running Quorvel keeps on
// `<arquivo>.lock`), or nothing when none does. Only looks: it never takes the lock, so that a
// Quorvel starting at the same moment is not turned away. Reads the kernel's table of locks.
std::optional<long> processoComAFila(const std::string& arquivo);

}  // namespace quorvel::printing
