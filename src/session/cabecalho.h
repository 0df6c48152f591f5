#pragma once
#include <cstdint>

#include "orders/abertura.h"

namespace quorvel {

class Tgeral;

// The customer the session picked for the next opening of a header (fecorca), as the opening
// services (orders/abertura.h) take it.

// Empty customer fields of the session get the header defaults: code "0", and a single blank
// for name, CPF, RG and phone. The session keeps these values afterwards.
void padroesCliente(Tgeral& g);

// The tab header with the customer picked for the next opening, with the header defaults.
orders::CabecalhoComanda cabecalhoDaSessao(Tgeral& g, std::int64_t numero, std::int64_t mesaassociada,
                                           bool mesaassociadaAberta = false);

// A customer pick serves one opening: after the header that used it (or when the waiter gives
// up), the session forgets it, so that the next table or tab does not carry a stranger's data.
void esqueceCliente(Tgeral& g);

}  // namespace quorvel
