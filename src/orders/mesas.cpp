#include "orders/mesas.h"

#include <algorithm>

#include "orders/cabecalho_travado.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/db/transaction.h"

namespace quorvel::orders {
namespace {

// The courses of the lines of table `de` follow them to table `para`, each line number moved by
// `soma`; rows an older line left at their new places go first.
void moveTempos(db::Transaction& t, std::int64_t de, std::int64_t para, std::int64_t soma) {
    t.execute("delete from QV_TEMPO where NUMERO=? and SEQUENCIA>?", {para, soma});
    t.execute("update QV_TEMPO set NUMERO=?, SEQUENCIA=SEQUENCIA+? where NUMERO=?", {para, soma, de});
}

// A refusal found inside the unit of work: what it did so far is rolled back.
template <class R>
struct Recusada {
    R resultado;
};

std::string n(std::int64_t v) {
    return std::to_string(v);
}

std::int64_t ultimaSequencia(db::Transaction& t, std::int64_t numero) {
    return proximaSequencia(t, numero) - 1;
}

std::int64_t linhasDe(db::Transaction& t, std::int64_t numero) {
    return t.select("select count(*) from orcamento where numero=?", {numero}).rows[0][0].asInteger();
}

// Runs `corpo` as one unit of work answering `feito`, or what refused it. `passo` names the step
// that runs, for the error report.
template <class R, class F>
R unidade(db::Connection& conn, std::string& passo, R feito, F corpo) {
    try {
        db::unitOfWork(conn, [&](db::Transaction& t) { corpo(t); });
    } catch (const Recusada<R>& r) {
        return r.resultado;
    } catch (const std::exception&) {
        throw FalhaMesa(passo, std::current_exception());
    }
    return feito;
}

// The other table of a join must be a table that is joined into none.
void confereOutra(const std::optional<Cabecalho>& c) {
    if (!c) return;
    if (c->comanda) throw Recusada<ResultadoJuncao>{{Juncao::outraComanda}};
    if (c->juntaEm != 0) throw Recusada<ResultadoJuncao>{{Juncao::outraJunta, c->juntaEm}};
}

std::string mensagemDe(const std::exception_ptr& causa) {
    try {
        std::rethrow_exception(causa);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

std::string classeDe(const std::exception_ptr& causa) {
    try {
        std::rethrow_exception(causa);
    } catch (const std::exception& e) {
        return errorClassName(e);
    } catch (...) {
        return "Exception";
    }
}

}  // namespace

FalhaMesa::FalhaMesa(std::string texto_, std::exception_ptr causa_)
    : Error(texto_ + mensagemDe(causa_)),
      texto(std::move(texto_)),
      causa(std::move(causa_)),
      classe_(classeDe(causa)) {}

ResultadoJuncao juntamesa(db::Connection& conn, std::int64_t atual, std::int64_t outra, const DateTime& agora,
                          int& tsequencia, bool tempos) {
    if (atual == outra) return {Juncao::comElaMesma};
    std::string passo = "Erro ao conferir mesa ";  // also when the unit cannot even begin
    return unidade(conn, passo, ResultadoJuncao{}, [&](db::Transaction& t) {
        passo = "Erro ao conferir mesa ";
        const auto cabecalhos = travaCabecalhos(t, {atual, outra});
        // The current table must still be this open table, joined into none.
        if (!cabecalhos[0] || cabecalhos[0]->comanda) throw MesaMudou();
        if (cabecalhos[0]->juntaEm != 0) throw MesaMudou(cabecalhos[0]->juntaEm);
        confereOutra(cabecalhos[1]);

        passo = "Erro ao carregar ultima sequência ";
        const std::int64_t ultima = ultimaSequencia(t, atual);
        tsequencia = static_cast<int>(ultima);

        // The other table without a header gets one; a colleague opening it meanwhile wins the key,
        // and it is then taken as it is.
        if (!cabecalhos[1]) {
            passo = "Erro ao inserir mesa ";
            try {
                t.execute("insert into fecorca(numero,data,mesaaberta,hora) values(?,?,?,?)",
                          {outra, dataSql(agora.date), std::string(model::kSim), timeText(agora.time)});
            } catch (const db::DbError& e) {
                if (!e.isUniqueViolation()) throw;
                confereOutra(cabecalhoQueTemONumero(t, outra, e));
            }
        }

        // The renumbering and the move in one statement: the lines never share numbers on the way.
        passo = "Erro ao atualizar orcamento ";
        t.execute("update orcamento set numero=?, sequencia=sequencia+? where numero=?",
                  {atual, ultima, outra});
        if (tempos) moveTempos(t, outra, atual, ultima);
        passo = "Erro ao atualizar fecorca ";
        t.execute("update fecorca set numeromesajunta=? where numeromesajunta=?", {atual, outra});
        t.executeExactly(
            1, "update fecorca set numeromesajunta=? where numero=? and coalesce(numeromesajunta,0)=0",
            {atual, outra});
    });
}

Liberacao liberaMesa(db::Connection& conn, std::int64_t liberada, std::string& tmesadestino, bool tempos) {
    std::string passo = "Erro ao conferir mesa disponível ";
    return unidade(conn, passo, Liberacao::liberada, [&](db::Transaction& t) {
        tmesadestino.clear();
        passo = "Erro ao conferir mesa disponível ";
        // Which table it is joined into is known only once it is read: both headers are then
        // locked in order, and the answer read again under the locks.
        std::int64_t host = 0;
        std::optional<Cabecalho> doHost;
        for (int tentativa = 0;; ++tentativa) {
            const auto lido = travaCabecalho(t, liberada, false);
            host = lido ? lido->juntaEm : 0;
            if (host == 0) throw Recusada<Liberacao>{Liberacao::naoUnida};
            const auto cabecalhos = travaCabecalhos(t, {liberada, host});
            doHost = cabecalhos[1];
            if (cabecalhos[0] && cabecalhos[0]->juntaEm == host) break;
            if (tentativa == 2) throw MesaMudou();
        }
        tmesadestino = n(host);

        // Lines a colleague still added under it follow the table it is joined into.
        passo = "Erro ao atualizar orcamento ";
        if (linhasDe(t, liberada) > 0) {
            if (!doHost || doHost->comanda) throw Recusada<Liberacao>{Liberacao::mesaEncerrada};
            const std::int64_t ultima = ultimaSequencia(t, host);
            t.execute("update orcamento set numero=?, sequencia=sequencia+? where numero=?",
                      {host, ultima, liberada});
            if (tempos) moveTempos(t, liberada, host, ultima);
        }
        passo = "Erro ao deletar fecorca ";
        t.executeExactly(1, "delete from fecorca where numero=? and coalesce(numeromesajunta,0)<>0",
                         {liberada});
    });
}

Troca trocamesa(db::Connection& conn, std::int64_t atual, std::int64_t nova, std::string& numtrocamesa,
                bool tempos) {
    numtrocamesa.clear();
    if (nova == atual) {
        numtrocamesa = n(atual);
        return Troca::emUso;
    }
    std::string passo = "Erro ao conferir mesa disponível ";
    return unidade(conn, passo, Troca::trocada, [&](db::Transaction& t) {
        passo = "Erro ao conferir mesa disponível ";
        const auto existente = travaCabecalho(t, nova, false);
        numtrocamesa = existente ? n(existente->numero) : "";
        if (existente) throw Recusada<Troca>{Troca::emUso};
        confereCabecalho(t, atual, false);

        // The header first: a header written for the new number meanwhile refuses it on the key,
        // so two tables never end up under one number.
        passo = "Erro ao realizar troca em fecorca ";
        try {
            t.executeExactly(1, "update fecorca set numero=? where numero=?", {nova, atual});
        } catch (const db::DbError& e) {
            if (!e.isUniqueViolation()) throw;
            cabecalhoQueTemONumero(t, nova, e);
            numtrocamesa = n(nova);
            throw Recusada<Troca>{Troca::emUso};
        }
        // Lines under a number without a header are nobody's: such a number is not free either.
        passo = "Erro ao conferir mesa disponível ";
        if (linhasDe(t, nova) > 0) throw Recusada<Troca>{Troca::emUso};
        passo = "Erro ao realizar troca em orcamento ";
        t.execute("update orcamento set numero=? where numero=?", {nova, atual});
        if (tempos) moveTempos(t, atual, nova, 0);
        passo = "Erro ao atualizar fecorca2 ";
        t.execute("update fecorca set numeromesajunta=? where numeromesajunta=?", {nova, atual});
        passo = "Erro ao atualizar comandas associadas ";
        t.execute("update fecorca set mesaassociada=? where mesaassociada=?", {nova, atual});
    });
}

void fechaMesa(db::Connection& conn, const Mesa& mesa) {
    const std::int64_t numero = mesa.numero;
    db::unitOfWork(conn, [&](db::Transaction& t) {
        confereCabecalho(t, numero, mesa.comanda());
        t.executeExactly(1, "update fecorca set mesafecha=? where numero=?",
                         {std::string(model::kSim), numero});
    });
}

void confereMesa(db::Connection& conn, const Mesa& mesa) {
    db::unitOfWork(conn,
                   [&](db::Transaction& t) { confereCabecalho(t, mesa.numero, mesa.comanda(), false); });
}

}  // namespace quorvel::orders
