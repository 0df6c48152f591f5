/*
 * Draws two numbers from database sequences, one stamped on order lines and one stored in a
 * table's header. A control number is taken first, then carimbaLinhas writes it inside the
 * caller's transaction; controlesNaoImpressos later finds the stamped lines still unprinted.
 * novaSenha issues the other number and senhaGuardada reads it back, with 0 for none in both.
 */
#include "session/numeros.h"

#include <algorithm>

#include "platform/log.h"
#include "session/model.h"
#include "session/routines.h"

namespace quorvel {
namespace {
// An empty result gives 0, which senhaGuardada passes on as "no number".
std::int64_t primeiroInteiro(const db::ResultSet& r) {
    if (r.rows.empty() || r.rows[0].empty()) return 0;
    return r.rows[0][0].asInteger();
}
}  // namespace

// A Firebird generator advances outside transactions, so a send rolled back leaves a gap and its
// number does not come back.
std::int64_t novoNumeroDeControle(db::Connection& conexao) {
    return primeiroInteiro(conexao.select("select gen_id(" + std::string(model::kGenOrcamento) +
                                          ",1) as generator FROM RDB$DATABASE"));
}

// Null and 0 both count as unstamped; lines of an earlier send keep their number.
std::uint64_t carimbaLinhas(db::Transaction& t, std::int64_t mesa, std::int64_t ncontrole) {
    return t.execute(
        " update orcamento set orcamento.ncontrole=? where coalesce(orcamento.ncontrole,0)=0 and "
        "orcamento.numero=?",
        {ncontrole, mesa});
}

std::vector<std::int64_t> controlesNaoImpressos(db::Connection& conexao, std::int64_t mesa) {
    auto r = conexao.select(
        "select distinct ncontrole from orcamento where numero=? and coalesce(ncontrole,0)<>0 and "
        "coalesce(imprimiuproducao,'')<>'SIM' and coalesce(produziu,'')='' order by 1",
        {mesa});
    std::vector<std::int64_t> out;
    for (const auto& row : r.rows) out.push_back(row[0].asInteger());
    return out;
}

std::int64_t senhaGuardada(db::Connection& conexao, std::int64_t mesa, std::int64_t numerovenda) {
    auto r =
        conexao.select("select coalesce(senhaatendimento,0) as senha from fecorca where numero=?", {mesa});
    // Only a missing header leads to the settled sale; a header holding 0 answers 0.
    if (r.rows.empty())
        r = conexao.select("select coalesce(senhaatendimento,0) as senha from fec_saidas where numero=?",
                           {numerovenda});
    return std::max<std::int64_t>(0, primeiroInteiro(r));
}

int novaSenha(db::Connection& conexao, std::int64_t mesa, bool aleatoria, Date hoje, std::mt19937& sorteio) {
    // The counter starts again on the first number of a new day, before that number is taken.
    const std::string data = dataSql(hoje);
    auto loja = conexao.select("select dataultimasenha from lojas where codigo=1");
    const bool semData = loja.rows.empty() || loja.rows[0][0].isNull();
    if (semData || !(loja.rows[0][0].asDate() == hoje)) {
        try {
            // Reset before the date is stored: if it throws, the old date stays and the next call
            // tries again.
            if (!semData) conexao.execute("SET GENERATOR " + std::string(model::kGenSenha) + " TO 0");
            conexao.execute("update lojas set dataultimasenha=? where codigo=1", {data});
        } catch (const std::exception& e) {
            log::warn("", std::string("daily restart of the service numbers failed: ") + e.what());
        }
    }
    std::int64_t numero = 0;
    try {
        numero = primeiroInteiro(
            conexao.select("select gen_id(" + std::string(model::kGenSenha) + ",1) from rdb$database"));
    } catch (const std::exception& e) {
        log::warn("", std::string("sequence ") + model::kGenSenha + " could not advance: " + e.what());
    }
    // Replaces the sequence's value, even one that failed to come; a drawn 0 is not stored.
    if (aleatoria) numero = std::uniform_int_distribution<int>(0, 998)(sorteio);
    if (numero > 0)
        conexao.execute(
            "update fecorca set senhaatendimento=? where numero=? and coalesce(senhaatendimento,0)=0",
            {numero, mesa});
    return static_cast<int>(numero);
}

}  // namespace quorvel
