#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/query.h"
#include "platform/fixed.h"
#include "platform/html.h"
#include "platform/ui/controls.h"

namespace quorvel {

// The order lines of a table or tab as HTML list items, shared by the table contents and the
// chooser. Other screens cut a line's product code and number back out of an item's text, so
// the fixed pieces of the item never change.

// The lines of header `numero`, in line order, with their waiter's name.
std::string sqlItensMesa(std::int64_t numero);

// The item of the current row of a query opened with sqlItensMesa.
Html itemMesa(const db::Query& q);

// The keys of a listed line, kept beside the list's items in the same order: a tapped item's
// line is found by its index, not by reading the item's text.
struct ChaveItem {
    std::int64_t numero = 0;
    std::int64_t sequencia = 0;
    std::int64_t codigo = 0;  // codigo_produto
};

// What a list shows: the lines' keys, how many there are and their total.
struct ItensMesa {
    std::vector<ChaveItem> chaves;
    Fixed total;
};

// Empties `lista` and fills it with the lines of header `numero` read into `q`. A number that is
// not a whole number, a failing read or a header without lines leave the list empty; nothing is
// reported.
ItensMesa carregaItensMesa(db::Query& q, ui::ListBox& lista, std::string_view numero);

// The line under list index `indice`, or nullopt when there is none.
std::optional<ChaveItem> chaveDoItem(const ItensMesa& itens, int indice);

// "3 itens   Total: R$ 45,00" (one item: "1 item").
std::string rodapeItens(const ItensMesa& itens);

// What a double tap on an item hands the item details screen: the product code and the line
// number, as text.
struct LinhaDoItem {
    std::string tcodigo;
    std::string tsequencia;
};
LinhaDoItem cortaItem(std::string_view item);

}  // namespace quorvel
