#pragma once
// The production service as the signed-in operator runs it: the session's database, printers
// and outbox, the operator's ticket parameters, and what the waiter is told afterwards.
#include <cstdint>
#include <vector>

#include "orders/producao.h"

namespace quorvel {

class Tgeral;

orders::ContextoProducao contextoProducao(Tgeral& g);

// Tells the waiter which sectors did not get their ticket and what happens next; nothing when all
// printed.
void avisaFalhasProducao(Tgeral& g, const std::vector<printing::FalhaProducao>& falhas, std::int64_t mesa,
                         bool comanda);

}  // namespace quorvel
