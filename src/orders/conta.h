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

// Prints the bill's lines on the bill printer `caminho` (as the back office stores it), with the
// paper cut when the operator's mesaac18 asks for it. PrinterError, its message saying in the
// waiter's words whether the bill came out.
void imprimeConta(const printing::PrinterPorts& portas, const std::string& sessao, const std::string& caminho,
                  const std::string& mesaac18, const std::vector<std::string>& linhas);

}  // namespace quorvel::orders
