#pragma once
// A table or a tab: the number of its header (fecorca) and which of the two it is. Tables and
// tabs share one number space; a header is a tab's by its comanda mark.
#include <cstdint>
#include <string>

namespace quorvel::orders {

enum class Tipo { mesa, comanda };

struct Mesa {
    std::int64_t numero = 0;
    Tipo tipo = Tipo::mesa;
    bool comanda() const { return tipo == Tipo::comanda; }
    bool operator==(const Mesa&) const = default;
};

// How the waiter reads the kind: "Mesa", "Comanda".
inline const char* nomeDoTipo(Tipo t) {
    return t == Tipo::comanda ? "Comanda" : "Mesa";
}
// "Mesa 5", "Comanda 12".
inline std::string nomeDaMesa(const Mesa& m) {
    return std::string(nomeDoTipo(m.tipo)) + " " + std::to_string(m.numero);
}

}  // namespace quorvel::orders
