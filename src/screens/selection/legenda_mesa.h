#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "orders/model.h"
#include "orders/vista_mesas.h"
#include "platform/datetime.h"
#include "platform/html.h"

namespace quorvel {

// The states a table or tab button shows, each in its own colour.
using model::EstadoMesa;

// The caption of the button of table (or tab) `numero`: the cutlery icon in the state's colour
// over the number; a joined table shows "numero=junta" in small type.
Html legendaMesa(EstadoMesa estado, std::int64_t numero, std::int64_t junta = 0);

// What a map tile shows besides the caption, so that it reads at arm's length and without
// colour: the whole tile in the state's colours with the state's word (both from its style class,
// so the caption still begins with the markup above), a mark with the count of lines not sent
// yet, and for an open table the minutes since its last line.
struct Tile {
    EstadoMesa estado = EstadoMesa::livre;
    std::int64_t numero = 0;
    std::int64_t junta = 0;
    std::int64_t naoEnviadas = 0;
    std::optional<std::int64_t> minutos;  // since the last line; none for a free or joined table
};

// The tile's caption: the caption above, then the minutes and the unsent mark.
Html legendaTile(const Tile& t);
// The style class that colours the whole tile and gives its word: "MesaLivre" (Livre),
// "MesaOcupada" (Aberta), "MesaFechamento" (Fecha), "MesaJunta" (Junta), "MesaOciosa" (Ociosa).
const char* classeTile(EstadoMesa e);
// "12 min", "1h05": short enough for a phone's tile.
std::string tempoTile(std::int64_t minutos);

// Minutes from the last line of header `c` (its date and time; the header's own without lines)
// to `agora`; none without a time. Moves with the clock alone, so a redraw keeps it current.
std::optional<std::int64_t> minutosDesdeUltima(const CabecalhoMapa& c, const DateTime& agora);

}  // namespace quorvel
