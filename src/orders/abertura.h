#pragma once
// Opening and reopening the header row (fecorca) of a table or tab. Each opening is one unit of
// work: the header found is locked and judged in the transaction that would write the new one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/connection.h"

namespace quorvel::orders {

// ---- tables (and tabs opened from the table contents) ----

// The number a header insert is checked with: "0" in front of the trimmed text, read as a whole
// number (an empty text gives 0). ConvertError when the text is not a number.
std::int64_t numeroCabecalho(std::string_view numero);

// "insert into fecorca(<colunas>) values(...)" with every value a quoted text literal. The column
// list is written as given.
std::string insertCabecalho(std::string_view colunas, const std::vector<std::string>& valores);

// The header the table contents screen writes: table or tab, opened now by the waiter, with the
// session's customer, marked mesaaberta (and comanda for a tab).
struct CabecalhoMesa {
    std::string numero;
    DateTime agora;
    std::string cliente, nome, cpf, rg, fone, vendedor;
    bool comanda = false;
};
std::string insertFecorcaSql(const CabecalhoMesa& c);

// Opens header `numero` as `c` describes unless it has one: true when it was written now. An open
// header of the same kind stays as it is; a number held by the other kind (an open tab's) throws
// NumeroDeOutroTipo, a table joined into another MesaMudou. Only the unique key means "opened by
// a colleague just now"; any other refusal of the database is thrown (DbError).
bool abreMesa(db::Connection& conn, std::int64_t numero, const CabecalhoMesa& c);

// Takes header `numero` (of the kind `comanda`) out of closing. MesaMudou when it is gone or
// held by the other kind.
void reabreMesa(db::Connection& conn, std::int64_t numero, bool comanda);

// ---- tabs opened from the chooser ----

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
    std::int64_t juntaEm = 0;  // the table it is joined into, for mesaAssociadaJunta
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

// Opens the tab's header unless the number has one. A number whose header is a table, or a table
// joined into another, is refused; only the unique key of the insert is read as "a colleague
// opened it meanwhile", and then the header found is judged the same way.
// A tab tied to a table locks that table's header too (both in ascending order, so a change of
// the table's number either waits for the tab and carries it along, or goes first and is seen
// here) and requires it still a table joined into none; a free table is tied as it is, unless it
// had a header when the waiter chose it. Any other failure of the database is thrown (DbError).
Abertura abreComanda(db::Connection& conn, const CabecalhoComanda& c);

// The first number of a tab for operator `usuario` (param2.numeracaoiniciocomanda); 0 when the
// operator has no parameter row.
std::int64_t inicialComanda(db::Connection& conn, const std::string& usuario);

// Whether number `numero` has a header now (a read, no lock).
bool temCabecalho(db::Connection& conn, std::int64_t numero);

// The state of a number as the opening screens judge it before they open: its marks as stored
// (mesafecha and comanda empty for null) and the table it is joined into (0 for none). nullopt
// when it has no header.
struct SituacaoMesa {
    std::string mesafecha;
    std::string comanda;
    std::int64_t juntaEm = 0;
};
std::optional<SituacaoMesa> situacaoMesa(db::Connection& conn, std::int64_t numero);

}  // namespace quorvel::orders
