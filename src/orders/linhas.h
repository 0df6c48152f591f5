#pragma once
// The order lines of a table or tab: reading them for the screens, adding one, moving one to
// another table. Adding and moving are each one unit of work under the header's lock (both
// headers, in ascending order, for a move), so that two waiters never get one line number and no
// line lands under a table a colleague cancelled or joined meanwhile. Deleting a line prints its
// cancellation: it is in orders/producao.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/fixed.h"

namespace quorvel::orders {

// The keys of a line as the waiter saw it.
struct LinhaDaMesa {
    std::int64_t numero = 0;
    std::int64_t sequencia = 0;
    std::int64_t codigo = 0;  // codigo_produto
};

// A line as the table contents and the chooser list it: its keys, and its columns as text for the
// list item.
struct ItemDaMesa {
    LinhaDaMesa chave;
    std::string sequencia, codigoProduto, descricao, quantidade, unidade, data, hora, codvendedor,
        nomevendedor, produziu;
    std::string notas;  // texto_servico, trimmed: the waiter's notes for the kitchen
    Fixed precoVenda, totalItem;
    std::int64_t ncontrole = 0;
    std::string naoImpresso;  // the sector whose production ticket for it has not printed; empty when none
};

// The lines of header `numero`, in line order, with their waiter's name. DbError when the
// database fails.
std::vector<ItemDaMesa> itensDaMesa(db::Connection& conn, std::int64_t numero);

// What the item details show of a line; nullopt when it is no longer there (deleted or moved
// by a colleague since the list was read).
struct DetalheDaLinha {
    std::string sequencia, codigo, descricao, unidade;
    Fixed precoVenda;
    Fixed quantidade;
    std::string notas;  // trimmed
    std::string produziu;
    std::int64_t ncontrole = 0;
    bool impressa = false;  // a ticket took it (imprimiuproducao): it can be printed again
};
std::optional<DetalheDaLinha> leLinha(db::Connection& conn, const LinhaDaMesa& linha);

// A product (or a variant) as the order line is written from it.
struct ProdutoDaLinha {
    std::int64_t codigo = 0;       // produtos.codigo
    std::int64_t codigoGrade = 0;  // grade.codigo of a variant
    std::string codigoTexto;       // the code the quantity screen shows: the variant's, or the product's
    std::string descricao, unidade, tipo1, tipo2;
    Fixed preco;
};

// The product `codigo` (a variant's grade.codigo when `variante`), if it exists and is sold at
// tables (controlemesas "SIM").
std::optional<ProdutoDaLinha> produtoParaLinha(db::Connection& conn, std::int64_t codigo, bool variante);

// A new unsent line (no control number yet).
struct NovaLinha {
    std::int64_t numero = 0;  // the table or tab
    bool comanda = false;
    ProdutoDaLinha produto;
    bool variante = false;
    Fixed quantidade, total;
    std::string observacoes;
    std::int64_t vendedor = 0;
    DateTime agora;
};

// Writes the line under the next line number of its header and answers that number. MesaMudou
// when the header is gone, joined or of the other kind; DbError when the database fails.
std::int64_t adicionaLinha(db::Connection& conn, const NovaLinha& linha);

// How moving a line ended.
enum class Transferencia {
    movida,         // under the destination, with `sequencia` there
    naoAberta,      // the destination has no header: nothing moved
    juntada,        // the destination is joined into `juntaEm`: nothing moved
    naoEncontrada,  // the line is no longer there as the waiter saw it
};
struct ResultadoTransferencia {
    Transferencia como = Transferencia::movida;
    std::string mesadestino;     // the destination's header number, empty when it has none
    std::int64_t sequencia = 0;  // the line's number at the destination
    std::int64_t juntaEm = 0;
};

// Moves line `linha` of a table to open table `destino`: the next line number there, the time of
// the move, both subtotals recomputed. MesaMudou when the line's table is gone, a tab or joined.
ResultadoTransferencia moveLinha(db::Connection& conn, const LinhaDaMesa& linha, std::int64_t destino,
                                 DateTime agora);

}  // namespace quorvel::orders
