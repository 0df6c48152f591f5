#pragma once
// The production service as the signed-in operator runs it: the session's database, printers
// and outbox, the operator's ticket parameters, and what the waiter is told afterwards.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "orders/producao.h"
#include "platform/ui/controls.h"

namespace quorvel {

class Tgeral;
class MesaAoVivo;

orders::ContextoProducao contextoProducao(Tgeral& g);

// Tells the waiter which sectors did not get their ticket and what happens next; nothing when all
// printed.
void avisaFalhasProducao(Tgeral& g, const std::vector<orders::FalhaProducao>& falhas, std::int64_t mesa,
                         bool comanda);

// A send from an ordering screen: the lines of the session's table or tab that wait for production
// (the unsent ones too when `novas`), with the waiter told how it went (a passing notice per
// sector, or what did not print). `enviado` when the send ran; `naoEnviado` when nothing could be
// stamped or claimed (the waiter was told and the lines wait as they were); `nada` when the waiter
// asked for new lines to go (`novas`) and none was left, a colleague having sent them (he was told
// who, and when); `mesaMudou` when the table is gone (its screens were closed and the map shows
// what became of it).
struct EnvioPedido {
    enum Estado { enviado, naoEnviado, nada, mesaMudou } estado = naoEnviado;
    bool construiu = false;  // a ticket was built
};
EnvioPedido enviaPedido(Tgeral& g, orders::Tipo tipo, bool novas);
// "Disparar": the lines of the session's table held in course `tempo`, told as a send.
EnvioPedido disparaTempo(Tgeral& g, int tempo);
// The send `envio` run with the session's production context, told as enviaPedido tells (with
// `novas`, a send that found nothing says who sent it).
EnvioPedido enviaComo(Tgeral& g, orders::Tipo tipo,
                      const std::function<orders::ResultadoProducao(orders::ContextoProducao&,
                                                                    const orders::Mesa&, DateTime)>& envio,
                      bool novas);

// "Reimprimir" on a sent line's details or on a kitchen card: asks the tickets of `linhas` (of
// table or tab `mesa`) again as second copies. Tells how it went: a passing notice naming the
// sectors, what did not print, or why nothing was printed (a message on a phone, a passing notice
// on a kitchen display, `naCozinha`). `mesaMudou` when the table is gone (the phone was told).
enum class Reimpressao { feita, nada, mesaMudou };
Reimpressao reimprimePedido(Tgeral& g, const orders::Mesa& mesa, std::vector<orders::LinhaDaMesa> linhas,
                            bool naCozinha);

// A tap on "Enviar" that a colleague's send had disabled or hidden on its way (`control` names the
// control tapped): the waiter is told who sent it, and true; false for any other control, or while
// the operator does not send to production. Nothing is sent.
bool enviarJaFeito(Tgeral& g, std::string_view control, const ui::Button& enviar,
                   std::optional<std::int64_t> mesa);

// The "Enviar" button of an ordering screen: shown when the operator sends to production, its
// badge the number of lines not sent yet, enabled while there is one. Answers that number (-1
// when it could not be read: the button then stays enabled and the send itself tells). With
// `vivo` the number comes from the tables' shared view the screen follows.
std::int64_t mostraEnviar(Tgeral& g, ui::Button& enviar, MesaAoVivo* vivo = nullptr);
// The same number without a button: 0 when the operator does not send to production.
std::int64_t contaAEnviar(Tgeral& g);

}  // namespace quorvel
