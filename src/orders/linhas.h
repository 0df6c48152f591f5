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

#include "orders/estado_linha.h"
#include "orders/mesa.h"
#include "orders/tempos.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/fixed.h"
#include "printing/print_queue.h"

namespace quorvel::orders {

// The keys of a line as the waiter saw it.
struct LinhaDaMesa {
    std::int64_t numero = 0;
    std::int64_t sequencia = 0;
    std::int64_t codigo = 0;  // codigo_produto
};

// A line as the table contents and the chooser list it: its keys, its columns as text for the
// list item, and where it stands.
struct ItemDaMesa {
    LinhaDaMesa chave;
    std::string sequencia, codigoProduto, descricao, quantidade, unidade, data, hora, codvendedor,
        nomevendedor;
    std::string notas;  // texto_servico, trimmed: the waiter's notes for the kitchen
    Fixed precoVenda, totalItem;
    EstadoLinha estado = EstadoLinha::naoEnviada;
    std::string naoImpresso;  // for naoImpressa: the sector whose production ticket did not print
    std::string tempo;        // its course's name, with courses on
};

// The lines of header `numero`, in line order, with their waiter's name; `naoImpressas` are the
// print queue's lines of the table whose ticket did not print. DbError when the database fails.
// With `tempos` (courses on) each line says its course, and a held line is held.
std::vector<ItemDaMesa> itensDaMesa(db::Connection& conn, std::int64_t numero,
                                    const std::vector<printing::LinhaNaoImpressa>& naoImpressas = {},
                                    const Tempos* tempos = nullptr);

// What the item details show of a line; nullopt when it is no longer there (deleted or moved
// by a colleague since the list was read).
// With what the list item cannot hold: its quantity, its whole note and where it stands
// (`naoImpressas` as for itensDaMesa).
struct DetalheDaLinha {
    std::string sequencia, codigo, descricao, unidade;
    Fixed precoVenda;
    Fixed quantidade;
    std::string notas;  // trimmed
    EstadoLinha estado = EstadoLinha::naoEnviada;
    std::string naoImpresso;  // for naoImpressa: the sector whose production ticket did not print
    bool impressa = false;    // a ticket took it (ready or not): it can be printed again
};
std::optional<DetalheDaLinha> leLinha(db::Connection& conn, const LinhaDaMesa& linha,
                                      const std::vector<printing::LinhaNaoImpressa>& naoImpressas = {});

// A product (or a variant) as the order line is written from it.
struct ProdutoDaLinha {
    std::int64_t codigo = 0;       // produtos.codigo
    std::int64_t codigoGrade = 0;  // grade.codigo of a variant
    std::string codigoTexto;       // the code the quantity screen shows: the variant's, or the product's
    std::string descricao, unidade, tipo1, tipo2;
    Fixed preco;
    std::int64_t grupo = 0;  // produtos.grupo: its course, with courses on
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
    bool esgotados = false;    // takes from the product's count left (orders/esgotados.h)
    std::optional<int> tempo;  // with courses on: its course (0 none, orders/tempos.h)
};

// Writes the line under the next line number of its header and answers that number. MesaMudou
// when the header is gone, joined or of the other kind; Esgotou when less of the product is left
// than the line asks (with `esgotados`); DbError when the database fails.
std::int64_t adicionaLinha(db::Connection& conn, const NovaLinha& linha);

// ---- the rules of a line a waiter orders ----

// The quantity as a waiter types it, read the Brazilian way ("2.5" and "2,5" are two and a
// half); empty when it is not a number or more than an order line can hold.
std::optional<Fixed> leQuantidadeDigitada(const std::string& texto);
// Largest quantity of one line: the kitchen ticket shows quantities in 10 columns ("99.999,000").
inline constexpr std::int64_t kMaxQuantidadeLinha = 99999;
// Whether a line may be ordered with this quantity: above 0 (the total is checked with the price).
inline bool quantidadeAceita(Fixed q) {
    return q > Fixed{};
}
// A quantity stepper's next value: `atual` plus `passo`, kept from 1 to the largest quantity (a
// smaller quantity is typed).
Fixed passoDoContador(Fixed atual, std::int64_t passo);
// How the waiter knows the line: PIZZA G CALABRESA for a variant.
std::string descricaoDaLinha(const ProdutoDaLinha& p, bool variante);

// The width of orcamento.texto_servico: the waiter's notes for the kitchen.
inline constexpr int kMaxObservacoes = 500;

// Orders `quantidade` of `produto` (a variant when `variante`) at table or tab `mesa`: a line not
// sent yet, with its total. A quantity that is not above 0, or whose total the line cannot hold,
// writes nothing (quantidadeInvalida); nor do notes longer than the column (observacoesLongas),
// which the database would refuse. MesaMudou, Esgotou (with `esgotados`) and DbError as adicionaLinha.
enum class Adicao { gravou, quantidadeInvalida, observacoesLongas };
Adicao pedeLinha(db::Connection& conn, const Mesa& mesa, const ProdutoDaLinha& produto, bool variante,
                 Fixed quantidade, const std::string& observacoes, std::int64_t vendedor, DateTime agora,
                 bool esgotados = false, std::optional<int> tempo = std::nullopt);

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
// the move, both subtotals recomputed (and its course with it, with `tempos`). MesaMudou when the
// line's table is gone, a tab or joined.
ResultadoTransferencia moveLinha(db::Connection& conn, const LinhaDaMesa& linha, std::int64_t destino,
                                 DateTime agora, bool tempos = false);

}  // namespace quorvel::orders
