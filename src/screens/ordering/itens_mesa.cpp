#include "screens/ordering/itens_mesa.h"

#include "platform/format.h"
#include "platform/log.h"
#include "platform/ui/session.h"
#include "session/model.h"
#include "session/routines.h"

namespace quorvel {

Html itemMesa(const orders::ItemDaMesa& i) {
    auto texto = [](const std::string& t) { return html::escape(t); };
    auto valor = [](Fixed f) { return formatBr(f, 2); };
    std::string s;
    s += R"(<form><p><span style="color:  #3366ff;">#)" + texto(i.sequencia);
    s += " - Cód : " + texto(i.codigoProduto) + "<span>" + "<br>";
    s += R"(<span style="color:  #000000";><b>)" + texto(i.descricao) + "</b></span>" + "<br>";
    s += R"(<span style="color:  #000000";>)" + texto(i.quantidade) + " " + texto(i.unidade) + "  x  R$ " +
         valor(i.precoVenda);
    s += "  =  <b>R$ " + valor(i.totalItem) + "</b></span>" + "<br>";
    s += R"(<span style="color: #000000;">Data: )" + texto(i.data) + "   Hora: " + texto(i.hora) + "</span>" +
         "<br>";
    s += R"(<span style="color: #000000;">Vendedor(a): )" + texto(i.codvendedor) + " - " +
         texto(i.nomevendedor) + "</span>";
    // Where the line stands. What needs the waiter (not sent, ticket not printed) is loud; what
    // is on its way is quiet.
    if (upper(trim(i.produziu)) == model::kSim)
        s += R"(<br><span class="q-linha-pronto" style="color:  #339966;">Pronto</span>)";
    else if (!i.naoImpresso.empty())
        s += R"(<br><span class="q-linha-naoimpresso">Não impresso — )" + texto(i.naoImpresso) + "</span>";
    else if (i.ncontrole > 0)
        s += R"(<br><span class="q-linha-producao">Em produção</span>)";
    else
        s += R"(<br><span class="q-linha-naoenviado">Não enviado</span>)";
    return Html{std::move(s)};
}

ItensMesa carregaItensMesa(db::Connection& conn, ui::ListBox& lista, std::string_view numero,
                           const std::vector<printing::LinhaNaoImpressa>& naoImpressas) {
    ItensMesa out;
    lista.clear();
    // Only a whole number is a table: anything else could not have been read, like a statement
    // that fails.
    auto n = parseInteger(numero);
    if (!n) return out;
    std::vector<orders::ItemDaMesa> itens;
    try {
        itens = orders::itensDaMesa(conn, *n);
    } catch (const std::exception& e) {
        // The list just stays empty for the waiter; the owner finds why in the log.
        log::warn(lista.form().session().id(),
                  "order lines of " + std::to_string(*n) + " not read: " + e.what());
        return out;
    }
    for (orders::ItemDaMesa& i : itens) {
        // The same line of the same send: a line numbered like one whose ticket failed, but sent
        // again or added later, is not it.
        for (const auto& f : naoImpressas)
            if (f.sequencia == i.chave.sequencia && f.ncontrole == i.ncontrole && i.ncontrole > 0)
                i.naoImpresso = f.setor;
        lista.add(itemMesa(i));
        out.chaves.push_back(i.chave);
        out.total = out.total + i.totalItem;
    }
    return out;
}

std::optional<ChaveItem> chaveDoItem(const ItensMesa& itens, int indice) {
    if (indice < 0 || static_cast<std::size_t>(indice) >= itens.chaves.size()) return std::nullopt;
    return itens.chaves[static_cast<std::size_t>(indice)];
}

std::string rodapeItens(const ItensMesa& itens) {
    const std::size_t n = itens.chaves.size();
    return std::to_string(n) + (n == 1 ? " item" : " itens") + "   Total: R$ " + formatBr(itens.total, 2);
}

LinhaDoItem cortaItem(std::string_view item) {
    return LinhaDoItem{textoEntre(item, "Cód : ", "<"), textoEntre(item, ">#", " -")};
}

}  // namespace quorvel
