#pragma once
// Opening and reopening the header row (fecorca) of a table or tab. Each opening is one unit of
// work: the header found is locked and judged in the transaction that would write the new one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orders/clientes.h"
#include "orders/mesa.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"

namespace quorvel::orders {

// ---- tables (and tabs opened from the table contents) ----

// The number a header insert is checked with: "0" in front of the trimmed text, read as a whole
// number (an empty text gives 0). ConvertError when the text is not a number.
std::int64_t numeroCabecalho(std::string_view numero);

// The customer columns of a header: the customer picked for it, with the defaults of a header in
// what is empty (code "0", a single blank for name, CPF, RG and phone), or only the defaults.
Cliente clienteDoCabecalho(const std::optional<Cliente>& cliente);

// The header the table contents screen writes: table or tab, opened now by the waiter, with the
// session's customer, marked mesaaberta (and comanda for a tab).
struct CabecalhoMesa {
    std::string numero;
    DateTime agora;
    std::string cliente, nome, cpf, rg, fone, vendedor;
    bool comanda = false;
};
// Its insert, every value bound: what the customer's name holds never reaches the statement.
struct InsertCabecalho {
    std::string sql;
    std::vector<db::Param> valores;
};
InsertCabecalho insertFecorca(const CabecalhoMesa& c);

// Opens header `numero` as `c` describes unless it has one: true when it was written now. An open
// header of the same kind stays as it is; a number held by the other kind (an open tab's) throws
// NumeroDeOutroTipo, a table joined into another MesaMudou. Only the unique key means "opened by
// a colleague just now"; any other refusal of the database is thrown (DbError).
bool abreMesa(db::Connection& conn, std::int64_t numero, const CabecalhoMesa& c);

// Takes header `numero` (of the kind `comanda`) out of closing. MesaMudou when it is gone or
// held by the other kind.
void reabreMesa(db::Connection& conn, const Mesa& mesa);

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

// Deletes the headers without a number (debris the back office may leave), as the main menu does
// when it opens. A failure is only logged: the menu opens all the same.
void apagaCabecalhosSemNumero(db::Connection& conn, const std::string& sessao);

// Whether number `numero` has a header now (a read, no lock).
bool temCabecalho(db::Connection& conn, std::int64_t numero);

// What number `mesa.numero` is to a screen about to open it as a table or a tab (`mesa.tipo`), read
// without a lock: the opening judges it again under the header's lock. DbError when the database
// fails.
enum class ParaAbrir {
    livre,       // no header: the opening writes it
    aberta,      // a header of the kind asked, in no other table and not in closing
    fechamento,  // the same in closing: the waiter is asked whether to reopen it
    outroTipo,   // the number is held by the other kind (`comanda` says which it is)
    juntada,     // a table joined into table `juntaEm`
};
struct SituacaoParaAbrir {
    ParaAbrir como = ParaAbrir::livre;
    bool comanda = false;  // the header found is a tab's
    std::int64_t juntaEm = 0;
};
SituacaoParaAbrir situacaoParaAbrir(db::Connection& conn, const Mesa& mesa);

// The number typed in the chooser, judged before anything is read of it: from 0 to kMaiorNumero,
// a table's within the operator's table count (`qtdmesas`), a tab's from the operator's first tab
// number (read here, 0 without a parameter row). An empty text is 0, which no header has.
inline constexpr std::int64_t kMaiorNumero = 500000;
enum class Escolha {
    aceito,
    foraDaFaixa,    // not a number from 0 to kMaiorNumero
    excedeMesas,    // a table above the operator's count
    antesDoInicio,  // a tab below the operator's first number (`inicial`)
    zero,           // no number
};
struct NumeroEscolhido {
    Escolha como = Escolha::aceito;
    std::int64_t numero = 0;
    std::int64_t inicial = 0;
};
NumeroEscolhido confereNumeroEscolhido(db::Connection& conn, std::string_view digitado, Tipo tipo,
                                       std::int64_t qtdmesas, const std::string& usuario);

// Whether a new tab `numero` must first be tied to a table: the operator ties tabs to tables
// (`mesaac32`) and the number has no header yet (a failed look-up counts as none: the opening
// judges the number again).
bool pedeMesaAssociada(db::Connection& conn, bool mesaac32, std::int64_t numero);

}  // namespace quorvel::orders
