/*
 * Translates between stored model texts and the enum, though the two directions are not exact
 * inverses. Reading searches a table and falls back to plain text; naming goes through a switch.
 * "ppEscZliang" reads as ppEscZJiang, whose own name would read back as ppTexto, so a name from
 * here is not a text to store.
 */
#include "printing/modelo.h"

#include <array>

#include "platform/format.h"

namespace quorvel::printing {
namespace {
struct Entrada {
    std::string_view texto;  // as the back office stores it
    Modelo modelo;
};
// ppTexto has no entry because it is what a failed search gives. A new model needs a larger count
// here and a case in nomeDoModelo.
constexpr std::array<Entrada, 10> kTabela = {{
    {"ppEscPosEpson", Modelo::ppEscPosEpson},
    {"ppEscBematech", Modelo::ppEscBematech},
    {"ppEscDaruma", Modelo::ppEscDaruma},
    {"ppEscVox", Modelo::ppEscVox},
    {"ppEscDiebold", Modelo::ppEscDiebold},
    {"ppEscEpsonP2", Modelo::ppEscEpsonP2},
    {"ppCustomPos", Modelo::ppCustomPos},
    {"ppEscPosStar", Modelo::ppEscPosStar},
    {"ppEscZliang", Modelo::ppEscZJiang},
    {"ppEscGPrinter", Modelo::ppEscGPrinter},
}};
}  // namespace

Modelo modeloDoTexto(std::string_view texto) {
    std::string t = trim(texto);
    for (const auto& e : kTabela)
        if (t == e.texto) return e.modelo;
    return Modelo::ppTexto;
}

std::string_view nomeDoModelo(Modelo m) {
    switch (m) {
        case Modelo::ppTexto:
            return "ppTexto";
        case Modelo::ppEscPosEpson:
            return "ppEscPosEpson";
        case Modelo::ppEscBematech:
            return "ppEscBematech";
        case Modelo::ppEscDaruma:
            return "ppEscDaruma";
        case Modelo::ppEscVox:
            return "ppEscVox";
        case Modelo::ppEscDiebold:
            return "ppEscDiebold";
        case Modelo::ppEscEpsonP2:
            return "ppEscEpsonP2";
        case Modelo::ppCustomPos:
            return "ppCustomPos";
        case Modelo::ppEscPosStar:
            return "ppEscPosStar";
        case Modelo::ppEscZJiang:
            return "ppEscZJiang";
        case Modelo::ppEscGPrinter:
            return "ppEscGPrinter";
    }
    // Reached only by a value outside the enum; with no default label, the compiler can warn about
    // a model left without a case.
    return "ppTexto";
}

}  // namespace quorvel::printing
