#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orders/linhas.h"
#include "platform/db/connection.h"
#include "platform/fixed.h"
#include "platform/html.h"
#include "platform/ui/controls.h"
#include "printing/print_queue.h"

namespace quorvel {

class Tgeral;

// The order lines of a table or tab as HTML list items, shared by the table contents and the
// chooser. Other screens cut a line's product code and number back out of an item's text, so
// the fixed pieces of the item never change.

// The list item of a line.
Html itemMesa(const orders::ItemDaMesa& item);

// Where a line stands, in the waiter's words: "Pronto", "Não impresso — BEBIDAS" (`naoImpresso`:
// the sector whose ticket did not print), "Em produção", "Não enviado".
std::string situacaoDaLinha(orders::EstadoLinha estado, std::string_view naoImpresso);

// The keys of a listed line, kept beside the list's items in the same order: a tapped item's
// line is found by its index, not by reading the item's text.
using ChaveItem = orders::LinhaDaMesa;

// What a list shows: the lines' keys, how many there are and their total; `lidos` false when
// the lines could not be read (the list is empty, and says so).
struct ItensMesa {
    std::vector<ChaveItem> chaves;
    Fixed total;
    bool lidos = true;
    std::vector<std::string> html;  // the items as listed
};

// Empties `lista` and fills it with the lines of header `numero`. No number or a header without
// lines leave the list empty; a failing read too, and the waiter is told that the lines are not
// known (not that there are none). The lines in `naoImpressas` (the print queue's, for this
// table) are marked with their sector. When `anterior` (what the list shows now) already holds
// exactly these items the list is left as it is: a redraw that changes nothing costs the browser
// nothing and keeps a tap on its way valid.
ItensMesa carregaItensMesa(db::Connection& conn, ui::ListBox& lista, std::optional<std::int64_t> numero,
                           const std::vector<printing::LinhaNaoImpressa>& naoImpressas = {},
                           const ItensMesa* anterior = nullptr, const orders::Tempos* tempos = nullptr);

// Listens, for a screen that lists the lines of the session's current table (or tab, when
// `comanda`), to the kitchen's news of them: while `tela` is shown, `redesenha` reads them again.
std::shared_ptr<void> ouveLinhasDaMesa(Tgeral& g, const ui::Form& tela, bool comanda,
                                       std::function<void()> redesenha);

// The line under list index `indice`, or nullopt when there is none.
std::optional<ChaveItem> chaveDoItem(const ItensMesa& itens, int indice);

// "3 itens   Total: R$ 45,00" (one item: "1 item"); "Itens não lidos" when they could not be read.
std::string rodapeItens(const ItensMesa& itens);

// What a double tap on an item hands the item details screen: the product code and the line
// number, as text.
struct LinhaDoItem {
    std::string tcodigo;
    std::string tsequencia;
};
LinhaDoItem cortaItem(std::string_view item);

}  // namespace quorvel
