#pragma once
// The customers a waiter identifies at a table or tab: the search of the customer page and the
// customer picked from it. Reads only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace quorvel::orders {

// A row of the search: up to `maximo` + 1 customers (one more than is shown tells that there are
// more), by name, whose name, CPF, CNPJ or phones hold `texto` (all of them for an empty text; a
// text is cut to `maxTexto` letters), as clienteCombina judges.
struct ClienteDaLista {
    std::int64_t codigo = 0;
    std::string nome, cpf, cnpj;
};
// Whether a customer whose searched columns are `campos` matches `texto`: case and accents do not
// count ("jose" finds "JOSÉ"), and a text of digits and document or phone punctuation matches by
// its digits ("11144477735" finds "111.444.777-35").
bool clienteCombina(const std::vector<std::string>& campos, const std::string& texto);
std::vector<ClienteDaLista> pesquisaClientes(db::Connection& conn, const std::string& texto, int maximo,
                                             std::size_t maxTexto);

// The customer `codigo` as the session carries it to the header it opens; nullopt when there is
// no such customer.
struct Cliente {
    std::string codigo, nome, cpf, rg, endereco, numero, bairro, complemento, cidade, uf, fone;
};
std::optional<Cliente> leCliente(db::Connection& conn, std::int64_t codigo);

}  // namespace quorvel::orders
