#pragma once
#include <cstdint>
#include <random>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/transaction.h"

namespace quorvel {

// The two numbers on a production ticket. The control number marks the lines of one send to
// production; the service number ("S E N H A:") is given to a table or tab with its first ticket,
// kept in its header and printed on every later ticket of it.

// The next value of gen_orcamento_id. Throws db::DbError.
std::int64_t novoNumeroDeControle(db::Connection& conexao);

// Stamps `ncontrole` on every line of table `mesa` that has no control number yet; answers how
// many lines it stamped. Part of the send's unit of work, under the header's lock. Throws
// db::DbError.
std::uint64_t carimbaLinhas(db::Transaction& t, std::int64_t mesa, std::int64_t ncontrole);

// The control numbers of table `mesa` whose lines were stamped and never marked printed
// (imprimiuproducao not 'SIM', not produced), lowest first: a send whose tickets did not reach
// the print queue. Throws db::DbError.
std::vector<std::int64_t> controlesNaoImpressos(db::Connection& conexao, std::int64_t mesa);

// The stored service number of table `mesa`, or of the settled sale `numerovenda` when the table
// has no header; 0 when there is none. Throws db::DbError.
std::int64_t senhaGuardada(db::Connection& conexao, std::int64_t mesa, std::int64_t numerovenda);

// Issues a service number for table `mesa` and stores it in its header when the header has none.
// The day's counter starts again before the number is taken, so that a number never comes twice
// on one day. `aleatoria` draws it from 0 to 998 instead (the counter advances all the same). A
// number of 0 means none. Throws db::DbError from the store row and the header.
int novaSenha(db::Connection& conexao, std::int64_t mesa, bool aleatoria, Date hoje, std::mt19937& sorteio);

}  // namespace quorvel
