/*
 * Seals a device record into a cookie value and reads it back; both directions share the type tag
 * and the keys u, i and e, so a change on one side must be made on the other.
 */
#include "session/aparelho.h"

namespace quorvel {
namespace {
constexpr std::string_view kTipo = "d1";
}

std::string assinaAparelho(const ChaveTurno& chave, const Aparelho& a) {
    return chave.sela(kTipo, json::object{{"u", a.usuario}, {"i", a.id}, {"e", a.emitido}});
}

std::optional<Aparelho> confereAparelho(const ChaveTurno& chave, std::string_view valor, std::int64_t agora) {
    auto o = chave.abre(kTipo, valor);
    if (!o) return std::nullopt;
    // A missing or non-text field reads as empty, which the check below refuses.
    auto texto = [&](const char* k) {
        auto it = o->find(k);
        return it != o->end() && it->value().is_string() ? std::string(it->value().as_string())
                                                         : std::string();
    };
    auto e = o->find("e");
    if (e == o->end() || !e->value().is_int64()) return std::nullopt;
    // Ages are in minutes: with 365 days, 525599 still passes and 525600 is refused.
    Aparelho a{texto("u"), texto("i"), e->value().as_int64()};
    // A day of leeway for a clock set back; none beyond its year.
    if (a.usuario.empty() || a.id.empty() || a.emitido > agora + 1440 ||
        agora - a.emitido >= kDiasAparelho * 1440)
        return std::nullopt;
    return a;
}

}  // namespace quorvel
