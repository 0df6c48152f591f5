#pragma once
#include <cstdint>

#include "orders/abertura.h"
#include "orders/mesa.h"

namespace quorvel {

class Tgeral;

// The header (fecorca) the session opens for its current table or tab: now, by its waiter, with
// the customer it picked (or the header's defaults, orders::clienteDoCabecalho).
orders::CabecalhoMesa cabecalhoMesaDaSessao(const Tgeral& g, const orders::Mesa& mesa);
// The tab header, with the table it belongs to (0 for none) and whether that table had a header
// when the waiter chose it.
orders::CabecalhoComanda cabecalhoDaSessao(const Tgeral& g, std::int64_t numero, std::int64_t mesaassociada,
                                           bool mesaassociadaAberta = false);

// Whether the session picked a customer for the next opening.
bool temCliente(const Tgeral& g);

// A customer pick serves one opening: after the header that used it (or when the waiter gives
// up), the session forgets it, so that the next table or tab does not carry a stranger's data.
void esqueceCliente(Tgeral& g);

}  // namespace quorvel
