#pragma once
#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace quorvel {

class Tgeral;

// How opening a tab's header ended.
enum class AberturaComanda {
    aberta,      // the header was written now
    jaAberta,    // the tab was open already (by this waiter or a colleague): nothing written
    eMesa,       // the number belongs to a table, not a tab: nothing written
    eMesaJunta,  // the number is a table joined into another: nothing written
    // The table the tab was to be tied to (nothing written):
    mesaAssociadaMudou,   // had a header when chosen and has none now (renumbered, released, cancelled)
    mesaAssociadaJunta,   // is joined into another table (Abertura::juntaEm)
    mesaAssociadaComanda  // its number is held by a tab
};

struct Abertura {
    AberturaComanda como = AberturaComanda::aberta;
    std::int64_t juntaEm = 0;  // mesaAssociadaJunta: the table it is joined into
};

// The tab header with the customer of the session and, when the tab belongs to a table, that
// table's number (0 for none) and whether the table had a header when the waiter chose it.
struct CabecalhoComanda {
    std::int64_t numero = 0;
    DateTime agora;
    std::string cliente, nome, endereco, bairro, cidade, uf, cpf, rg, fone, vendedor;
    std::int64_t mesaassociada = 0;
    bool mesaassociadaAberta = false;
};

// Opens the tab's header unless the number has one, as one unit of work: the header found is
// locked and judged in the transaction that would write the new one. A number whose header is a
// table, or a table joined into another, is refused; only the unique key of the insert is read as
// "a colleague opened it meanwhile", and then the header found is judged the same way.
// A tab tied to a table locks that table's header too (both in ascending order, so a change of
// the table's number either waits for the tab and carries it along, or goes first and is seen
// here) and requires it still a table joined into none; a free table is tied as it is, unless it
// had a header when the waiter chose it. Any other failure of the database is thrown (DbError).
Abertura abreCabecalhoComanda(Tgeral& g, const CabecalhoComanda& c);

// The customer picked for the next opening, with the header defaults: code "0", and a single
// blank for name, CPF, RG and phone.
CabecalhoComanda cabecalhoDaSessao(Tgeral& g, std::int64_t numero, std::int64_t mesaassociada,
                                   bool mesaassociadaAberta = false);

// A customer pick serves one opening: after the header that used it (or when the waiter gives
// up), the session forgets it, so that the next table or tab does not carry a stranger's data.
void esqueceCliente(Tgeral& g);

}  // namespace quorvel
