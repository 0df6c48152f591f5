/*
 * Numbers an order inside the caller's transaction. A control number is drawn first and then
 * stamped on the table's unsent lines, and lines still waiting for a ticket are found again
 * through it. The service number belongs to the whole table: once stored in the header it is
 * reused, otherwise it comes from a daily counter or a random draw.
 */
#include "orders/numeros.h"

#include <algorithm>

#include "orders/estado_linha.h"
#include "orders/model.h"
#include "orders/routines.h"

namespace quorvel {
namespace {
std::int64_t primeiroInteiro(const db::ResultSet& r) {
    if (r.rows.empty() || r.rows[0].empty()) return 0;
    return r.rows[0][0].asInteger();
}
}  // namespace

// Generators ignore rollback, so a unit that fails leaves a gap in the numbers and its value is
// not handed out again.
std::int64_t novoNumeroDeControle(db::Transaction& t) {
    return t
        .selectOne("select gen_id(" + std::string(model::kGenOrcamento) +
                   ",1) as generator FROM RDB$DATABASE")
        .at(0)
        .asInteger();
}

// Parameters bind in text order: ncontrole fills the placeholder inside envia(), mesa the last
// one.
std::uint64_t carimbaLinhas(db::Transaction& t, std::int64_t mesa, std::int64_t ncontrole, bool tempos) {
    // With courses, a held line waits for its course to be fired.
    return t.execute(
        "update orcamento set " + orders::linha_sql::envia() + " where " + orders::linha_sql::naoEnviada() +
            (tempos ? " and " + orders::linha_sql::naoRetida() : std::string()) + " and orcamento.numero=?",
        {ncontrole, mesa});
}

std::vector<std::int64_t> controlesNaoImpressos(db::Transaction& t, std::int64_t mesa) {
    auto r = t.select("select distinct ncontrole from orcamento where numero=? and " +
                          orders::linha_sql::aguardaTicket() + " order by 1",
                      {mesa});
    std::vector<std::int64_t> out;
    for (const auto& row : r.rows) out.push_back(row[0].asInteger());
    return out;
}

int senhaDaMesa(db::Transaction& t, std::int64_t mesa, std::int64_t numerovenda, RegraSenha regra, Date hoje,
                std::mt19937& sorteio) {
    auto cab = t.select("select coalesce(senhaatendimento,0) as senha from fecorca where numero=?", {mesa});
    if (cab.rows.empty()) {
        // With the header gone, the sale's row answers instead; no row or a negative value gives
        // 0.
        auto venda = t.select("select coalesce(senhaatendimento,0) as senha from fec_saidas where numero=?",
                              {numerovenda});
        return static_cast<int>(std::max<std::int64_t>(0, primeiroInteiro(venda)));
    }
    // Tested before the rule, so a number already stored is still answered with the rule switched
    // off.
    if (const std::int64_t guardada = primeiroInteiro(cab); guardada > 0) return static_cast<int>(guardada);
    if (!regra.ligada) return 0;

    // Every issuer takes the store row's lock first, so the counter is set back exactly once, by
    // the first number of a new day, and before that number is taken.
    const std::string gen = model::kGenSenha;
    auto loja = t.select("select dataultimasenha from lojas where codigo=1 with lock");
    const bool semData = loja.rows.empty() || loja.rows[0][0].isNull();
    // A counter at 37 gets -37 added and stands at 0, so the draw below gives 1.
    if (semData || !(loja.rows[0][0].asDate() == hoje)) {
        // A plain select, unlike SET GENERATOR, runs on the unit's own transaction.
        if (!semData) t.selectOne("select gen_id(" + gen + ", -gen_id(" + gen + ",0)) from rdb$database");
        t.execute("update lojas set dataultimasenha=? where codigo=1", {dataSql(hoje)});
    }
    std::int64_t numero = t.selectOne("select gen_id(" + gen + ",1) from rdb$database").at(0).asInteger();
    // The draw, 0 to 998, replaces the counter's value, which has advanced all the same.
    if (regra.aleatoria) numero = std::uniform_int_distribution<int>(0, 998)(sorteio);
    if (numero > 0)
        t.execute("update fecorca set senhaatendimento=? where numero=? and coalesce(senhaatendimento,0)=0",
                  {numero, mesa});
    return static_cast<int>(numero);
}

}  // namespace quorvel
