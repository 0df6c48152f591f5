#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/transaction.h"

namespace quorvel {

// The two numbers on a production ticket. The control number marks the lines of one send to
// production; the service number ("S E N H A:") is given to a table or tab with its first ticket,
// kept in its header and printed on every later ticket of it. Both are taken inside the unit of
// work of the send (or cancellation), under the header's lock.

// The next value of gen_orcamento_id. Throws db::DbError.
std::int64_t novoNumeroDeControle(db::Transaction& t);

// Stamps `ncontrole` on every line of table `mesa` that has no control number yet; answers how
// many lines it stamped. Throws db::DbError.
std::uint64_t carimbaLinhas(db::Transaction& t, std::int64_t mesa, std::int64_t ncontrole,
                            bool tempos = false);

// The control numbers of table `mesa` whose lines were stamped and never marked printed
// (imprimiuproducao not 'SIM', not produced), lowest first. Throws db::DbError.
std::vector<std::int64_t> controlesNaoImpressos(db::Transaction& t, std::int64_t mesa);

// How service numbers are issued: the operator's param77 (on) and param105 (random).
struct RegraSenha {
    bool ligada = false;
    bool aleatoria = false;
};

// The service number of table `mesa` for the ticket being built: the one its header holds, or
// (a table without a header) the one of the settled sale `numerovenda`; when there is none and
// the rule is on, a new one, stored in the header. Issuing locks the store row, so the daily
// restart of the counter and the taking of a number are one step: no number comes twice on one
// day, and two sends of one table, which take turns on its header, share one number. A number of
// 0 means none. Throws db::DbError (a conflict is for the unit of work to try again).
int senhaDaMesa(db::Transaction& t, std::int64_t mesa, std::int64_t numerovenda, RegraSenha regra, Date hoje,
                std::mt19937& sorteio);

}  // namespace quorvel
