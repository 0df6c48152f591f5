#pragma once
// The production service as the signed-in operator runs it: the session's database, printers
// and outbox, the operator's ticket parameters, and what the waiter is told afterwards.
#include <cstdint>
#include <functional>
#include <vector>

#include "orders/producao.h"
#include "platform/ui/controls.h"

namespace quorvel {

class Tgeral;

orders::ContextoProducao contextoProducao(Tgeral& g);

// Tells the waiter which sectors did not get their ticket and what happens next; nothing when all
// printed.
void avisaFalhasProducao(Tgeral& g, const std::vector<orders::FalhaProducao>& falhas, std::int64_t mesa,
                         bool comanda);

// A send from an ordering screen: the lines of the session's table or tab that wait for production
// (the unsent ones too when `novas`), with the waiter told how it went (a passing notice per
// sector, or what did not print). `enviado` when the send ran; `naoEnviado` when nothing could be
// stamped or claimed (the waiter was told and the lines wait as they were); `mesaMudou` when the
// table is gone (its screens were closed and the map shows what became of it).
struct EnvioPedido {
    enum Estado { enviado, naoEnviado, mesaMudou } estado = naoEnviado;
    bool construiu = false;  // a ticket was built
};
EnvioPedido enviaPedido(Tgeral& g, orders::Tipo tipo, bool novas);
// "Disparar": the lines of the session's table held in course `tempo`, told as a send.
EnvioPedido disparaTempo(Tgeral& g, int tempo);
// The send `envio` run with the session's production context, told as enviaPedido tells.
EnvioPedido enviaComo(Tgeral& g, orders::Tipo tipo,
                      const std::function<orders::ResultadoProducao(orders::ContextoProducao&,
                                                                    const orders::Mesa&, DateTime)>& envio);

// The "Enviar" button of an ordering screen: shown when the operator sends to production, its
// badge the number of lines not sent yet, enabled while there is one. Answers that number (-1
// when it could not be read: the button then stays enabled and the send itself tells).
std::int64_t mostraEnviar(Tgeral& g, ui::Button& enviar);
// The same number without a button: 0 when the operator does not send to production.
std::int64_t contaAEnviar(Tgeral& g);

}  // namespace quorvel
