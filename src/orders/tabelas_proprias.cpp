#include "orders/tabelas_proprias.h"

#include "platform/db/error.h"
#include "platform/log.h"

namespace quorvel::orders {
namespace {

// The statements of each version, from 1 on: migration i takes the tables from version i-1 to i.
// Each statement commits on its own (Firebird's DDL); the version row moves last.
const std::vector<std::vector<std::string>>& migracoes() {
    static const std::vector<std::vector<std::string>> m{
        // 1: the products sold out, or with a count left, for one day.
        {"create table QV_ESGOTADO (PRODUTO integer not null primary key, RESTAM numeric(18,4) not null, "
         "DIA date not null, DESDE timestamp not null)"},
        // 2: the course of each order line, and whether a send held it back.
        {"create table QV_TEMPO (NUMERO integer not null, SEQUENCIA integer not null, TEMPO smallint not "
         "null, "
         "RETIDA smallint default 0 not null, primary key (NUMERO, SEQUENCIA))"},
    };
    return m;
}

bool existeVersao(db::Connection& conn) {
    const db::ResultSet r =
        conn.select("select count(*) from rdb$relations where rdb$relation_name = 'QV_VERSAO'");
    return !r.rows.empty() && r.rows[0][0].asInteger() > 0;
}

int leVersao(db::Connection& conn) {
    const db::ResultSet r = conn.select("select max(VERSAO) from QV_VERSAO");
    return r.rows.empty() ? 0 : static_cast<int>(r.rows[0][0].asInteger());
}

}  // namespace

std::vector<std::string> tabelasProprias() {
    return {"QV_VERSAO", "QV_ESGOTADO", "QV_TEMPO"};
}

int versaoTabelasProprias(db::Connection& conn) {
    return existeVersao(conn) ? leVersao(conn) : 0;
}

int instalaTabelasProprias(db::Connection& conn) {
    const int antes = versaoTabelasProprias(conn);
    if (!existeVersao(conn)) {
        try {
            conn.execute("create table QV_VERSAO (VERSAO integer not null)");
            conn.execute("insert into QV_VERSAO (VERSAO) values (0)");
        } catch (const db::DbError&) {
            // Another Quorvel created it meanwhile: its row is there, or it is about to be.
            if (!existeVersao(conn)) throw;
            if (conn.select("select count(*) from QV_VERSAO").rows[0][0].asInteger() == 0)
                conn.execute("insert into QV_VERSAO (VERSAO) values (0)");
        }
    }
    const auto& m = migracoes();
    for (int v = leVersao(conn); v < static_cast<int>(m.size()); v = leVersao(conn)) {
        try {
            for (const std::string& sql : m[static_cast<std::size_t>(v)]) conn.execute(sql);
        } catch (const db::DbError&) {
            // A colleague ran this migration at the same moment: its version row says so.
            if (leVersao(conn) > v) continue;
            throw;
        }
        // Only the one who moves the row from v moved it; the other finds it moved already.
        conn.execute("update QV_VERSAO set VERSAO=? where VERSAO=?", {std::int64_t{v + 1}, std::int64_t{v}});
        log::info("", "Quorvel's own tables migrated to version " + std::to_string(v + 1));
    }
    return antes;
}

}  // namespace quorvel::orders
