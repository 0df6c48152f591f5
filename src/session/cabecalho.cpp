/*
 * Builds the headers of tables and tabs from the session's clock, seller and picked customer, and
 * tells whether a customer is picked or drops the pick.
 */
#include "session/cabecalho.h"

#include "session/tgeral.h"

namespace quorvel {

// The number goes in as text here, while the tab's header takes it as an integer.
orders::CabecalhoMesa cabecalhoMesaDaSessao(const Tgeral& g, const orders::Mesa& mesa) {
    const orders::Cliente c = orders::clienteDoCabecalho(g.cliente);
    return orders::CabecalhoMesa{std::to_string(mesa.numero),
                                 g.session().now(),
                                 c.codigo,
                                 c.nome,
                                 c.cpf,
                                 c.rg,
                                 c.fone,
                                 g.codvendedor,
                                 mesa.comanda()};
}

orders::CabecalhoComanda cabecalhoDaSessao(const Tgeral& g, std::int64_t numero, std::int64_t mesaassociada,
                                           bool mesaassociadaAberta) {
    const orders::Cliente c = orders::clienteDoCabecalho(g.cliente);
    // Values are matched by position, and swapping two neighbouring texts could still compile.
    return orders::CabecalhoComanda{numero,        g.session().now(),
                                    c.codigo,      c.nome,
                                    c.endereco,    c.bairro,
                                    c.cidade,      c.uf,
                                    c.cpf,         c.rg,
                                    c.fone,        g.codvendedor,
                                    mesaassociada, mesaassociadaAberta};
}

// Code "0" counts as no customer, just like an empty code or no pick at all.
bool temCliente(const Tgeral& g) {
    return g.cliente && !g.cliente->codigo.empty() && g.cliente->codigo != "0";
}

// After this temCliente answers false, and later headers are built from an empty pick.
void esqueceCliente(Tgeral& g) {
    g.cliente.reset();
}

}  // namespace quorvel
