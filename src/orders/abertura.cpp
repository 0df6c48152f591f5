#include "orders/abertura.h"

#include <optional>

#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/format.h"
#include "session/cabecalho_travado.h"
#include "session/model.h"
#include "session/routines.h"

namespace quorvel::orders {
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

Abertura abreComanda(db::Connection& conn, const CabecalhoComanda& c) {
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
    db::unitOfWork(conn, [&](db::Transaction& t) {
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

std::int64_t numeroCabecalho(std::string_view numero) {
    return toInteger("0" + trim(numero));
}

std::string insertCabecalho(std::string_view colunas, const std::vector<std::string>& valores) {
    std::string sql = "insert into fecorca(" + std::string(colunas) + ") values(";
    for (std::size_t i = 0; i < valores.size(); ++i) {
        if (i > 0) sql += ",";
        sql += quoted(valores[i]);
    }
    return sql + ")";
}

std::string insertFecorcaSql(const CabecalhoMesa& c) {
    std::vector<std::string> valores{c.numero,
                                     dataSql(c.agora.date),
                                     timeText(c.agora.time),
                                     c.cliente,
                                     c.nome,
                                     c.cpf,
                                     c.rg,
                                     c.fone,
                                     c.vendedor,
                                     model::kSim};
    if (!c.comanda)
        return insertCabecalho(
            "numero,data,hora,cliente,nome,cnpj_cpf,inscricao_rg,telefone1,vendedor,mesaaberta", valores);
    valores.push_back(model::kSim);
    return insertCabecalho(
        "numero,data,hora,cliente,nome,cnpj_cpf,inscricao_rg,telefone1,vendedor,mesaaberta,comanda", valores);
}

bool abreMesa(db::Connection& conn, std::int64_t numero, const CabecalhoMesa& c) {
    const std::string sql = insertFecorcaSql(c);
    bool gravou = false;
    db::unitOfWork(conn, [&](db::Transaction& t) {
        gravou = false;
        if (travaParaAbrir(t, numero, c.comanda)) return;
        try {
            t.execute(sql);
            gravou = true;
        } catch (const db::DbError& e) {
            if (!e.isUniqueViolation()) throw;
            confereParaAbrir(cabecalhoQueTemONumero(t, numero, e), c.comanda);
        }
    });
    return gravou;
}

void reabreMesa(db::Connection& conn, std::int64_t numero, bool comanda) {
    db::unitOfWork(conn, [&](db::Transaction& t) {
        // Gone, or its number now held by the other kind: says which.
        if (!travaParaAbrir(t, numero, comanda)) throw MesaMudou();
        t.executeExactly(1, "update fecorca set mesafecha=? where numero=?", {std::string(), numero});
    });
}

std::int64_t inicialComanda(db::Connection& conn, const std::string& usuario) {
    const auto r = conn.select(
        "select coalesce(param2.numeracaoiniciocomanda,0) as ncomanda from param2 where "
        "upper(param2.usuario) = upper(cast(? as varchar(60)))",
        {usuario});
    if (r.rows.empty()) return 0;
    return parseInteger(r.rows[0][0].asString()).value_or(0);
}

bool temCabecalho(db::Connection& conn, std::int64_t numero) {
    return !conn.select("select numero from fecorca where numero=?", {numero}).rows.empty();
}

std::optional<SituacaoMesa> situacaoMesa(db::Connection& conn, std::int64_t numero) {
    const auto r = conn.select(
        "select coalesce(mesafecha,'') as mesafecha, coalesce(comanda,'') as comanda, "
        "coalesce(numeromesajunta,0) as numeromesajunta from fecorca where numero=?",
        {numero});
    if (r.rows.empty()) return std::nullopt;
    const auto& row = r.rows.front();
    return SituacaoMesa{row[0].asString(), row[1].asString(), row[2].asInteger()};
}

}  // namespace quorvel::orders
