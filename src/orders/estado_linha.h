#pragma once
// The life of an order line (orcamento), named here and nowhere else: the state a line is in, the
// SQL that finds the lines of each state, and the SQL that moves a line from one to the next.
// Every statement of every layer that asks or changes where a line stands takes its words from
// here, so a new state is this file, the operation that enters it, and its tests.
//
//   added ──send──▶ sent ──its ticket claims it──▶ printed ──the kitchen──▶ ready
//     │              ▲   │                               │
//     │              │   └─ no ticket reached paper ─────┴─▶ not printed (the print queue's word)
//     └─send─▶ held ─┘ fired
//
// With courses on (Quorvel's own tables), a send sends the first course still waiting and holds
// the later ones: a held line has no control number yet and a row of QV_TEMPO marked RETIDA; the
// waiter's "Disparar" fires its course, which stamps it as a send does and clears the mark.
// A line is sent once a send stamps it with a control number (ncontrole); its ticket claims it
// (imprimiuproducao 'SIM') in the same unit of work that hands the ticket to the outbox; the
// kitchen marks it made (produziu 'SIM'), here or in the back office. "Not printed" is not in the
// database: the print queue knows which claimed lines never reached paper (no printer for their
// sector, a port that cannot work, a printer given up on).
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::orders {

enum class EstadoLinha {
    naoEnviada,   // no control number: the waiter has not sent it yet
    enviada,      // stamped by a send, not yet on a ticket (the send's unit of work is under way)
    impressa,     // its ticket took it: printed, or waiting in the outbox to print
    naoImpressa,  // its ticket did not reach paper, and the waiter was told
    pronta,       // the kitchen made it
    retida,       // not sent: its course waits to be fired (courses on)
};

// Where a line stands, from its columns as read and the print queue's word that its ticket did
// not print. Ready wins over everything; a line not sent is never "not printed".
EstadoLinha estadoDaLinha(std::int64_t ncontrole, std::string_view imprimiuproducao,
                          std::string_view produziu, bool ticketNaoImpresso, bool retida = false);

// Whether a production mark (produziu, as stored) says the line is ready.
bool marcaDePronta(std::string_view produziu);

// The SQL of the states: predicates on the line columns of `t` (a table name or alias of
// orcamento), to be joined with "and". Those ending in "?" take one bound value.
namespace linha_sql {

// No control number yet.
std::string naoEnviada(std::string_view t = "orcamento");
// Stamped by some send.
std::string enviada(std::string_view t = "orcamento");
// Of the send with the control number bound.
std::string doEnvio(std::string_view t = "orcamento");
// No ticket took it yet.
std::string semTicket(std::string_view t = "orcamento");
// A ticket took it.
std::string comTicket(std::string_view t = "orcamento");
// Sent, no ticket took it, not made: what a send still owes the kitchen.
std::string aguardaTicket(std::string_view t = "orcamento");
// Its production mark is the text bound ('' for a line the kitchen has not touched): what a
// production ticket takes.
std::string marcaDeProducao(std::string_view t = "orcamento");
// The kitchen made it; and not.
std::string pronta(std::string_view t = "orcamento");
std::string naoPronta(std::string_view t = "orcamento");

// Courses on only (they read QV_TEMPO): held, and not held. Joined with naoEnviada, the first is
// what "Disparar" fires and the second what a send still sends or holds.
std::string retida(std::string_view t = "orcamento");
std::string naoRetida(std::string_view t = "orcamento");
// Held in the course bound.
std::string retidaNoTempo(std::string_view t = "orcamento");

// The moves, as the set clauses of an update of orcamento.
// Sent: stamped with the control number bound.
std::string envia();
// Claimed by its ticket.
std::string reivindica();
// Made.
std::string marcaPronta();
// Back to the production mark bound (a ready mark taken back).
std::string voltaMarca();

}  // namespace linha_sql

}  // namespace quorvel::orders
