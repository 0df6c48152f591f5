#pragma once
// The waiters' side of the kitchen display: the phones hear what the kitchen made ready, the maps
// mark the tables whose dishes wait to be taken, and the displays learn what a waiter cancelled.
// With the display off, each of these does nothing.
#include <cstdint>
#include <functional>
#include <vector>

#include "orders/cozinha.h"
#include "orders/quadro_cozinha.h"
#include "platform/db/transaction.h"
#include "platform/ui/controls.h"
#include "session/cozinhas.h"

namespace quorvel {

class Tgeral;

// The display of session `g`, of `estacoes`, marked `linhas` ready: the phone of the waiter who sent
// each line, and every phone showing its table, gets the passing notice "Mesa 5: PICANHA NA CHAPA
// pronto" headed by the station that made it ("Bar"); the maps and the table contents on the
// phones are redrawn.
void avisaProntos(Tgeral& g, const std::vector<LinhaPronta>& linhas,
                  const std::vector<EstacaoCozinha>& estacoes, const orders::RotaProducao& rota);
// Something the phones show of the kitchen changed (a mark taken back, a dish taken): the maps and
// the contents of table `numero` (0: none) on the phones are redrawn, without a notice.
void atualizaGarcons(Tgeral& g, std::int64_t numero = 0);

// The badge of a table's (or tab's) button on the maps: its ready dishes waiting to be taken.
void marcaProntos(Tgeral& g, ui::Button& botao, std::int64_t numero);
// A phone shows the contents of table (or tab) `numero`: its ready dishes are on their way.
void mesaVista(Tgeral& g, std::int64_t numero);

// What the production service tells the displays before it deletes lines of a table (see
// ContextoProducao::antesDeApagar); empty when the display is off.
std::function<std::function<void()>(db::Transaction&, std::int64_t, std::int64_t)> antesDeApagar(Tgeral& g);

}  // namespace quorvel
