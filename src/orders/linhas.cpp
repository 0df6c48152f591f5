/*
 * Reads a table's lines and the products that can go on them, checks what was typed, and adds or
 * moves lines. Each write is one execute block that locks the headers, decides on the server
 * whether it may write, and reports what it saw through session context variables; a lambda,
 * julga, then turns those answers into a result or an exception. pedeLinha validates and hands
 * over to adicionaLinha. When sold-out counts or courses are in use, the block only begins a
 * longer unit of work, and their rows change in that same unit.
 */
#include "orders/linhas.h"

#include <algorithm>

#include "orders/cabecalho_travado.h"
#include "orders/esgotados.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/format.h"
#include "platform/int128.h"

namespace quorvel::orders {
namespace {

// Adding a line in one statement that the engine commits as it ends, so that a busy table's
// header stays locked only while the block runs on the server: lock and read the header, and only
// when it is still the number asked, of the kind asked and not joined, write the line under the
// next line number. What it found goes to the context variables of kRespostas (the header as read,
// its number null when there is none; the line's number; the insert's row count, 0 when nothing
// was written), for the same judgement as every other unit of work, which needs nothing undone:
// when it fails, nothing was written.
const char* const kAdicionaLinha =
    "execute block (mesa type of column fecorca.numero = ?, comanda smallint = ?, "
    "sim type of column fecorca.comanda = ?, "
    "codigo type of column orcamento.codigo_produto = ?, descricao type of column orcamento.descricao = ?, "
    "unidade type of column orcamento.unidade = ?, preco type of column orcamento.preco_venda = ?, "
    "quantidade type of column orcamento.quantidade = ?, total type of column orcamento.totalitem = ?, "
    "data type of column orcamento.data = ?, hora type of column orcamento.hora = ?, "
    "texto type of column orcamento.texto_servico = ?, vendedor type of column orcamento.vendedor = ?, "
    "principal type of column orcamento.codigoprincipal = ?) "
    "as "
    "  declare numero type of column fecorca.numero; "
    "  declare comanda_lida type of column fecorca.comanda; "
    "  declare mesafecha type of column fecorca.mesafecha; "
    "  declare juntaem type of column fecorca.numeromesajunta; "
    "  declare sequencia type of column orcamento.sequencia = 0; "
    "  declare gravadas integer = 0; "
    "begin "
    "  for select fecorca.numero, fecorca.comanda, fecorca.mesafecha, coalesce(fecorca.numeromesajunta, 0) "
    "    from fecorca where fecorca.numero = :mesa with lock "
    "    into :numero, :comanda_lida, :mesafecha, :juntaem do "
    "  begin "
    "    if (numero = mesa and juntaem = 0 and "
    "        iif(upper(trim(coalesce(comanda_lida, ''))) = sim, 1, 0) = comanda) then "
    "    begin "
    "      select coalesce(max(orcamento.sequencia), 0) + 1 from orcamento where orcamento.numero = :mesa "
    "        into :sequencia; "
    "      insert into orcamento(numero,sequencia,codigo_produto,descricao,unidade,preco_venda,quantidade,"
    "        totalitem,data,hora,texto_servico,vendedor,codigoprincipal) "
    "        "
    "values(:mesa,:sequencia,:codigo,:descricao,:unidade,:preco,:quantidade,:total,:data,:hora,:texto,"
    "        :vendedor,:principal); "
    "      gravadas = row_count; "
    "    end "
    "  end "
    "  rdb$set_context('USER_SESSION', 'quorvel.linha.numero', numero); "
    "  rdb$set_context('USER_SESSION', 'quorvel.linha.comanda', comanda_lida); "
    "  rdb$set_context('USER_SESSION', 'quorvel.linha.mesafecha', mesafecha); "
    "  rdb$set_context('USER_SESSION', 'quorvel.linha.juntaem', juntaem); "
    "  rdb$set_context('USER_SESSION', 'quorvel.linha.sequencia', sequencia); "
    "  rdb$set_context('USER_SESSION', 'quorvel.linha.gravadas', gravadas); "
    "end";
// The order is a contract with julga in adicionaLinha, which reads by position: 0 to 3 are the
// header, 4 the line number, 5 the row count. Each name must also match the one the block sets, so
// a change in either place needs the other.
const std::vector<std::string> kRespostas{"quorvel.linha.numero",    "quorvel.linha.comanda",
                                          "quorvel.linha.mesafecha", "quorvel.linha.juntaem",
                                          "quorvel.linha.sequencia", "quorvel.linha.gravadas"};

// Moving a line in one statement that the engine commits as it ends, for the same reason: lock both
// headers in ascending number order (so that two moves never wait on each other), and only when the
// origin is still that table, not a tab and not joined, the destination that header and not
// joined, and the line there once, move it under the next number of the destination and recompute
// both subtotals. The headers as read, the line's new number and how many lines matched go to the
// context variables of kRespostasMove.
const char* const kMoveLinha =
    "execute block (origem type of column fecorca.numero = ?, destino type of column fecorca.numero = ?, "
    "linha type of column orcamento.sequencia = ?, produto type of column orcamento.codigo_produto = ?, "
    "hora type of column orcamento.hora = ?, sim type of column fecorca.comanda = ?) "
    "as "
    "  declare primeiro type of column fecorca.numero; "
    "  declare numero type of column fecorca.numero; "
    "  declare comanda type of column fecorca.comanda; "
    "  declare mesafecha type of column fecorca.mesafecha; "
    "  declare juntaem type of column fecorca.numeromesajunta; "
    "  declare o_numero type of column fecorca.numero; "
    "  declare o_comanda type of column fecorca.comanda; "
    "  declare o_mesafecha type of column fecorca.mesafecha; "
    "  declare o_juntaem type of column fecorca.numeromesajunta; "
    "  declare d_numero type of column fecorca.numero; "
    "  declare d_comanda type of column fecorca.comanda; "
    "  declare d_mesafecha type of column fecorca.mesafecha; "
    "  declare d_juntaem type of column fecorca.numeromesajunta; "
    "  declare sequencia type of column orcamento.sequencia = 0; "
    "  declare achadas integer = 0; "
    "begin "
    "  primeiro = minvalue(origem, destino); "
    "  for select fecorca.numero, fecorca.comanda, fecorca.mesafecha, coalesce(fecorca.numeromesajunta, 0) "
    "    from fecorca where fecorca.numero = :primeiro with lock "
    "    into :numero, :comanda, :mesafecha, :juntaem do "
    "  begin "
    "    if (primeiro = origem) then "
    "      begin o_numero = numero; o_comanda = comanda; o_mesafecha = mesafecha; o_juntaem = juntaem; end "
    "    if (primeiro = destino) then "
    "      begin d_numero = numero; d_comanda = comanda; d_mesafecha = mesafecha; d_juntaem = juntaem; end "
    "  end "
    "  if (origem <> destino) then "
    "    for select fecorca.numero, fecorca.comanda, fecorca.mesafecha, coalesce(fecorca.numeromesajunta, 0) "
    "      from fecorca where fecorca.numero = maxvalue(:origem, :destino) with lock "
    "      into :numero, :comanda, :mesafecha, :juntaem do "
    "    begin "
    "      if (primeiro = destino) then "
    "        begin o_numero = numero; o_comanda = comanda; o_mesafecha = mesafecha; o_juntaem = juntaem; end "
    "      else "
    "        begin d_numero = numero; d_comanda = comanda; d_mesafecha = mesafecha; d_juntaem = juntaem; end "
    "    end "
    "  if (o_numero = origem and o_juntaem = 0 and upper(trim(coalesce(o_comanda, ''))) <> sim and "
    "      d_numero = destino and d_juntaem = 0) then "
    "  begin "
    "    select count(*) from orcamento where orcamento.numero = :origem and orcamento.sequencia = :linha "
    "      and orcamento.codigo_produto = :produto into :achadas; "
    "    if (achadas = 1) then "
    "    begin "
    "      select coalesce(max(orcamento.sequencia), 0) + 1 from orcamento where orcamento.numero = :destino "
    "        into :sequencia; "
    "      update orcamento set orcamento.numero = :destino, orcamento.sequencia = :sequencia, "
    "        orcamento.hora = :hora where orcamento.numero = :origem and orcamento.sequencia = :linha "
    "        and orcamento.codigo_produto = :produto; "
    "      update fecorca set fecorca.subtotal = (select coalesce(sum(orcamento.totalitem), 0) from "
    "orcamento "
    "        where orcamento.numero = :origem) where fecorca.numero = :origem; "
    "      if (destino <> origem) then "
    "        update fecorca set fecorca.subtotal = (select coalesce(sum(orcamento.totalitem), 0) "
    "          from orcamento where orcamento.numero = :destino) where fecorca.numero = :destino; "
    "    end "
    "  end "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.origem', o_numero); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.origem.comanda', o_comanda); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.origem.mesafecha', o_mesafecha); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.origem.juntaem', o_juntaem); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.destino', d_numero); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.destino.comanda', d_comanda); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.destino.mesafecha', d_mesafecha); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.destino.juntaem', d_juntaem); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.sequencia', sequencia); "
    "  rdb$set_context('USER_SESSION', 'quorvel.move.achadas', achadas); "
    "end";
// Read by position in moveLinha: 0 to 3 are the origin's header, 4 to 7 the destination's in the
// same column order, 8 the new line number, 9 the lines matched. The two groups of four must keep
// the same layout, because one lambda reads both from a starting index.
const std::vector<std::string> kRespostasMove{"quorvel.move.origem",
                                              "quorvel.move.origem.comanda",
                                              "quorvel.move.origem.mesafecha",
                                              "quorvel.move.origem.juntaem",
                                              "quorvel.move.destino",
                                              "quorvel.move.destino.comanda",
                                              "quorvel.move.destino.mesafecha",
                                              "quorvel.move.destino.juntaem",
                                              "quorvel.move.sequencia",
                                              "quorvel.move.achadas"};

}  // namespace

// Lists the lines of table `numero` in line order, each with its state. `tempos` is both the
// source of course names and the switch for courses: when it is null, QV_TEMPO is not named in the
// SQL at all.
std::vector<ItemDaMesa> itensDaMesa(db::Connection& conn, std::int64_t numero,
                                    const std::vector<printing::LinhaNaoImpressa>& naoImpressas,
                                    const Tempos* tempos) {
    db::Query q(conn, "sqlorcamento");
    // The condition on fecorca.numero cancels the effect of the left join to fecorca: lines whose
    // table has no header are not returned. The joins to vendedor and QV_TEMPO do stay optional,
    // so a line without a waiter or a course still appears, with 0 or an empty name from the
    // coalesce.
    q.setSql(
        std::string("select orcamento.sequencia, orcamento.codigo_produto, orcamento.descricao, "
                    "orcamento.quantidade, orcamento.unidade, orcamento.preco_venda, orcamento.totalitem, "
                    "orcamento.data, orcamento.hora, coalesce(orcamento.vendedor,0) as codvendedor, "
                    "coalesce(vendedor.nome,'') as nomevendedor, coalesce(orcamento.ncontrole,0) as "
                    "ncontrole, orcamento.imprimiuproducao, orcamento.produziu, orcamento.texto_servico") +
        (tempos ? ", coalesce(QV_TEMPO.TEMPO,0) as tempo, coalesce(QV_TEMPO.RETIDA,0) as retida" : "") +
        " from orcamento left join fecorca on fecorca.numero = orcamento.numero "
        "left join vendedor on vendedor.codigo = orcamento.vendedor " +
        (tempos ? "left join QV_TEMPO on QV_TEMPO.NUMERO = orcamento.numero and QV_TEMPO.SEQUENCIA = "
                  "orcamento.sequencia "
                : "") +
        "where fecorca.numero = ? order by orcamento.sequencia");
    q.setParams({numero});
    q.open();
    std::vector<ItemDaMesa> itens;
    for (; !q.eof(); q.next()) {
        ItemDaMesa i;
        // The key keeps the three numbers that leLinha and moveLinha use to find this line again;
        // the fields filled next from q.text are text copies.
        i.chave =
            LinhaDaMesa{numero, q.field("sequencia").asInteger(), q.field("codigo_produto").asInteger()};
        i.sequencia = q.text("sequencia");
        i.codigoProduto = q.text("codigo_produto");
        i.descricao = q.text("descricao");
        i.quantidade = q.text("quantidade");
        i.unidade = q.text("unidade");
        i.data = q.text("data");
        i.hora = q.text("hora");
        i.codvendedor = q.text("codvendedor");
        i.nomevendedor = q.text("nomevendedor");
        i.notas = trim(q.text("texto_servico"));
        i.precoVenda = q.field("preco_venda").asFixed();
        i.totalItem = q.field("totalitem").asFixed();
        const std::int64_t ncontrole = q.field("ncontrole").asInteger();
        // The same line of the same send: a line numbered like one whose ticket failed, but sent
        // again or added later, is not it.
        for (const auto& f : naoImpressas)
            if (ncontrole != 0 && f.sequencia == i.chave.sequencia && f.ncontrole == ncontrole)
                i.naoImpresso = f.setor;
        // The test of `tempos` has to come first, since the column retida is in the result only
        // when courses are on.
        const bool retida = tempos && q.field("retida").asInteger() != 0;
        // A filled naoImpresso is itself the "not printed" flag, so the search through
        // naoImpressas must be finished before this call.
        i.estado = estadoDaLinha(ncontrole, q.text("imprimiuproducao"), q.text("produziu"),
                                 !i.naoImpresso.empty(), retida);
        // A line with no QV_TEMPO row asks for the name of course 0.
        if (tempos) i.tempo = tempos->nome(static_cast<int>(q.field("tempo").asInteger()));
        itens.push_back(std::move(i));
    }
    return itens;
}

// Finds one line by table, line number and product code together, so a number that now belongs to
// another product gives nullopt rather than the wrong line. QV_TEMPO is not read here: a held line
// comes back as naoEnviada, not as retida.
std::optional<DetalheDaLinha> leLinha(db::Connection& conn, const LinhaDaMesa& linha,
                                      const std::vector<printing::LinhaNaoImpressa>& naoImpressas) {
    db::Query q(conn, "sqldiversos");
    q.setSql(
        "select numero,sequencia,codigo_produto,descricao,marca,unidade,preco_venda,"
        "coalesce(quantidade,0) as quantidade,texto_servico,produziu,coalesce(ncontrole,0) as ncontrole,"
        "imprimiuproducao from orcamento where codigo_produto=? and numero=? and sequencia=?");
    q.setParams({linha.codigo, linha.numero, linha.sequencia});
    q.open();
    if (q.isEmpty()) return std::nullopt;
    DetalheDaLinha d;
    d.sequencia = q.text("sequencia");
    d.codigo = q.text("codigo_produto");
    d.descricao = q.text("descricao");
    d.unidade = q.text("unidade");
    d.precoVenda = q.field("preco_venda").asFixed();
    d.quantidade = q.field("quantidade").asFixed();
    d.notas = trim(q.text("texto_servico"));
    const std::int64_t ncontrole = q.field("ncontrole").asInteger();
    for (const auto& f : naoImpressas)
        if (ncontrole != 0 && f.sequencia == linha.sequencia && f.ncontrole == ncontrole)
            d.naoImpresso = f.setor;
    d.estado =
        estadoDaLinha(ncontrole, q.text("imprimiuproducao"), q.text("produziu"), !d.naoImpresso.empty());
    // Asks only whether a ticket claimed the line, by leaving out the kitchen's mark and the print
    // queue's word. With ncontrole 812 and both imprimiuproducao and produziu at 'SIM', estado is
    // pronta while impressa is still true.
    d.impressa = estadoDaLinha(ncontrole, q.text("imprimiuproducao"), "", false) == EstadoLinha::impressa;
    return d;
}

// `codigo` is a grade.codigo when `variante` is set and a produtos.codigo otherwise; the same
// number can mean different products in the two cases.
std::optional<ProdutoDaLinha> produtoParaLinha(db::Connection& conn, std::int64_t codigo, bool variante) {
    db::Query q(conn, "sqlprodutos");
    if (variante)
        q.setSql(
            "select produtos.codigo,produtos.descricao,produtos.unidade,produtos.prvenda,"
            "coalesce(produtos.grupo,0) as grupo,coalesce(grade.codigo,'') as "
            "codigograde,coalesce(grade.codigoproduto,'') as codigoPgrade,"
            "coalesce(grade.tipo1,'') as tipo1,coalesce(grade.tipo2,'') as tipo2,produtos.controlemesas "
            "from produtos left join grade on grade.codigoproduto=produtos.codigo where grade.codigo=?");
    else
        q.setSql(
            "select "
            "produtos.codigo,produtos.descricao,produtos.unidade,produtos.prvenda,produtos.controlemesas,"
            "coalesce(produtos.grupo,0) as grupo from produtos where produtos.codigo=?");
    q.setParams({codigo});
    q.open();
    // A product whose controlemesas is not kSim gets the same answer as one that does not exist,
    // so the caller cannot tell the two apart.
    if (q.isEmpty() || q.text("controlemesas") != model::kSim) return std::nullopt;
    ProdutoDaLinha p;
    p.codigo = q.field("codigo").asInteger();
    p.descricao = q.text("descricao");
    p.unidade = q.text("unidade");
    p.preco = q.field("prvenda").asFixed();
    p.grupo = q.field("grupo").asInteger();
    // For a variant, codigo remains the main product's code and codigoGrade holds the variant's.
    // adicionaLinha needs both, as it writes them to different columns.
    if (variante) {
        p.codigoGrade = q.field("codigograde").asInteger();
        p.codigoTexto = q.text("codigograde");
        p.tipo1 = q.text("tipo1");
        p.tipo2 = q.text("tipo2");
    } else {
        p.codigoTexto = q.text("codigo");
    }
    return p;
}

// Writes one line and returns the number it got. The quantity and total are stored as given, so
// limits must have been checked before, as pedeLinha does. A header that no longer fits or a count
// too low surfaces as an exception, with no line left behind.
std::int64_t adicionaLinha(db::Connection& conn, const NovaLinha& l) {
    const ProdutoDaLinha& p = l.produto;
    // The stored text keeps both slashes even when a type is empty: "SUCO" with types "G" and ""
    // is written as "SUCO/G/". descricaoDaLinha builds a different form of the same name, so the
    // two are not interchangeable.
    const std::string descricao = l.variante ? p.descricao + "/" + p.tipo1 + "/" + p.tipo2 : p.descricao;
    std::int64_t sequencia = 0;
    // The values bind by position to the block's parameter list, so both must change together. The
    // variant's code goes to codigo_produto, but the last value, for codigoprincipal, is the main
    // product's code in both cases; the sold-out counts go by it, which makes all variants of a
    // product share one mark.
    const std::vector<db::Param> params{l.numero,
                                        std::int64_t{l.comanda ? 1 : 0},
                                        std::string(model::kSim),
                                        l.variante ? p.codigoGrade : p.codigo,
                                        descricao,
                                        p.unidade,
                                        p.preco,
                                        l.quantidade,
                                        l.total,
                                        dataSql(l.agora.date),
                                        timeText(l.agora.time),
                                        l.observacoes,
                                        l.vendedor,
                                        p.codigo};
    const auto julga = [&](const std::vector<db::Value>& r) {
        // The header is judged before the row count, because a header the block turned down also
        // leaves the count at 0. Checking the count first would report every such case as a
        // RowCountError and hide the real reason.
        confereCabecalho(r[0].isNull() ? std::nullopt : std::optional<Cabecalho>(cabecalhoLido(r, l.numero)),
                         l.comanda);
        const std::int64_t gravadas = r[5].asInteger();
        if (gravadas != 1) throw db::RowCountError(1, static_cast<std::uint64_t>(gravadas));
        // Taken only once the insert is known to have written its row; until then the block's
        // number may be the initial 0.
        sequencia = r[4].asInteger();
    };
    // Many waiters may be adding to one busy table: they take the header's lock in turn.
    const db::UnitOptions opcoes{.attempts = 20, .inTurn = {l.numero}};
    if (!l.esgotados && !l.tempo) {
        db::unitInOneStatement(conn, kAdicionaLinha, params, kRespostas, julga, opcoes);
        return sequencia;
    }
    // With Quorvel's own tables the count left and the line's course change in the line's unit:
    // after the header's lock, as a deletion gives back, so that two units never wait on each other.
    db::unitBeginningWithStatement(
        conn, kAdicionaLinha, params, kRespostas,
        [&](const std::vector<db::Value>& r, db::Transaction& t) {
            // The judgement must run first: it stops the unit when no line was written, and it
            // fills in `sequencia`, which gravaTempo needs as its key.
            julga(r);
            // Takes from the main product's mark. With 2 left, an order of 2 brings the count to
            // 0, and an order of 3 throws Esgotou(2), which undoes the line just inserted.
            if (l.esgotados) tiraDoQueResta(t, p.codigo, l.quantidade, l.agora.date);
            if (l.tempo) gravaTempo(t, l.numero, sequencia, *l.tempo);
        },
        opcoes);
    return sequencia;
}

// Gives nullopt for text that is not a number or lies outside plus or minus kMaxQuantidadeLinha;
// both limits themselves pass. Zero and negative values also pass here, since quantidadeAceita has
// the final say in pedeLinha.
std::optional<Fixed> leQuantidadeDigitada(const std::string& texto) {
    auto q = Fixed::parse(trim(textoQuantidade(texto)), ',');
    if (!q || *q > Fixed::fromInt(kMaxQuantidadeLinha) || *q < Fixed::fromInt(-kMaxQuantidadeLinha))
        return std::nullopt;
    return q;
}

// Steps the quantity and holds it between 1 and kMaxQuantidadeLinha. From 1.5 a step of -1 gives
// 0.5, which is raised to 1; at the maximum a step up changes nothing. This range is narrower than
// the typed one, which allows values below 1.
Fixed passoDoContador(Fixed atual, std::int64_t passo) {
    const Fixed q = atual + Fixed::fromInt(passo);
    return std::clamp(q, Fixed::fromInt(1), Fixed::fromInt(kMaxQuantidadeLinha));
}

// Joins the parts with spaces and skips blank types, so "SUCO" with types "G" and "" reads "SUCO
// G".
std::string descricaoDaLinha(const ProdutoDaLinha& p, bool variante) {
    std::string d = trim(p.descricao);
    if (variante)
        for (const std::string& t : {p.tipo1, p.tipo2})
            if (!trim(t).empty()) d += " " + trim(t);
    return d;
}

// Checks the order before touching the database. Bad input comes back as an Adicao value, while a
// changed table, a product sold out or a database failure leaves as an exception from
// adicionaLinha, so callers have to handle both.
Adicao pedeLinha(db::Connection& conn, const Mesa& mesa, const ProdutoDaLinha& produto, bool variante,
                 Fixed quantidade, const std::string& observacoes, std::int64_t vendedor, DateTime agora,
                 bool esgotados, std::optional<int> tempo) {
    // The total must fit the line's numeric column, like the quantity itself.
    const Int128 bruto = static_cast<Int128>(produto.preco.raw()) * quantidade.raw() / Fixed::kScale;
    // Each raw value carries the scale once, so their product carries it twice and one division by
    // kScale brings it back. If the scale were 100, a price of 12.50 (1250) times 2 (200) would
    // give 250000, then 2500, which is 25.00. The 128-bit product cannot overflow, and this test
    // must come before the Fixed multiplication below, whose result has to fit 64 bits.
    if (!quantidadeAceita(quantidade) || bruto > INT64_MAX || bruto < INT64_MIN)
        return Adicao::quantidadeInvalida;
    // Notes of exactly kMaxObservacoes are still accepted.
    if (charCount(observacoes) > static_cast<std::size_t>(kMaxObservacoes)) return Adicao::observacoesLongas;
    // mesa.comanda() is the kind of table as the caller last read it; the block compares it again
    // under the lock, so a number reopened as the other kind since then is not written to.
    adicionaLinha(conn, NovaLinha{.numero = mesa.numero,
                                  .comanda = mesa.comanda(),
                                  .produto = produto,
                                  .variante = variante,
                                  .quantidade = quantidade,
                                  .total = produto.preco * quantidade,
                                  .observacoes = observacoes,
                                  .vendedor = vendedor,
                                  .agora = agora,
                                  .esgotados = esgotados,
                                  .tempo = tempo});
    return Adicao::gravou;
}

// Moves a line to table `destino`, where it gets a new number. Trouble with the origin throws
// MesaMudou, since the caller's picture of that table is out of date; trouble with the
// destination, or a line no longer there, is returned in `como`. The origin may not be a tab, but
// the destination may.
ResultadoTransferencia moveLinha(db::Connection& conn, const LinhaDaMesa& linha, std::int64_t destino,
                                 DateTime agora, bool tempos) {
    ResultadoTransferencia r;
    const std::vector<db::Param> params{
        linha.numero, destino, linha.sequencia, linha.codigo, timeText(agora.time), std::string(model::kSim)};
    const auto julga = [&](const std::vector<db::Value>& achado) {
        // The unit may be attempted more than once, so each judgement starts from a fresh result
        // and nothing remains of an earlier attempt. No branch ever assigns movida: success relies
        // on it being the default value of `como`.
        r = ResultadoTransferencia{};
        // Reads the four header answers that start at index `de`; a null number means the block
        // found no such header.
        auto cabecalho = [&](std::size_t de, std::int64_t numero) -> std::optional<Cabecalho> {
            if (achado[de].isNull()) return std::nullopt;
            return cabecalhoLido({achado[de], achado[de + 1], achado[de + 2], achado[de + 3]}, numero);
        };
        const auto origem = cabecalho(0, linha.numero);
        const auto outra = cabecalho(4, destino);
        // The headers are judged before the match count, because the block does not look for the
        // line when a header fails its test and leaves that count at 0. In the other order, a
        // joined destination would be reported as a missing line.
        if (!origem || origem->comanda) throw MesaMudou();
        if (origem->juntaEm != 0) throw MesaMudou(origem->juntaEm);
        if (!outra) {
            r.como = Transferencia::naoAberta;
            return;
        }
        // Set before the remaining tests, so that a refusal for a joined table also names the
        // destination.
        r.mesadestino = std::to_string(outra->numero);
        // A joined table's lines live under the table it was joined into: a line moved under its
        // own number would be on no screen and no bill.
        if (outra->juntaEm != 0) {
            r.juntaEm = outra->juntaEm;
            r.como = Transferencia::juntada;
            return;
        }
        // Zero means the line was deleted, moved or replaced by another product since it was read.
        // With more than one match the block moves nothing either, as it updates only when the
        // count is exactly 1.
        const std::int64_t achadas = achado[9].asInteger();
        if (achadas == 0) {
            r.como = Transferencia::naoEncontrada;
            return;
        }
        if (achadas != 1) throw db::RowCountError(1, static_cast<std::uint64_t>(achadas));
        r.sequencia = achado[8].asInteger();
    };
    const db::UnitOptions opcoes{.attempts = 8, .inTurn = {linha.numero, destino}};
    // Without courses there is no second table to keep in step, and the block alone is the whole
    // unit.
    if (!tempos) {
        db::unitInOneStatement(conn, kMoveLinha, params, kRespostasMove, julga, opcoes);
        return r;
    }
    db::unitBeginningWithStatement(
        conn, kMoveLinha, params, kRespostasMove,
        [&](const std::vector<db::Value>& achado, db::Transaction& t) {
            julga(achado);
            // A refused move has written nothing and has no new line number, so the course rows
            // must not be touched.
            if (r.como != Transferencia::movida) return;
            // Its course goes with it; whatever an older line left at the new place goes first.
            t.execute("delete from QV_TEMPO where NUMERO=? and SEQUENCIA=?", {destino, r.sequencia});
            // A line without a course matches no row here, which is not an error. The delete
            // before it cannot remove this line's own course, even within one table, because the
            // new number is higher than any number in use there, the old one included.
            t.execute("update QV_TEMPO set NUMERO=?, SEQUENCIA=? where NUMERO=? and SEQUENCIA=?",
                      {destino, r.sequencia, linha.numero, linha.sequencia});
        },
        opcoes);
    return r;
}

}  // namespace quorvel::orders
