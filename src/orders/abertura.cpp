/*
 * Opens and reopens rows of fecorca, the table of headers, and answers what a screen asks before
 * it does so. The two openings, abreComanda and abreMesa, follow one path inside db::unitOfWork:
 * lock the header of the number, judge what was found, insert only when there was none, and judge
 * the holder of the number in the same way when the unique key refuses the insert. abreComanda
 * hands its refusals back as values, while abreMesa and reabreMesa throw them. The look-ups
 * temCabecalho and situacaoParaAbrir take no lock, so their answer may be outdated when the
 * opening runs, and the opening judges again.
 */
#include "orders/abertura.h"

#include <optional>

#include "orders/cabecalho_travado.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/db/error.h"
#include "platform/db/transaction.h"
#include "platform/format.h"
#include "platform/log.h"

namespace quorvel::orders {
namespace {

// How a header found under its lock answers a tab's opening.
AberturaComanda tipoDoCabecalho(const Cabecalho& c) {
    // Tested before the kind, so a joined header answers eMesaJunta whatever its comanda flag
    // holds.
    if (c.juntaEm != 0) return AberturaComanda::eMesaJunta;
    if (!c.comanda) return AberturaComanda::eMesa;
    return AberturaComanda::jaAberta;
}

// How the header of the table a new tab is tied to, found under its lock, answers the opening;
// nullopt when the tab may be tied to it.
std::optional<Abertura> recusaDaMesa(const std::optional<Cabecalho>& mesa, bool estavaAberta) {
    // A missing header is a refusal only if the table had one when it was chosen: a table that was
    // free then and is free now can be tied.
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
    // The values stand in the order of the insert's columns. The two kSim at the end fill
    // mesaaberta and comanda, and the value pushed after them is the sixteenth, mesaassociada,
    // left as an empty Param when the tab has no table.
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
        // The unit of work runs this block again after a conflict, so an answer left by the
        // earlier run must be cleared first.
        resultado = Abertura{};
        std::optional<Cabecalho> h;
        if (c.mesaassociada > 0) {
            // The answers come back in the order asked, not the order locked: [0] is the tab and
            // [1] its table, even when the table has the lower number.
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
            // Any other refusal leaves the block as an exception. For the unique key the holder's
            // header is read under lock, and if it has vanished by then cabecalhoQueTemONumero
            // throws a conflict, so the whole block is tried again.
            if (!e.isUniqueViolation()) throw;
            resultado.como = tipoDoCabecalho(cabecalhoQueTemONumero(t, c.numero, e));
        }
    });
    return resultado;
}

std::int64_t numeroCabecalho(std::string_view numero) {
    // The leading zero turns an empty text into "0" and leaves other numbers as they are: "12"
    // becomes "012", still 12. A signed "-5" becomes "0-5", which is no number.
    return toInteger("0" + trim(numero));
}

Cliente clienteDoCabecalho(const std::optional<Cliente>& cliente) {
    Cliente c = cliente.value_or(Cliente{});
    if (c.codigo.empty()) c.codigo = "0";
    for (std::string* campo : {&c.nome, &c.cpf, &c.rg, &c.fone})
        if (campo->empty()) *campo = " ";
    return c;
}

InsertCabecalho insertFecorca(const CabecalhoMesa& c) {
    InsertCabecalho i;
    // Column names and values grow side by side: whatever is added to one must be added to the
    // other at the same position.
    i.valores = {
        c.numero,   dataSql(c.agora.date),   timeText(c.agora.time), c.cliente, c.nome, c.cpf, c.rg, c.fone,
        c.vendedor, std::string(model::kSim)};
    std::string colunas = "numero,data,hora,cliente,nome,cnpj_cpf,inscricao_rg,telefone1,vendedor,mesaaberta";
    if (c.comanda) {
        colunas += ",comanda";
        i.valores.emplace_back(std::string(model::kSim));
    }
    i.sql = "insert into fecorca(" + colunas + ") values(?";
    // The first mark is already in the text, so the count starts at 1: a table's 10 values add
    // nine more, a tab's 11 add ten.
    for (std::size_t n = 1; n < i.valores.size(); ++n) i.sql += ",?";
    i.sql += ")";
    return i;
}

// The lock goes by `numero` but the row is written with c.numero, so both must name the same
// number.
bool abreMesa(db::Connection& conn, std::int64_t numero, const CabecalhoMesa& c) {
    const InsertCabecalho insert = insertFecorca(c);
    bool gravou = false;
    db::unitOfWork(conn, [&](db::Transaction& t) {
        gravou = false;
        // A header of the same kind, not joined, ends the block with gravou still false; the other
        // cases leave travaParaAbrir as exceptions.
        if (travaParaAbrir(t, numero, c.comanda)) return;
        try {
            t.execute(insert.sql, insert.valores);
            gravou = true;
        } catch (const db::DbError& e) {
            if (!e.isUniqueViolation()) throw;
            // Returns quietly when the colleague's header is of the same kind and not joined, and
            // abreMesa then answers false.
            confereParaAbrir(cabecalhoQueTemONumero(t, numero, e), c.comanda);
        }
    });
    return gravou;
}

void reabreMesa(db::Connection& conn, const Mesa& mesa) {
    const std::int64_t numero = mesa.numero;
    const bool comanda = mesa.comanda();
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
    // Null was already turned into 0 by the statement, and a text that is no number also gives 0.
    return parseInteger(r.rows[0][0].asString()).value_or(0);
}

void apagaCabecalhosSemNumero(db::Connection& conn, const std::string& sessao) {
    try {
        conn.execute("delete from fecorca where coalesce(numero,0)=0");
    } catch (const std::exception& e) {
        log::debug(sessao, std::string("headers without a number not deleted: ") + e.what());
    }
}

bool temCabecalho(db::Connection& conn, std::int64_t numero) {
    return !conn.select("select numero from fecorca where numero=?", {numero}).rows.empty();
}

SituacaoParaAbrir situacaoParaAbrir(db::Connection& conn, const Mesa& mesa) {
    const auto r = conn.select(
        "select coalesce(mesafecha,'') as mesafecha, coalesce(comanda,'') as comanda, "
        "coalesce(numeromesajunta,0) as numeromesajunta from fecorca where numero=?",
        {mesa.numero});
    SituacaoParaAbrir s;
    if (r.rows.empty()) return s;
    const auto& row = r.rows.front();
    s.comanda = upper(trim(row[1].asString())) == model::kSim;
    s.juntaEm = row[2].asInteger();
    // The order decides when several hold: the other kind wins over closing, and closing over
    // joined. A joined table in closing answers fechamento, with juntaEm still filled in.
    if (s.comanda != mesa.comanda())
        s.como = ParaAbrir::outroTipo;
    else if (row[0].asString() == model::kSim)
        s.como = ParaAbrir::fechamento;
    else if (s.juntaEm != 0)
        s.como = ParaAbrir::juntada;
    else
        s.como = ParaAbrir::aberta;
    return s;
}

NumeroEscolhido confereNumeroEscolhido(db::Connection& conn, std::string_view digitado, Tipo tipo,
                                       std::int64_t qtdmesas, const std::string& usuario) {
    NumeroEscolhido n;
    const std::string texto = trim(digitado);
    const auto valor = texto.empty() ? std::optional<std::int64_t>{0} : parseInteger(texto);
    // numero stays 0 on this path. "500000" passes, while "500001", "-1" and "abc" stop here,
    // before the parameter row is read.
    if (!valor || *valor < 0 || *valor > kMaiorNumero) {
        n.como = Escolha::foraDaFaixa;
        return n;
    }
    n.numero = *valor;
    if (tipo == Tipo::mesa) {
        if (n.numero > qtdmesas) n.como = Escolha::excedeMesas;
    } else {
        // An operator without a parameter row has no first number: any tab number from 1 will do.
        n.inicial = inicialComanda(conn, usuario);
        if (n.numero < n.inicial) n.como = Escolha::antesDoInicio;
    }
    // Only a number still accepted becomes zero, so an earlier reason stands: with a first number
    // of 100, a tab 0 answers antesDoInicio; with 0 it answers zero.
    if (n.como == Escolha::aceito && n.numero == 0) n.como = Escolha::zero;
    return n;
}

bool pedeMesaAssociada(db::Connection& conn, bool mesaac32, std::int64_t numero) {
    // Operators who do not tie tabs to tables cost no query.
    if (!mesaac32) return false;
    try {
        return !temCabecalho(conn, numero);
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace quorvel::orders
