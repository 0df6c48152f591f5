/*
 * Draws the lines of a table or tab as HTML items in a list box and returns a record of what the
 * list shows. The screen keeps the latest record: the next load takes it as `anterior` to decide
 * whether the list needs refilling, and chaveDoItem finds a tapped line in it by index, so keys,
 * HTML and list rows must stay in one order. ouveLinhasDaMesa tells a shown screen when to load
 * again. cortaItem reads values back out of an item's text, which ties it to the wording itemMesa
 * writes.
 */
#include "screens/ordering/itens_mesa.h"

#include "orders/routines.h"
#include "platform/format.h"
#include "platform/log.h"
#include "platform/ui/session.h"
#include "session/tgeral.h"

namespace quorvel {

Html itemMesa(const orders::ItemDaMesa& i) {
    // Text fields are escaped before they join the markup, so a note with a less-than sign shows
    // as typed.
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
    // The note goes to the kitchen with the line: the waiter sees what was asked.
    if (!i.notas.empty()) s += R"(<br><span class="q-linha-nota">Obs: )" + texto(i.notas) + "</span>";
    // Where the line stands. What needs the waiter (not sent, ticket not printed) is loud; what
    // is on its way is quiet.
    const std::string situacao = texto(situacaoDaLinha(i.estado, i.naoImpresso));
    // Picks the style only; the words come from situacaoDaLinha. There is no default, so a new
    // state needs a case in both: without one the item shows no status here, and the other
    // function answers "Não enviado".
    switch (i.estado) {
        case orders::EstadoLinha::pronta:
            s += R"(<br><span class="q-linha-pronto" style="color:  #339966;">)" + situacao + "</span>";
            break;
        case orders::EstadoLinha::naoImpressa:
            s += R"(<br><span class="q-linha-naoimpresso">)" + situacao + "</span>";
            break;
        case orders::EstadoLinha::enviada:
        case orders::EstadoLinha::impressa:
            s += R"(<br><span class="q-linha-producao">)" + situacao + "</span>";
            break;
        case orders::EstadoLinha::naoEnviada:
            s += R"(<br><span class="q-linha-naoenviado">)" + situacao + "</span>";
            break;
        case orders::EstadoLinha::retida:
            s += R"(<br><span class="q-linha-retida">)" + situacao + "</span>";
            break;
    }
    if (!i.tempo.empty()) s += R"( <span class="q-linha-tempo">)" + texto(i.tempo) + "</span>";
    return Html{std::move(s)};
}

// `naoImpresso` is used for the naoImpressa state alone; for the others it may be empty.
std::string situacaoDaLinha(orders::EstadoLinha estado, std::string_view naoImpresso) {
    switch (estado) {
        case orders::EstadoLinha::pronta:
            return "Pronto";
        case orders::EstadoLinha::naoImpressa:
            return "Não impresso — " + std::string(naoImpresso);
        case orders::EstadoLinha::enviada:
        case orders::EstadoLinha::impressa:
            return "Em produção";
        case orders::EstadoLinha::retida:
            return "Aguardando";
        case orders::EstadoLinha::naoEnviada:
            break;
    }
    return "Não enviado";
}

ItensMesa carregaItensMesa(db::Connection& conn, ui::ListBox& lista, std::optional<std::int64_t> numero,
                           const std::vector<printing::LinhaNaoImpressa>& naoImpressas,
                           const ItensMesa* anterior, const orders::Tempos* tempos) {
    // `lidos` starts true, so having no number counts as read and empty, and the footer says "0
    // itens".
    ItensMesa out;
    // Without a number there is no table to read.
    if (!numero) {
        lista.clear();
        return out;
    }
    std::vector<orders::ItemDaMesa> itens;
    try {
        itens = orders::itensDaMesa(conn, *numero, naoImpressas, tempos);
    } catch (const std::exception& e) {
        // An empty list would read as a table without orders, and the order be taken again.
        ui::Session& s = lista.form().session();
        log::warn(s.id(), "order lines of " + std::to_string(*numero) + " not read: " + e.what());
        // Rows and keys are emptied together, so no old row can be tapped without a key. With
        // `lidos` false the next successful load refills the list even if the items are the same
        // as before.
        lista.clear();
        s.showMessage(Html{"<center><b>Não foi possível ler os itens de " + std::to_string(*numero) +
                           ".</b><br>O que já foi pedido não aparece agora: não anote o pedido de novo. "
                           "Tente de novo em instantes.</center>"});
        out.lidos = false;
        return out;
    }
    for (orders::ItemDaMesa& i : itens) {
        out.html.push_back(itemMesa(i).markup);
        out.chaves.push_back(i.chave);
        out.total = out.total + i.totalItem;
    }
    // The HTML is compared whole, so one line going from "Em produção" to "Pronto" refills the
    // list. The row count catches a list that was emptied or changed since `anterior` was
    // recorded. The fresh record is returned either way.
    if (anterior && anterior->lidos && anterior->html == out.html && lista.count() == out.html.size())
        return out;
    lista.clear();
    for (std::size_t i = 0; i < out.html.size(); ++i) {
        const ChaveItem& c = out.chaves[i];
        lista.add(Html{out.html[i]}, std::to_string(c.numero) + "/" + std::to_string(c.sequencia) + "/" +
                                         std::to_string(c.codigo));
    }
    return out;
}

std::shared_ptr<void> ouveLinhasDaMesa(Tgeral& g, const ui::Form& tela, bool comanda,
                                       std::function<void()> redesenha) {
    // Asked when the news arrives, not when listening starts, since the session may have moved to
    // another table or between tables and tabs. `g` and `tela` are held by reference, so the
    // listening must end before either is destroyed.
    auto daTela = [&g, &tela, comanda](std::int64_t mesa) {
        return tela.isShown() && g.modoComanda() == comanda && g.numeroEscolhido() == mesa;
    };
    return g.mudancas.escuta({
        .redesenha =
            [daTela, redesenha = std::move(redesenha)](const Mudancas::Mudanca& m) {
                // News of another kind, such as lines waiting to be sent, is left alone: it does
                // not alter what is listed here.
                if (m.oque != Mudancas::Oque::linhas || !daTela(m.mesa)) return false;
                redesenha();
                return true;
            },
        .mostra =
            [&g, &tela](std::int64_t mesa, bool comanda) {
                // Here `comanda` is the kind being asked about, and hides the function's own
                // parameter of that name.
                return tela.isShown() && g.numeroEscolhido() == mesa && g.modoComanda() == comanda;
            },
    });
}

std::optional<ChaveItem> chaveDoItem(const ItensMesa& itens, int indice) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (indice < 0 || static_cast<std::size_t>(indice) >= itens.chaves.size()) return std::nullopt;
    return itens.chaves[static_cast<std::size_t>(indice)];
}

std::string rodapeItens(const ItensMesa& itens) {
    if (!itens.lidos) return "Itens não lidos";
    // Counts lines, not units: one line of 3 beers is "1 item".
    const std::size_t n = itens.chaves.size();
    return std::to_string(n) + (n == 1 ? " item" : " itens") + "   Total: R$ " + formatBr(itens.total, 2);
}

LinhaDoItem cortaItem(std::string_view item) {
    return LinhaDoItem{textoEntre(item, "Cód : ", "<"), textoEntre(item, ">#", " -")};
}

}  // namespace quorvel
