#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/connection.h"
#include "platform/db/marks.h"
#include "platform/format.h"

namespace quorvel {

using db::flagExact;
using db::flagOn;
using db::flagOnTrimmed;

// One row of the operator's parameters as read, its columns by name. Before a read, or after one
// that failed, every column reads empty (every flag off); after a read that found no row, so does
// every column the statement has, and a column it does not have raises DbError.
class LinhaParametros {
  public:
    LinhaParametros() = default;
    explicit LinhaParametros(db::ResultSet lido) : lido_(std::move(lido)) {}
    bool isEmpty() const { return !lido_ || lido_->rows.empty(); }
    std::string text(std::string_view coluna) const;

  private:
    std::optional<db::ResultSet> lido_;
};

// The operator's parameters the sign-in loads into the session (param2): what the production
// tickets and the item deletion read. DbError when the database fails.
LinhaParametros leParametrosDeEntrada(db::Connection& conn, const std::string& usuario);

// What the main menu copies into the session each time it is shown: the operator's table count,
// idle limit and production flag (param2), and the whole parameter row with every flag "false"
// when null (param, param2, param3). DbError when the database fails.
LinhaParametros leLimitesDoOperador(db::Connection& conn, const std::string& usuario);
LinhaParametros leParametrosDoMenu(db::Connection& conn, const std::string& usuario);

// The operator's parameters as this system uses them, each flag compared once, the way its
// column is compared (flagOn, flagOnTrimmed, flagExact), when its row is read: the screens and
// services read bools and numbers, never the stored texts.

// The row the sign-in reads (clientparam2), kept for the whole session: what the production
// tickets, the paper cut and the item deletion go by. Without a row (or after a failed read)
// every flag is off and every path empty.
struct ParametrosDeEntrada {
    bool mesaac05 = false;    // the waiter may delete an order line
    bool mesaac13_1 = false;  // one production ticket for all lines, on the production printer
    bool mesaac13_2 = false;  // each line of a production ticket names its waiter
    bool mesaac18 = false;    // the paper is cut after printing
    bool param77 = false;     // production tickets carry a service number ...
    bool param105 = false;    // ... drawn at random rather than counted
    std::string caminhoimpressaomesaproducao;  // the production printer (groups without one)
    std::string modeloimpressoramesaproducao;  // its model
};
ParametrosDeEntrada parametrosDeEntrada(const LinhaParametros& clientparam2);

// What the main menu copies into the session each time it is shown (the session fields of the
// same names). An operator without a parameter row has no table count and no idle limit.
struct ParametrosDoMenu {
    std::optional<std::int64_t> gqtdmesas;         // param2.numerodemesas: tables 1 to this
    std::optional<std::int64_t> gtemposemconsumo;  // param2.temposemconsumo: idle after these minutes
    bool gproducao = false;                        // mesaac13: leaving the product groups sends to production
    bool mesaac07 = false;                         // the waiter may cancel a table or tab
    bool mesaac27 = false;                         // a free table, or a new tab, asks for the customer first
    bool mesaac29 = false;                         // production is sent without the question
    bool mesaac32 = false;                         // a new tab is tied to a table
    std::string caminhoimpressaomesa;              // the printer of the partial bill

    // The table count and the idle limit as the session held them, as text: empty without a row.
    std::string qtdmesasTexto() const;
    std::string temposemconsumoTexto() const;
    // The table count where a number must be within it: 0 without a row (no number is).
    std::int64_t qtdmesasOuZero() const { return gqtdmesas.value_or(0); }
};
// The first read of the menu (the table count, the idle limit and mesaac13), then the full row.
void aplicaLimites(ParametrosDoMenu& p, const LinhaParametros& limites);
void aplicaMenu(ParametrosDoMenu& p, const LinhaParametros& params);

}  // namespace quorvel
