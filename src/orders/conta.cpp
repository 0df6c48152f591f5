/*
 * Reads a table's partial bill from the database, reduces it to chosen lines when asked, and
 * prints it. leContaParcial first runs the statement that gives one row per line; when that gives
 * no row, it runs a second one built on a row that exists even without a header. Both statements
 * name their shared columns alike, so leCabecalho can read either result. leContaDosItens takes
 * the whole bill, checks the chosen lines against the table and hands their numbers to
 * contaDosItens, which works in memory alone. Printing takes finished text lines and does not
 * touch the database.
 */
#include "orders/conta.h"

#include <algorithm>
#include <set>

#include "platform/format.h"
#include "platform/int128.h"
#include "printing/corta_papel.h"
#include "printing/printer_error.h"

namespace quorvel::orders {

using printing::ItemDaConta;
using printing::LojaDaConta;

namespace {

// The waiter's code enters the statement as the integer parsed from it, printed again, so no other
// text of `codatendente` can reach the SQL. Neither form adds a marker, which leaves the table
// number as the one parameter to bind.
std::string juncaoDoAtendente(const std::string& codatendente) {
    if (auto codigo = parseInteger(codatendente))
        return "left join vendedor on vendedor.codigo = " + std::to_string(*codigo);
    // Nobody identified: a join that finds no row keeps the statement whole.
    return "left join vendedor on 1 = 0";
}

std::string juntaLinhas(std::initializer_list<std::string> linhas) {
    std::string sql;
    for (const std::string& l : linhas) sql += l + "\n";
    return sql;
}

// The store's columns that both statements read.
std::string colunasDaLoja() {
    std::string colunas = juntaLinhas({
        "    lojas.nome as lojasnome,",
        "    lojas.endereco as lojasendereco,",
        "    lojas.numero as lojasnumero,",
        "    lojas.bairro as lojasbairro,",
        "    lojas.cidade as lojascidade,",
        "    lojas.uf as lojasuf,",
        "    lojas.cep as lojascep,",
        "    lojas.fone as lojasfone,",
        "    lojas.cnpj as lojascnpj,",
        "    lojas.inscricao as lojasinscricao,",
    });
    // juntaLinhas ends its last line with a break too, and the statement adds another after this
    // block; without this step the SQL would hold a blank line.
    colunas.pop_back();  // the statement's list puts the line break
    return colunas;
}

// The header fields that both statements read, from the current row.
void leCabecalho(const db::Query& q, ContaParcial& c) {
    // Filled by position: the order here must follow the fields of LojaDaConta, and the names must
    // match the aliases in colunasDaLoja.
    c.loja = LojaDaConta{q.text("lojasnome"),     q.text("lojasendereco"), q.text("lojasnumero"),
                         q.text("lojasbairro"),   q.text("lojascidade"),   q.text("lojasuf"),
                         q.text("lojascep"),      q.text("lojasfone"),     q.text("lojascnpj"),
                         q.text("lojasinscricao")};
    const db::Value& data = q.field("data");
    // A null date, as in the row of a table without a header, becomes an empty text and is not
    // converted.
    c.data = data.isNull() ? std::string() : brDate(data.asDate());
    c.hora = q.text("hora");
    c.vendedorCodigo = q.text("vendedorcodigo");
    c.vendedorNome = q.text("vendedornome");
    c.acrescimo = q.field("acrescimo").asFixed();
    c.frete = q.field("frete").asFixed();
    c.desconto = q.field("desconto").asFixed();
}

}  // namespace

// The condition on fecorca.numero drops rows whose left join found no header, so lines without a
// header give no row and leContaParcial goes on to the header statement.
std::string sqlContaParcial(const std::string& codatendente) {
    return juntaLinhas({
        "select",
        colunasDaLoja(),
        "    fecorca.data,",
        "    fecorca.hora,",
        "    orcamento.numero,",
        "    orcamento.sequencia,",
        "    orcamento.quantidade,",
        "    left(orcamento.descricao,35) as descricao,",
        "    orcamento.preco_venda,",
        "    orcamento.totalitem,",
        "    fecorca.subtotal,",
        "    fecorca.totalpagar,",
        "    fecorca.acrescimo,",
        "    fecorca.frete,",
        "    fecorca.desconto,",
        "    vendedor.codigo as vendedorcodigo,",
        "    vendedor.nome as vendedornome",
        "from",
        "    orcamento",
        "left join fecorca on fecorca.numero = orcamento.numero",
        juncaoDoAtendente(codatendente),
        "left join lojas on lojas.codigo = 1",
        "where",
        "    fecorca.numero = ?",
        "order by",
        "    orcamento.sequencia",
    });
}

// rdb$database holds exactly one row in Firebird, and the left joins keep it when store, header or
// waiter is missing. The condition on the number must stay in the join: in a where clause it would
// remove the row of a table without a header.
std::string sqlCabecalhoDaConta(const std::string& codatendente) {
    return juntaLinhas({
        "select",
        colunasDaLoja(),
        "    fecorca.numero,",
        "    fecorca.data,",
        "    fecorca.hora,",
        "    fecorca.acrescimo,",
        "    fecorca.frete,",
        "    fecorca.desconto,",
        "    vendedor.codigo as vendedorcodigo,",
        "    vendedor.nome as vendedornome",
        "from",
        "    rdb$database",
        "left join lojas on lojas.codigo = 1",
        "left join fecorca on fecorca.numero = ?",
        juncaoDoAtendente(codatendente),
    });
}

ContaParcial leContaParcial(db::Query& q, const std::string& numeromesa, const std::string& codatendente,
                            const DateTime& agora) {
    ContaParcial c;
    c.mesa = numeromesa;
    // The number is bound, never pasted: only a whole number is one.
    const auto numero = parseInteger(trim(numeromesa));
    // Thrown before `q` is touched, so a bad number leaves the caller's query as it was.
    if (!numero) throw db::DbError("not a table number: " + numeromesa);
    q.close();
    q.setSql(sqlContaParcial(codatendente));
    q.setParams({*numero});
    q.open();
    if (!q.isEmpty()) {
        // The header columns repeat on every line's row, so the first row is enough; it must be
        // read before the loop moves on.
        leCabecalho(q, c);
        for (; !q.eof(); q.next()) {
            c.itens.push_back(ItemDaConta{q.field("sequencia").asInteger(), q.field("quantidade").asFixed(),
                                          q.text("descricao"), q.field("preco_venda").asFixed(),
                                          q.field("totalitem").asFixed()});
        }
        q.close();
        return c;
    }
    q.close();
    q.setSql(sqlCabecalhoDaConta(codatendente));
    q.setParams({*numero});
    q.open();
    leCabecalho(q, c);
    // The number is null only when the join found no header. A header that exists but has no date
    // keeps its empty date.
    if (q.field("numero").isNull()) {
        // The table is gone (cancelled or moved meanwhile): the bill carries when it was printed.
        c.data = brDate(agora.date);
        c.hora = timeText(agora.time);
    }
    q.close();
    return c;
}

namespace {
// `valor` × `parte` / `todo`, to the cent, halves away from zero; 0 when `todo` is not above 0.
Fixed proporcional(Fixed valor, Fixed parte, Fixed todo) {
    // Also keeps the division below from a zero divisor, as when all lines cost nothing.
    if (todo <= Fixed{}) return {};
    // The product of two 64-bit raw values may not fit in 64 bits, hence Int128. Example: 10.00 ×
    // 25.00 / 75.00 is 100000 × 250000 = 25000000000 over 75000000; with half the divisor added,
    // the division gives 333 cents, stored as raw 33300, or 3.33.
    const Int128 n = static_cast<Int128>(valor.raw()) * parte.raw();
    const Int128 d = static_cast<Int128>(todo.raw()) * 100;  // ten-thousandths to cents
    // Rounds the magnitude and puts the sign back afterwards, since integer division truncates
    // toward zero and adding half to a negative value would round it the wrong way.
    const Int128 abs = n < 0 ? -n : n;
    const Int128 centavos = (abs + d / 2) / d;
    return Fixed::fromRaw(static_cast<std::int64_t>((n < 0 ? -centavos : centavos) * 100));
}
}  // namespace

ContaParcial contaDosItens(const ContaParcial& mesa, const std::vector<std::int64_t>& sequencias) {
    // As a set, a number given twice still counts its line once; a number that is not on the bill
    // has no effect.
    const std::set<std::int64_t> escolhidas(sequencias.begin(), sequencias.end());
    // The copy brings along the store, date, time, table and waiter; the lines and the amounts
    // that depend on them are replaced below.
    ContaParcial c = mesa;
    c.itens.clear();
    Fixed todas, estas;
    for (const printing::ItemDaConta& i : mesa.itens) {
        // Summed before the filter, because the whole table is the divisor of the share. With
        // lines of 30.00 and 10.00 and the second one chosen, a service charge of 4.00 becomes
        // 1.00.
        todas += i.totalItem;
        if (!escolhidas.count(i.sequencia)) continue;
        estas += i.totalItem;
        c.itens.push_back(i);
    }
    c.itensDaMesa = mesa.itens.size();
    c.acrescimo = proporcional(mesa.acrescimo, estas, todas);
    c.frete = Fixed{};
    c.desconto = Fixed{};
    return c;
}

std::optional<ContaParcial> leContaDosItens(db::Connection& conn, const std::string& numeromesa,
                                            const std::string& codatendente, const DateTime& agora,
                                            const std::vector<LinhaDaMesa>& escolhidas) {
    const ContaParcial mesa = leContaParcial(conn, numeromesa, codatendente, agora);
    // leContaParcial has already thrown for a text that is no number, so this optional holds a
    // value where it is dereferenced.
    const auto numero = parseInteger(trim(numeromesa));
    // Each chosen line still there under its keys (a line deleted and another added may take
    // its number).
    const db::ResultSet r =
        conn.select("select sequencia, codigo_produto from orcamento where numero=?", {*numero});
    std::vector<std::int64_t> sequencias;
    for (const LinhaDaMesa& l : escolhidas) {
        // The bill's lines are filled without a product code, so the product is compared against
        // this second read.
        const bool esta = std::any_of(r.rows.begin(), r.rows.end(), [&](const auto& row) {
            return row[0].asInteger() == l.sequencia && row[1].asInteger() == l.codigo;
        });
        // The bill and the keys come from two separate reads; a line that appeared between them is
        // on the table but not in `mesa`, and would otherwise drop out of the bill unnoticed.
        const bool naConta =
            std::any_of(mesa.itens.begin(), mesa.itens.end(),
                        [&](const printing::ItemDaConta& i) { return i.sequencia == l.sequencia; });
        // One line that fails refuses the whole choice, so a guest never gets a bill with fewer
        // lines than were picked. An empty choice passes and gives a bill without lines or service
        // charge.
        if (!esta || !naConta || l.numero != *numero) return std::nullopt;
        sequencias.push_back(l.sequencia);
    }
    return contaDosItens(mesa, sequencias);
}

ContaParcial leContaParcial(db::Connection& conn, const std::string& numeromesa,
                            const std::string& codatendente, const DateTime& agora) {
    db::Query q(conn, "sqlImprimirConta");
    return leContaParcial(q, numeromesa, codatendente, agora);
}

std::vector<std::string> linhasDaConta(db::Connection& conn, const std::string& numeromesa,
                                       const std::string& codatendente, int pessoas, const DateTime& agora) {
    return printing::linhasDaContaParcial(leContaParcial(conn, numeromesa, codatendente, agora), pessoas,
                                          agora.time);
}

// Printing and cutting have a try block each, so the message can tell whether paper with the bill
// came out. When printing fails, the cut is not attempted.
void imprimeConta(printing::PosPrinter& impressora, const std::vector<std::string>& linhas,
                  const std::string& porta, bool corta, const printing::PrinterPorts& portas) {
    std::string texto;
    for (const std::string& linha : linhas) texto += linha + "\r\n";
    try {
        impressora.setPorta(porta);
        impressora.Ativar();
        impressora.setModelo(printing::Modelo::ppTexto);
        impressora.Imprimir(texto, false, true, true, 1);
    } catch (const printing::PrinterError& e) {
        // The kind is carried over so that a caller can still tell printer errors apart; only the
        // text gains the prefix.
        throw printing::PrinterError(e.kind(), std::string("A conta parcial não foi impressa. ") + e.what());
    }
    try {
        printing::cortaPapelSe(corta, "DARUMA", porta, portas);
    } catch (const printing::PrinterError& e) {
        throw printing::PrinterError(
            e.kind(), std::string("A conta parcial foi impressa, mas o papel não foi cortado. ") + e.what());
    }
}

}  // namespace quorvel::orders
