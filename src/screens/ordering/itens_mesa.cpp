/*
 * Reads the order lines of one table or tab and turns them into list items, keys and a total.
 * carregaItensMesa runs the statement from sqlItensMesa and, row by row, adds the item built by
 * itemMesa and the matching key, so an item's index in the list is also its index in chaves. A
 * screen can find a tapped line by that index with chaveDoItem, or cut its code and number out of
 * the item's text with cortaItem.
 */
#include "screens/ordering/itens_mesa.h"

#include "platform/format.h"
#include "platform/log.h"
#include "platform/ui/session.h"
#include "session/model.h"
#include "session/routines.h"

namespace quorvel {

// The condition on fecorca.numero leaves out lines whose header is gone, in spite of the left
// join. A line whose waiter is unknown is kept, with an empty name.
std::string sqlItensMesa(std::int64_t numero) {
    return "select orcamento.sequencia, orcamento.codigo_produto, orcamento.descricao, orcamento.quantidade, "
           "orcamento.unidade, orcamento.preco_venda, orcamento.totalitem, orcamento.data, orcamento.hora, "
           "coalesce(orcamento.vendedor,0) as codvendedor, coalesce(vendedor.nome," +
           quoted("") +
           ") as nomevendedor, coalesce(orcamento.ncontrole,0) as ncontrole, orcamento.produziu "
           "from orcamento left join fecorca on fecorca.numero = orcamento.numero "
           "left join vendedor on vendedor.codigo = orcamento.vendedor "
           "where fecorca.numero = " +
           std::to_string(numero) + " order by orcamento.sequencia";
}

// Texts are escaped, so a "<" in a description cannot break the markup. For the status, produziu
// wins over ncontrole: a line marked "SIM" is ready whatever its control number.
Html itemMesa(const db::Query& q) {
    auto texto = [&q](const char* coluna) { return html::escape(q.text(coluna)); };
    auto valor = [&q](const char* coluna) { return formatBr(q.field(coluna).asFixed(), 2); };
    std::string s;
    // cortaItem finds the line number between ">#" and " -" and the product code between "Cód : "
    // and the next "<", so these marks and their spaces have to stay as they are.
    s += R"(<form><p><span style="color:  #3366ff;">#)" + texto("sequencia");
    s += " - Cód : " + texto("codigo_produto") + "<span>" + "<br>";
    s += R"(<span style="color:  #000000";><b>)" + texto("descricao") + "</b></span>" + "<br>";
    s += R"(<span style="color:  #000000";>)" + texto("quantidade") + " " + texto("unidade") + "  x  R$ " +
         valor("preco_venda");
    s += "  =  <b>R$ " + valor("totalitem") + "</b></span>" + "<br>";
    s += R"(<span style="color: #000000;">Data: )" + texto("data") + "   Hora: " + texto("hora") + "</span>" +
         "<br>";
    s += R"(<span style="color: #000000;">Vendedor(a): )" + texto("codvendedor") + " - " +
         texto("nomevendedor") + "</span>";
    // Where the line stands: ready in the kitchen, in production, or not sent yet.
    if (upper(trim(q.text("produziu"))) == model::kSim)
        s += R"(<br><span style="color:  #339966;">Pronto</span>)";
    else if (q.field("ncontrole").asInteger() > 0)
        s += R"(<br><span style="color:  #DC143C;">Em produção</span>)";
    else
        s += R"(<br><span style="color:  #808080;">Não enviado</span>)";
    return Html{std::move(s)};
}

ItensMesa carregaItensMesa(db::Query& q, ui::ListBox& lista, std::string_view numero) {
    ItensMesa out;
    lista.clear();
    q.close();
    // The number is pasted into the statement: only a whole number may get there. Anything else
    // could not have been read, like a statement that fails.
    auto n = parseInteger(numero);
    if (!n) return out;
    q.setSql(sqlItensMesa(*n));
    try {
        q.open();
    } catch (const std::exception& e) {
        // The list just stays empty for the waiter; the owner finds why in the log.
        log::warn(lista.form().session().id(),
                  "order lines of " + std::to_string(*n) + " not read: " + e.what());
        q.close();
        return out;
    }
    if (q.isEmpty()) {
        q.close();
        return out;
    }
    for (; !q.eof(); q.next()) {
        // Item and key must be added in the same pass, with no row skipped for one of them;
        // otherwise a tap would pick the wrong line.
        lista.add(itemMesa(q));
        out.chaves.push_back(
            ChaveItem{*n, q.field("sequencia").asInteger(), q.field("codigo_produto").asInteger()});
        out.total = out.total + q.field("totalitem").asFixed();
    }
    return out;
}

std::optional<ChaveItem> chaveDoItem(const ItensMesa& itens, int indice) {
    // With three lines the valid indexes are 0 to 2; -1 or 3 gives nullopt.
    if (indice < 0 || static_cast<std::size_t>(indice) >= itens.chaves.size()) return std::nullopt;
    return itens.chaves[static_cast<std::size_t>(indice)];
}

std::string rodapeItens(const ItensMesa& itens) {
    const std::size_t n = itens.chaves.size();
    // Just one line takes the singular, so an empty list reads "0 itens" with a total of zero.
    return std::to_string(n) + (n == 1 ? " item" : " itens") + "   Total: R$ " + formatBr(itens.total, 2);
}

LinhaDoItem cortaItem(std::string_view item) {
    // From an item containing ">#3 - Cód : 120<" this gives tcodigo "120" and tsequencia "3".
    return LinhaDoItem{textoEntre(item, "Cód : ", "<"), textoEntre(item, ">#", " -")};
}

}  // namespace quorvel
