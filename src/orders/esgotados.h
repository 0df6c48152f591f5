#pragma once
// Products sold out ("86"), or with a count left, for one day: kept in Quorvel's own table
// QV_ESGOTADO (orders/tabelas_proprias.h). A product without a mark of today is free to order; a
// mark of 0 is sold out; a mark of N lets N more be ordered. Each add takes from the count in the
// unit of work that writes the line, under the mark's row lock, so two phones adding the last one
// never both get it; a line deleted, or a table cancelled, gives back what its lines took (those
// ordered since the mark was set). A mark of an earlier day counts for nothing: marks clear at the
// start of the next day.
#include <cstdint>
#include <optional>

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/fixed.h"

namespace quorvel::orders {

// An add asked for more than is left of its product (restam: 0 when sold out).
class Esgotou : public Error {
  public:
    explicit Esgotou(Fixed restam) : Error("sold out"), restam_(restam) {}
    Fixed restam() const { return restam_; }

  private:
    Fixed restam_;
};

// Marks product `produto` (produtos.codigo) for the day of `agora`: sold out (0), `restam` left,
// or free again (nullopt). Only who may (`permitido`: a waiter allowed to delete lines, a cook at
// the kitchen display): false, and nothing changed, otherwise. DbError when the database fails.
bool marcaEsgotado(db::Connection& conn, bool permitido, std::int64_t produto, std::optional<Fixed> restam,
                   DateTime agora);

// Inside the unit of work of an add: takes `quantidade` of `produto` from today's count, or throws
// Esgotou when less is left (the unit rolls back, the line with it). Nothing without a mark.
void tiraDoQueResta(db::Transaction& t, std::int64_t produto, Fixed quantidade, Date hoje);

// Inside the unit of work of a deletion (line `sequencia` of table `numero`) or of a cancellation
// (every line: sequencia 0), before the lines go: gives back to today's counts what they took.
void devolveAoQueResta(db::Transaction& t, std::int64_t numero, std::int64_t sequencia, Date hoje);

}  // namespace quorvel::orders
