/*
 * Reads the product groups, the products sold at tables and their variants. A product search takes
 * two steps: buscaProdutos turns the group and the typed text into a statement, its parameters and
 * folded words, and produtos runs the statement and drops the rows that lack a word. When the
 * first step gives nullopt there is nothing to run.
 */
#include "orders/cardapio.h"

#include "orders/model.h"
#include "orders/routines.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/search_fold.h"

namespace quorvel::orders {

std::vector<Grupo> grupos(db::Connection& conn) {
    db::Query q(conn, "sqlgrupos");
    q.setSql("select codigo,grupo,nome_grupo from grupos");
    q.open();
    std::vector<Grupo> out;
    for (; !q.eof(); q.next()) out.push_back(Grupo{q.text("grupo"), q.text("nome_grupo")});
    return out;
}

std::optional<BuscaProdutos> buscaProdutos(std::string_view grupo, std::string_view busca,
                                           std::size_t maxBusca) {
    BuscaProdutos b;
    b.sql =
        "select produtos.codigo,produtos.descricao,coalesce(produtos.prvenda,0) as prvenda from produtos "
        "where produtos.controlemesas=" +
        quoted(model::kSim);
    // The group is joined into the text, not bound, but passes through toInteger first, so only a
    // whole number reaches the statement.
    if (!trim(grupo).empty()) b.sql += " and produtos.grupo=" + std::to_string(toInteger(grupo));
    const std::string texto = trim(busca);
    // Without a text the search lists every product that passes the filters so far.
    if (texto.empty()) return b;
    // Digits alone are a code and never searched in descriptions: "600" looks for product 600,
    // while "coca 600" goes by words.
    if (texto.find_first_not_of("0123456789") == std::string::npos) {
        // A code no product can have finds nothing, like any other unknown code.
        auto codigo = parseInteger(texto);
        if (!codigo) return std::nullopt;
        b.sql += " and produtos.codigo=?";
        b.params.emplace_back(*codigo);
    } else {
        // The limit applies to the trimmed text and to word searches only; a code is not measured
        // against it.
        if (charCount(texto) > maxBusca) return std::nullopt;
        // Folded over the rows rather than in SQL, as the customer search does: the back office's
        // columns are WIN1252 (or NONE) with whatever collation it chose, and none can be relied
        // on to fold "FILÉ" to "file".
        b.palavras = foldedWords(texto);
    }
    return b;
}

std::vector<ProdutoDaLista> produtos(db::Connection& conn, const BuscaProdutos& busca) {
    db::Query q(conn, "sqlprodutos");
    q.setSql(busca.sql);
    q.setParams(busca.params);
    q.open();
    std::vector<ProdutoDaLista> out;
    for (; !q.eof(); q.next()) {
        std::string descricao = q.text("descricao");
        // A search by code or without text leaves palavras empty, so this test must let every row
        // through for an empty list.
        if (!holdsEveryWord(descricao, busca.palavras)) continue;
        out.push_back(ProdutoDaLista{q.text("codigo"), std::move(descricao), q.field("prvenda").asFixed()});
    }
    return out;
}

std::vector<Variante> variantes(db::Connection& conn, std::int64_t produto) {
    db::Query q(conn, "sqlgrade");
    q.setSql(
        "select coalesce(grade.codigo,0) as codigo,coalesce(grade.tipo1,'') as "
        "tipo1,coalesce(grade.tipo2,'') "
        "as tipo2 from grade where grade.codigoproduto=?");
    q.setParams({produto});
    q.open();
    std::vector<Variante> out;
    for (; !q.eof(); q.next()) out.push_back(Variante{q.text("codigo"), q.text("tipo1"), q.text("tipo2")});
    return out;
}

bool temVariantes(db::Connection& conn, std::int64_t produto) {
    const auto v = variantes(conn, produto);
    // The first row decides. A null grade.codigo was read as 0 by the statement, so its text is
    // not empty and the row counts.
    return !v.empty() && !v.front().codigo.empty();
}

}  // namespace quorvel::orders
