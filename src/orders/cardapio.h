#pragma once
// What the waiter picks from: the product groups, the products sold at tables and the variants
// of a product. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/fixed.h"

namespace quorvel::orders {

struct Grupo {
    std::string grupo;  // its code, as text
    std::string nome;
};
// Every product group.
std::vector<Grupo> grupos(db::Connection& conn);

// The search of the product list: products sold at tables, of group `grupo` when it is given
// (ConvertError when it is not a number), whose code is the number typed when the text is a
// number alone, or else whose description holds every word typed, case and accents folded
// ("pao de queijo" finds "PÃO DE QUEIJO (6 UNIDADES)", "coca 600" finds "COCA-COLA 600ML").
// nullopt when nothing can match (a code no product can have, a text longer than `maxBusca`
// letters). The words are matched over the rows read, never put into the statement.
struct BuscaProdutos {
    std::string sql;
    std::vector<db::Param> params;
    std::vector<std::string> palavras;  // folded; each one in the description
};
std::optional<BuscaProdutos> buscaProdutos(std::string_view grupo, std::string_view busca,
                                           std::size_t maxBusca);

struct ProdutoDaLista {
    std::string codigo;
    std::string descricao;
    Fixed preco;
};
std::vector<ProdutoDaLista> produtos(db::Connection& conn, const BuscaProdutos& busca);

struct Variante {
    std::string codigo;  // grade.codigo, "0" for none
    std::string tipo1, tipo2;
};
// The variants of product `produto` (grade rows), in the database's order.
std::vector<Variante> variantes(db::Connection& conn, std::int64_t produto);
// Whether product `produto` is sold by its variants (chosen on the picker).
bool temVariantes(db::Connection& conn, std::int64_t produto);

}  // namespace quorvel::orders
