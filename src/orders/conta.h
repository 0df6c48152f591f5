#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "orders/linhas.h"
#include "platform/datetime.h"
#include "platform/db/query.h"
#include "printing/bill.h"
#include "printing/port.h"
#include "printing/pos_printer.h"

// The partial bill's data: what the store, the header and the lines of a table say, read for the
// bill printed in printing/bill.h.
namespace quorvel::orders {

using printing::ContaParcial;

// The statement of the partial bill: the store, the header and the lines of the table bound to
// its one marker, with the row of the signed-in waiter `codatendente`, one row per line in line
// order. A waiter code that is not a number (nobody identified) joins no waiter.
std::string sqlContaParcial(const std::string& codatendente);

// For a table without lines: exactly one row with the store, the header (null when the table has
// none) and the waiter.
std::string sqlCabecalhoDaConta(const std::string& codatendente);

// Reads the bill of table `numeromesa` through the query component `q`. A table without lines
// still gets its store block, its header's date and time and the waiter; when not even a header
// exists, the date and time of printing stand in. Throws DbError, and ConvertError for a date
// column that holds no date.
ContaParcial leContaParcial(db::Query& q, const std::string& numeromesa, const std::string& codatendente,
                            const DateTime& agora);
// The same through a query of its own.
ContaParcial leContaParcial(db::Connection& conn, const std::string& numeromesa,
                            const std::string& codatendente, const DateTime& agora);

// The lines of the partial bill of table `numeromesa` for `pessoas` people, as waiter
// `codatendente` prints it at `agora`. Throws as leContaParcial.
std::vector<std::string> linhasDaConta(db::Connection& conn, const std::string& numeromesa,
                                       const std::string& codatendente, int pessoas, const DateTime& agora);

// Prints `linhas` on the bill printer `porta` through `impressora` (plain text), then the paper
// cut of the bill printer (the Daruma's) when `corta`. A PrinterError says which of the two failed.
void imprimeConta(printing::PosPrinter& impressora, const std::vector<std::string>& linhas,
                  const std::string& porta, bool corta, const printing::PrinterPorts& portas);

// The bill of the lines `sequencias` of `mesa` alone (a guest pays for what he had): those lines,
// in line order, with the table's service charge in proportion to their share of the table's
// lines (rounded to the cent); freight and price reduction belong to the table's bill and are
// left out. `itensDaMesa` counts the table's lines.
ContaParcial contaDosItens(const ContaParcial& mesa, const std::vector<std::int64_t>& sequencias);

// Reads the bill of table `numeromesa` and keeps the lines `escolhidas` (as the waiter saw them)
// alone; nullopt when one of them is no longer on the table as it was chosen (deleted or moved
// meanwhile). Throws as leContaParcial.
std::optional<ContaParcial> leContaDosItens(db::Connection& conn, const std::string& numeromesa,
                                            const std::string& codatendente, const DateTime& agora,
                                            const std::vector<LinhaDaMesa>& escolhidas);

}  // namespace quorvel::orders
