#pragma once
#include <map>
#include <ostream>
#include <string>

namespace quorvel {

// "quorvel revoga-turnos": the owner revokes shift credentials, Quorvel running or not: every
// one given so far to the waiter numbered `atendente` (vendedor.codigo), or, with `todos`, every
// one. A running Quorvel sees the change at the next request of each phone, which goes back to the
// sign-in page. Writes what it did to `out`; answers the exit code (0 done, 1 failed, 2 misused).
int runRevogaTurnos(const std::string& configFile, const std::map<std::string, std::string>& env,
                    const std::string& atendente, bool todos, std::ostream& out);

}  // namespace quorvel
