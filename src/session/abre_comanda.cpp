#include "session/abre_comanda.h"

#include <optional>

#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "session/cabecalho.h"
#include "session/cabecalho_travado.h"
#include "session/model.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {

// How a header found under its lock answers a tab's opening.
AberturaComanda tipoDoCabecalho(const Cabecalho& c) {
    if (c.juntaEm != 0) return AberturaComanda::eMesaJunta;
    if (!c.comanda) return AberturaComanda::eMesa;
    return AberturaComanda::jaAberta;
}

// How the header of the table a new tab is tied to, found under its lock, answers the opening;
// nullopt when the tab may be tied to it.
std::optional<Abertura> recusaDaMesa(const std::optional<Cabecalho>& mesa, bool estavaAberta) {
    if (!mesa) {
        if (estavaAberta) return Abertura{AberturaComanda::mesaAssociadaMudou};
        return std::nullopt;
    }
    if (mesa->comanda) return Abertura{AberturaComanda::mesaAssociadaComanda};
    if (mesa->juntaEm != 0) return Abertura{AberturaComanda::mesaAssociadaJunta, mesa->juntaEm};
    return std::nullopt;
}

}  // namespace

CabecalhoComanda cabecalhoDaSessao(Tgeral& g, std::int64_t numero, std::int64_t mesaassociada,
                                   bool mesaassociadaAberta) {
    padroesCliente(g);
    return CabecalhoComanda{
        numero,          g.session().now(), g.codcliente,  g.nomecliente,      g.enderecocliente,
        g.bairrocliente, g.cidadecliente,   g.ufcliente,   g.cpfcliente,       g.rgcliente,
        g.fonecliente,   g.codvendedor,     mesaassociada, mesaassociadaAberta};
}

Abertura abreCabecalhoComanda(Tgeral& g, const CabecalhoComanda& c) {
    std::vector<db::Param> valores{c.numero,
                                   dataSql(c.agora.date),
                                   timeText(c.agora.time),
                                   c.cliente,
                                   c.nome,
                                   c.endereco,
                                   c.bairro,
                                   c.cidade,
                                   c.uf,
                                   c.cpf,
                                   c.rg,
                                   c.fone,
                                   c.vendedor,
                                   std::string(model::kSim),
                                   std::string(model::kSim)};
    valores.push_back(c.mesaassociada > 0 ? db::Param{c.mesaassociada} : db::Param{});
    Abertura resultado;
    // The kind of the number is judged in the transaction that writes the header: a header found
    // is locked first, and a colleague's insert of the same number in between shows as the
    // unique key, after which the header he wrote is judged the same way.
    db::unitOfWork(g.conexaousuarios, [&](db::Transaction& t) {
        resultado = Abertura{};
        std::optional<Cabecalho> h;
        if (c.mesaassociada > 0) {
            const auto travados = travaCabecalhos(t, {c.numero, c.mesaassociada});
            h = travados[0];
            // An open tab keeps the table it has: the one asked now is not judged.
            if (!h) {
                if (auto recusa = recusaDaMesa(travados[1], c.mesaassociadaAberta)) {
                    resultado = *recusa;
                    return;
                }
            }
        } else {
            h = travaCabecalho(t, c.numero);
        }
        if (h) {
            resultado.como = tipoDoCabecalho(*h);
            return;
        }
        try {
            t.execute(
                "insert into fecorca(numero,data,hora,cliente,nome,endereco,bairro,cidade,uf,cnpj_cpf,"
                "inscricao_rg,telefone1,vendedor,mesaaberta,comanda,mesaassociada) "
                "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                valores);
        } catch (const db::DbError& e) {
            if (!e.isUniqueViolation()) throw;
            resultado.como = tipoDoCabecalho(cabecalhoQueTemONumero(t, c.numero, e));
        }
    });
    return resultado;
}

void esqueceCliente(Tgeral& g) {
    for (std::string* campo :
         {&g.codcliente, &g.nomecliente, &g.cpfcliente, &g.rgcliente, &g.fonecliente, &g.enderecocliente,
          &g.numeroenderecocliente, &g.bairrocliente, &g.complementocliente, &g.cidadecliente, &g.ufcliente})
        campo->clear();
}

}  // namespace quorvel
