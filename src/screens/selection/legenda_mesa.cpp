#include "screens/selection/legenda_mesa.h"

#include <algorithm>
#include <string>

#include "session/turno.h"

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

const char* classeTile(EstadoMesa e) {
    switch (e) {
        case EstadoMesa::livre:
            return "MesaLivre";
        case EstadoMesa::ocupada:
            return "MesaOcupada";
        case EstadoMesa::fechamento:
            return "MesaFechamento";
        case EstadoMesa::junta:
            return "MesaJunta";
        case EstadoMesa::ociosa:
            return "MesaOciosa";
    }
    return "MesaLivre";
}

std::string tempoTile(std::int64_t minutos) {
    if (minutos < 0) minutos = 0;
    if (minutos < 60) return std::to_string(minutos) + " min";
    const std::int64_t m = minutos % 60;
    return std::to_string(minutos / 60) + "h" + (m < 10 ? "0" : "") + std::to_string(m);
}

std::optional<std::int64_t> minutosDesdeUltima(const CabecalhoMapa& c, const DateTime& agora) {
    if (c.hora.isNull()) return std::nullopt;
    // A header without a date is taken as today's; a time later than now then was yesterday's.
    const bool semData = c.data.isNull();
    const DateTime ultimo{semData ? agora.date : c.data.asDate(), c.hora.asTime()};
    std::int64_t m = minutosLocais(agora) - minutosLocais(ultimo);
    if (m < 0 && semData) m += 24 * 60;
    return std::max<std::int64_t>(0, m);
}

Html legendaTile(const Tile& t) {
    Html s = legendaMesa(t.estado, t.numero, t.junta);
    if (t.minutos) s += Html{R"(<span class="q-tile-tempo">)" + tempoTile(*t.minutos) + "</span>"};
    // A shape in the corner with the count, so that it reads without colour as well.
    if (t.naoEnviadas > 0)
        s += Html{R"(<span class="q-tile-naoenviado" title="itens não enviados">)" +
                  std::to_string(t.naoEnviadas) + "</span>"};
    return s;
}

}  // namespace quorvel
