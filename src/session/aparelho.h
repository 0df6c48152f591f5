#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/turno.h"

namespace quorvel {

// A browser's device cookie: given when an operator's password is accepted in it, it proves later
// that this browser signed in as that operator before, so that strangers guessing his password
// elsewhere neither lock nor slow it (session/signin_guard.h). It names the operator and carries
// an id of its own, under which its own failures are counted; signed with the server's key
// (ChaveTurno), it can be neither forged nor moved to another operator. It opens nothing by itself.
struct Aparelho {
    std::string usuario;       // the operator, upper case
    std::string id;            // random
    std::int64_t emitido = 0;  // minutes of local time (minutosLocais)
};

// How long a device cookie holds after it was given (each accepted password gives a new one).
inline constexpr std::int64_t kDiasAparelho = 365;

std::string assinaAparelho(const ChaveTurno& chave, const Aparelho& a);
// The device cookie in `valor` when it is sound, signed by `chave` and still in time at `agora`.
std::optional<Aparelho> confereAparelho(const ChaveTurno& chave, std::string_view valor, std::int64_t agora);

}  // namespace quorvel
