#include "session/cabecalho.h"

#include "session/tgeral.h"

namespace quorvel {

void padroesCliente(Tgeral& g) {
    if (g.codcliente.empty()) g.codcliente = "0";
    for (std::string* campo : {&g.nomecliente, &g.cpfcliente, &g.rgcliente, &g.fonecliente})
        if (campo->empty()) *campo = " ";
}

orders::CabecalhoComanda cabecalhoDaSessao(Tgeral& g, std::int64_t numero, std::int64_t mesaassociada,
                                           bool mesaassociadaAberta) {
    padroesCliente(g);
    return orders::CabecalhoComanda{
        numero,          g.session().now(), g.codcliente,  g.nomecliente,      g.enderecocliente,
        g.bairrocliente, g.cidadecliente,   g.ufcliente,   g.cpfcliente,       g.rgcliente,
        g.fonecliente,   g.codvendedor,     mesaassociada, mesaassociadaAberta};
}

void esqueceCliente(Tgeral& g) {
    for (std::string* campo :
         {&g.codcliente, &g.nomecliente, &g.cpfcliente, &g.rgcliente, &g.fonecliente, &g.enderecocliente,
          &g.numeroenderecocliente, &g.bairrocliente, &g.complementocliente, &g.cidadecliente, &g.ufcliente})
        campo->clear();
}

}  // namespace quorvel
