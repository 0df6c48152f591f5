#pragma once
#include <set>
#include <string>
#include <vector>

#include "printing/port.h"

namespace quorvel::db {
class Connection;
}

namespace quorvel::printing {

// A printer path the back office stores, and the sectors that print on it.
struct ImpressoraCadastrada {
    std::string caminho;  // as stored, trimmed
    // What the owner calls it: the product groups whose tickets go there ("BEBIDAS"), "conta" for
    // an operator's partial bill, and for an operator's production printer the groups without a
    // printer of their own ("produção" when there are none).
    std::vector<std::string> setores;
    // For the installer's check: "group BEBIDAS", "partial bill of operator DEMO".
    std::vector<std::string> usos;
    std::string modelo;  // a group's model text, when one names it
};

// Every printer path of `grupos.caminhoimpressaomesa`, `param2.caminhoimpressaomesa` and
// `param2.caminhoimpressaomesaproducao`, once each (compared as the printer map compares them:
// trimmed, in upper case). Throws when the tables cannot be read.
std::vector<ImpressoraCadastrada> impressorasCadastradas(db::Connection& conn);

// The stored printers that print here: a path whose tickets a kitchen display shows instead of
// paper (`soTela`: paths trimmed, in upper case) is left out, unless a partial bill prints there.
std::vector<ImpressoraCadastrada> queImprimem(std::vector<ImpressoraCadastrada> impressoras,
                                              const std::set<std::string>& soTela);

// The sectors joined for a label: "BEBIDAS, PORÇÕES".
std::string nomeDosSetores(const std::vector<std::string>& setores);

// Where a stored path leads here, or why it leads nowhere (not mapped, malformed): the text of
// the error, empty when it resolves.
struct Destino {
    PortAddress endereco;
    std::string erro;
};
Destino destinoDe(const PrinterPorts& portas, const std::string& caminho);

}  // namespace quorvel::printing
