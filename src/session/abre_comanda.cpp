#include "session/abre_comanda.h"

#include <optional>

#include "platform/db/error.h"
#include "session/cabecalho.h"
#include "session/model.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {

// The kind of the header of `numero`, or nullopt when there is none.
std::optional<AberturaComanda> tipoDoCabecalho(db::Connection& conn, std::int64_t numero) {
    db::ResultSet r = conn.select(
        "select coalesce(comanda,'') as comanda, coalesce(numeromesajunta,0) as numeromesajunta "
        "from fecorca where numero=?",
        {numero});
    if (r.rows.empty()) return std::nullopt;
    const auto& row = r.rows.front();
    if (row[1].asInteger() != 0) return AberturaComanda::eMesaJunta;
    if (row[0].asString() != model::kSim) return AberturaComanda::eMesa;
    return AberturaComanda::jaAberta;
}

}  // namespace

CabecalhoComanda cabecalhoDaSessao(Tgeral& g, std::int64_t numero, std::int64_t mesaassociada) {
    padroesCliente(g);
    return CabecalhoComanda{
        numero,          g.session().now(), g.codcliente, g.nomecliente, g.enderecocliente,
        g.bairrocliente, g.cidadecliente,   g.ufcliente,  g.cpfcliente,  g.rgcliente,
        g.fonecliente,   g.codvendedor,     mesaassociada};
}

AberturaComanda abreCabecalhoComanda(Tgeral& g, const CabecalhoComanda& c) {
    db::Connection& conn = g.conexaousuarios;
    if (auto tipo = tipoDoCabecalho(conn, c.numero)) return *tipo;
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
    try {
        conn.execute(
            "insert into fecorca(numero,data,hora,cliente,nome,endereco,bairro,cidade,uf,cnpj_cpf,"
            "inscricao_rg,telefone1,vendedor,mesaaberta,comanda,mesaassociada) "
            "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            valores);
    } catch (const db::DbError& e) {
        if (!e.isUniqueViolation()) throw;
        // A colleague opened the number in between: it is only "already open" if it is a tab.
        if (auto tipo = tipoDoCabecalho(conn, c.numero)) return *tipo;
        throw;
    }
    return AberturaComanda::aberta;
}

void esqueceCliente(Tgeral& g) {
    for (std::string* campo :
         {&g.codcliente, &g.nomecliente, &g.cpfcliente, &g.rgcliente, &g.fonecliente, &g.enderecocliente,
          &g.numeroenderecocliente, &g.bairrocliente, &g.complementocliente, &g.cidadecliente, &g.ufcliente})
        campo->clear();
}

}  // namespace quorvel
