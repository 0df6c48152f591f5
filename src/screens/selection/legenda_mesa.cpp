#include "screens/selection/legenda_mesa.h"

#include <string>

namespace quorvel {
namespace {
// The colour part of the caption; every state but free starts it with a tab character, which
// the browser reads as a blank.
const char* cor(EstadoMesa e) {
    switch (e) {
        case EstadoMesa::livre:
            return "#339966";
        case EstadoMesa::ocupada:
            return "\t#0000FF";
        case EstadoMesa::fechamento:
            return "\t#FFD700";
        case EstadoMesa::junta:
            return "\t#D3D3D3";
        case EstadoMesa::ociosa:
            return "\t#DC143C";
    }
    return "#339966";
}
}  // namespace

Html legendaMesa(EstadoMesa estado, std::int64_t numero, std::int64_t junta) {
    std::string s = R"(<span style="color: )";
    s += cor(estado);
    s += R"(;"><i class="fa fa-cutlery fa-1x"></i><br></span>)";
    if (estado == EstadoMesa::junta)
        return Html{s + R"(<font size="2">)" + std::to_string(numero) + "=" + std::to_string(junta) +
                    "</font>"};
    return Html{s + std::to_string(numero)};
}

}  // namespace quorvel
