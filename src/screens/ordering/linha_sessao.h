#pragma once
// An order line added from an ordering screen: the quantity screen's "Adicionar a Mesa" and the
// product list's own add both write it through here, with the same messages.
#include <optional>
#include <string>

#include "orders/linhas.h"
#include "platform/fixed.h"

namespace quorvel {

class Tgeral;

enum class Adicao {
    gravou,
    quantidadeInvalida,  // "Quantidade inválida" was shown; nothing written
    observacoesLongas,   // the notes are too long for the line: the waiter was told; nothing written
    esgotado,            // less of the product is left than asked: the waiter was told; nothing written
    recusada,            // the database refused it; the waiter was told
    mesaMudou,           // the table is gone: its screens were closed, the map is on top
};

// Writes one unsent line of `produto` (a variant when `variante`) to the session's table or tab,
// and tells the waiter what went with the number of lines waiting to be sent.
// With courses on the line takes course `tempo`, or its group's when none is given.
Adicao adicionaLinhaDaSessao(Tgeral& g, const orders::ProdutoDaLinha& produto, bool variante,
                             Fixed quantidade, const std::string& observacoes,
                             std::optional<int> tempo = std::nullopt);

// The passing notice of a line added: "2 × CERVEJA — 3 itens a enviar" (`aEnviar` the lines
// waiting, none when it could not be counted).
void avisaLinhaAdicionada(Tgeral& g, const std::string& descricao, Fixed quantidade, std::int64_t aEnviar);

}  // namespace quorvel
