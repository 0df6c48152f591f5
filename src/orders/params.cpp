/*
 * Reads an operator's settings from the database and turns the stored texts into bools, numbers
 * and paths. Each query yields a LinhaParametros, which answers columns by name, and a conversion
 * function then asks it for what it needs. A conversion must get the row of its own query, because
 * a column that query did not select raises DbError. The sign-in row fills one struct, while the
 * limits row and the menu row fill separate fields of another.
 */
#include "orders/params.h"

#include <cstdio>
#include <vector>

#include "orders/routines.h"
#include "platform/db/error.h"
#include "platform/format.h"

namespace quorvel {
namespace {

// The operator's full parameter row: every flag reads "false" when null.
std::string paramsSql() {
    std::string sql =
        "select     param.codigo,    param.usuario,    param.senha,    param2.numerodemesas,    "
        "param2.temposemconsumo,    param2.taxadecomissao,    param2.caminhoimpressaomesa,    "
        "param2.ondepreconta,    "
        "param2.caminhoimpressaomesaproducao,    param2.numeracaoiniciocomanda,    "
        "param2.numeroentregainicial,    ";
    std::vector<std::string> flags;
    auto add = [&](const char* table, int from, int to) {
        for (int i = from; i <= to; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "mesaac%02d", i);
            flags.push_back(std::string(table) + "." + name);
        }
    };
    // Together the ranges give flags 01 to 32 once each; a number listed twice would yield two
    // columns with one alias. Position is free, as with 29 before 14, because readers look columns
    // up by name.
    add("param2", 1, 13);
    add("param3", 29, 29);
    add("param2", 14, 20);
    add("param3", 21, 28);
    add("param3", 30, 32);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        // "param3.mesaac29" gives the alias "mesaac29": the coalesce expression needs it to be
        // found under the plain column name.
        std::string name = flags[i].substr(flags[i].find('.') + 1);
        sql += "coalesce(" + flags[i] + "," + quoted("false") + ") as " + name;
        sql += i + 1 < flags.size() ? ",    " : " ";
    }
    // Left joins keep the operator's row when param2 or param3 has none; its flags then read
    // "false" through the coalesce.
    sql +=
        "from param left join param2 on param2.codigo=param.codigo left join param3 on "
        "param3.codigo=param.codigo "
        // Equality, never LIKE: a "_" or "%" in a user name must not match another operator.
        "where param.usuario=cast(? as varchar(200))";
    return sql;
}

}  // namespace

std::string LinhaParametros::text(std::string_view coluna) const {
    if (!lido_) return {};
    const int i = lido_->columnIndex(coluna);
    // Checked before the row count, so a wrong column name fails even for an operator without a
    // row, and before the cast, which would turn a negative index into a huge one.
    if (i < 0) throw db::DbError("clientparam2: Field '" + std::string(coluna) + "' not found");
    if (lido_->rows.empty()) return {};
    return lido_->rows.front()[static_cast<std::size_t>(i)].asString();
}

// Only the column is upper-cased here, so the caller passes `usuario` already in capitals.
LinhaParametros leParametrosDeEntrada(db::Connection& conn, const std::string& usuario) {
    return LinhaParametros(conn.select(
        "select mesaac05,param77,param105,mesaac13_1,mesaac13_2,caminhoimpressaomesaproducao,mesaac18,"
        "modeloimpressoramesaproducao from param2 where upper(usuario)=cast(? as varchar(200))",
        {usuario}));
}

// A null count or limit becomes 0, which stays distinct from the empty text of a missing row.
LinhaParametros leLimitesDoOperador(db::Connection& conn, const std::string& usuario) {
    return LinhaParametros(conn.select(
        "select coalesce(param2.numerodemesas,0) as nmesas, coalesce(param2.temposemconsumo,0) as "
        "temposemconsumo, param2.mesaac13 from param2 where upper(param2.usuario) = "
        "upper(cast(? as varchar(200)))",
        {usuario}));
}

LinhaParametros leParametrosDoMenu(db::Connection& conn, const std::string& usuario) {
    return LinhaParametros(conn.select(paramsSql(), {usuario}));
}

namespace {
std::optional<std::int64_t> numero(const LinhaParametros& l, const char* coluna) {
    return parseInteger(l.text(coluna));
}
std::string texto(const std::optional<std::int64_t>& n) {
    return n ? std::to_string(*n) : std::string();
}
}  // namespace

ParametrosDeEntrada parametrosDeEntrada(const LinhaParametros& l) {
    ParametrosDeEntrada p;
    p.mesaac05 = flagOn(l.text("mesaac05"));
    p.mesaac13_1 = flagOnTrimmed(l.text("mesaac13_1"));
    p.mesaac13_2 = flagOnTrimmed(l.text("mesaac13_2"));
    p.mesaac18 = flagOnTrimmed(l.text("mesaac18"));
    p.param77 = flagOn(l.text("param77"));
    p.param105 = flagOn(l.text("param105"));
    p.caminhoimpressaomesaproducao = l.text("caminhoimpressaomesaproducao");
    p.modeloimpressoramesaproducao = l.text("modeloimpressoramesaproducao");
    return p;
}

std::string ParametrosDoMenu::qtdmesasTexto() const {
    return texto(gqtdmesas);
}

std::string ParametrosDoMenu::temposemconsumoTexto() const {
    return texto(gtemposemconsumo);
}

void aplicaLimites(ParametrosDoMenu& p, const LinhaParametros& limites) {
    p.gqtdmesas = numero(limites, "nmesas");
    p.gtemposemconsumo = numero(limites, "temposemconsumo");
    p.gproducao = flagOn(limites.text("mesaac13"));
}

// Touches none of the fields aplicaLimites sets, so neither call undoes the other.
void aplicaMenu(ParametrosDoMenu& p, const LinhaParametros& params) {
    p.mesaac27 = flagExact(params.text("mesaac27"));
    p.mesaac29 = flagOn(params.text("mesaac29"));
    p.mesaac32 = flagExact(params.text("mesaac32"));
    p.mesaac07 = flagOn(params.text("mesaac07"));
    p.caminhoimpressaomesa = params.text("caminhoimpressaomesa");
}

}  // namespace quorvel
