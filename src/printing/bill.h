#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/fixed.h"

namespace quorvel::printing {

// The store block at the top of the bill (lojas, row 1).
struct LojaDaConta {
    std::string nome, endereco, numero, bairro, cidade, uf, cep, fone, cnpj, inscricao;
};

// One order line as the bill prints it.
struct ItemDaConta {
    std::int64_t sequencia = 0;
    Fixed quantidade;
    std::string descricao;  // already cut to 35 characters by the statement
    Fixed precoVenda;
    Fixed totalItem;
};

// What the partial bill ("CONFERENCIA DE MESA") is made of.
struct ContaParcial {
    LojaDaConta loja;
    std::string data;  // dd/mm/yyyy as printed; may be empty
    std::string hora;  // the header's time as stored (hh:mm:ss); empty when unknown
    std::string mesa;  // the table or tab number
    std::string vendedorCodigo, vendedorNome;
    Fixed acrescimo, frete, desconto;
    std::vector<ItemDaConta> itens;
    // A bill of chosen lines: how many lines the table has ("ITENS ESCOLHIDOS: 2 DE 5" under the
    // table's number). 0: the bill of the whole table.
    std::size_t itensDaMesa = 0;
};

// The number of people typed in the prompt: a whole number from 1 to 100.
std::optional<int> pessoasDaConta(std::string_view digitado);

// Whole minutes from `desde` to `agora`, both times of day. A `desde` later than `agora` means
// the table was opened before midnight, so the count goes round the clock; it is never negative.
long minutosDePermanencia(const TimeOfDay& desde, const TimeOfDay& agora);

// The lines of the bill, without line ends: store block (40 columns), header, items, totals,
// time of stay, people, share per person (42 columns) and the footer. `agora` is the time of
// printing; `pessoas` is at least 1 (std::invalid_argument otherwise). Throws ConvertError when
// `hora` is not blank and is not a time of day.
std::vector<std::string> linhasDaContaParcial(const ContaParcial& conta, int pessoas, const TimeOfDay& agora);

}  // namespace quorvel::printing
