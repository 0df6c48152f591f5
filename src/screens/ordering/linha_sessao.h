#pragma once
// An order line added from an ordering screen: the quantity screen's "Adicionar a Mesa" and the
// product list's own add both write it through here, with the same checks and messages.
#include <optional>
#include <string>

#include "orders/linhas.h"
#include "platform/fixed.h"

namespace quorvel {

class Tgeral;

// The quantity as a waiter types it, read the Brazilian way ("2.5" and "2,5" are two and a
// half); empty when it is not a number or more than an order line can hold.
std::optional<Fixed> leQuantidadeDigitada(const std::string& texto);
// Largest quantity of one line: the kitchen ticket shows quantities in 10 columns ("99.999,000").
inline constexpr std::int64_t kMaxQuantidadeLinha = 99999;

enum class Adicao {
    gravou,
    quantidadeInvalida,  // "Quantidade inválida" was shown; nothing written
    recusada,            // the database refused it; the waiter was told
    mesaMudou,           // the table is gone: its screens were closed, the map is on top
};

// Writes one unsent line of `produto` (a variant when `variante`) to the session's table or tab.
Adicao adicionaLinhaDaSessao(Tgeral& g, const orders::ProdutoDaLinha& produto, bool variante,
                             Fixed quantidade, const std::string& observacoes);

// How the waiter knows the line: PIZZA G CALABRESA for a variant.
std::string descricaoDaLinha(const orders::ProdutoDaLinha& p, bool variante);

// After a line was added: the product list (if open) tells the waiter and counts again.
void avisaLinhaAdicionada(Tgeral& g, const std::string& descricao, Fixed quantidade);

}  // namespace quorvel
