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

// Recomputes the subtotal of header `numero` from its lines; the header must be there.
void recalculaSubtotal(db::Transaction& t, std::int64_t numero) {
    t.executeExactly(1,
                     "update fecorca set fecorca.subtotal=(select coalesce(sum(orcamento.totalitem),0) "
                     "from orcamento where orcamento.numero=?) where fecorca.numero=?",
                     {numero, numero});
}

// Adding a line in one statement, so that a busy table's header stays locked for one round trip
// to the database and the commit: lock and read the header, and only when it is still the
// number asked, of the kind asked and not joined, write the line under the next line number.
// The header comes back as read (no row: there is none) for the same judgement as every other
// unit of work; `gravadas` is the insert's row count, 0 when nothing was written.
const char* const kAdicionaLinha =
    "execute block (mesa type of column fecorca.numero = ?, comanda smallint = ?, "
    "sim type of column fecorca.comanda = ?, "
    "codigo type of column orcamento.codigo_produto = ?, descricao type of column orcamento.descricao = ?, "
    "unidade type of column orcamento.unidade = ?, preco type of column orcamento.preco_venda = ?, "
    "quantidade type of column orcamento.quantidade = ?, total type of column orcamento.totalitem = ?, "
    "data type of column orcamento.data = ?, hora type of column orcamento.hora = ?, "
    "texto type of column orcamento.texto_servico = ?, vendedor type of column orcamento.vendedor = ?, "
    "principal type of column orcamento.codigoprincipal = ?) "
    "returns (numero type of column fecorca.numero, comanda_lida type of column fecorca.comanda, "
    "mesafecha type of column fecorca.mesafecha, juntaem type of column fecorca.numeromesajunta, "
    "sequencia type of column orcamento.sequencia, gravadas integer) "
    "as begin "
    "  sequencia = 0; gravadas = 0; "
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
    "    suspend; "
    "  end "
    "end";

}  // namespace

std::vector<ItemDaMesa> itensDaMesa(db::Connection& conn, std::int64_t numero,
                                    const std::vector<printing::LinhaNaoImpressa>& naoImpressas,
                                    const Tempos* tempos) {
    db::Query q(conn, "sqlorcamento");
    q.setSql(std::string("select orcamento.sequencia, orcamento.codigo_produto, orcamento.descricao, "
                         "orcamento.quantidade, "
                         "orcamento.unidade, orcamento.preco_venda, orcamento.totalitem, orcamento.data, "
                         "orcamento.hora, "
                         "coalesce(orcamento.vendedor,0) as codvendedor, coalesce(vendedor.nome,'') as "
                         "nomevendedor, "
                         "coalesce(orcamento.ncontrole,0) as ncontrole, orcamento.imprimiuproducao, "
                         "orcamento.produziu") +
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
        i.precoVenda = q.field("preco_venda").asFixed();
        i.totalItem = q.field("totalitem").asFixed();
        const std::int64_t ncontrole = q.field("ncontrole").asInteger();
        // The same line of the same send: a line numbered like one whose ticket failed, but sent
        // again or added later, is not it.
        for (const auto& f : naoImpressas)
            if (ncontrole != 0 && f.sequencia == i.chave.sequencia && f.ncontrole == ncontrole)
                i.naoImpresso = f.setor;
        const bool retida = tempos && q.field("retida").asInteger() != 0;
        i.estado = estadoDaLinha(ncontrole, q.text("imprimiuproducao"), q.text("produziu"),
                                 !i.naoImpresso.empty(), retida);
        if (tempos) i.tempo = tempos->nome(static_cast<int>(q.field("tempo").asInteger()));
        itens.push_back(std::move(i));
    }
    return itens;
}

std::optional<DetalheDaLinha> leLinha(db::Connection& conn, const LinhaDaMesa& linha) {
    db::Query q(conn, "sqldiversos");
    q.setSql(
        "select numero,sequencia,codigo_produto,descricao,marca,unidade,preco_venda from orcamento where "
        "codigo_produto=? and numero=? and sequencia=?");
    q.setParams({linha.codigo, linha.numero, linha.sequencia});
    q.open();
    if (q.isEmpty()) return std::nullopt;
    return DetalheDaLinha{q.text("sequencia"), q.text("codigo_produto"), q.text("descricao"),
                          q.text("unidade"), q.field("preco_venda").asFixed()};
}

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
    if (q.isEmpty() || q.text("controlemesas") != model::kSim) return std::nullopt;
    ProdutoDaLinha p;
    p.codigo = q.field("codigo").asInteger();
    p.descricao = q.text("descricao");
    p.unidade = q.text("unidade");
    p.preco = q.field("prvenda").asFixed();
    p.grupo = q.field("grupo").asInteger();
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

std::int64_t adicionaLinha(db::Connection& conn, const NovaLinha& l) {
    const ProdutoDaLinha& p = l.produto;
    const std::string descricao = l.variante ? p.descricao + "/" + p.tipo1 + "/" + p.tipo2 : p.descricao;
    std::int64_t sequencia = 0;
    db::unitOfWork(
        conn,
        [&](db::Transaction& t) {
            const db::ResultSet r =
                t.select(kAdicionaLinha, {l.numero, std::int64_t{l.comanda ? 1 : 0}, std::string(model::kSim),
                                          l.variante ? p.codigoGrade : p.codigo, descricao, p.unidade,
                                          p.preco, l.quantidade, l.total, dataSql(l.agora.date),
                                          timeText(l.agora.time), l.observacoes, l.vendedor, p.codigo});
            confereCabecalho(
                r.rows.empty() ? std::nullopt : std::optional<Cabecalho>(cabecalhoLido(r.rows[0], l.numero)),
                l.comanda);
            const std::int64_t gravadas = r.rows[0][5].asInteger();
            if (gravadas != 1) throw db::RowCountError(1, static_cast<std::uint64_t>(gravadas));
            sequencia = r.rows[0][4].asInteger();
            // After the header's lock, as a deletion gives back: two units never wait on each other.
            if (l.esgotados) tiraDoQueResta(t, p.codigo, l.quantidade, l.agora.date);
            if (l.tempo) gravaTempo(t, l.numero, sequencia, *l.tempo);
        },
        // Many waiters may be adding to one busy table: they take the header's lock in turn.
        {.attempts = 20, .inTurn = {l.numero}});
    return sequencia;
}

std::optional<Fixed> leQuantidadeDigitada(const std::string& texto) {
    auto q = Fixed::parse(trim(textoQuantidade(texto)), ',');
    if (!q || *q > Fixed::fromInt(kMaxQuantidadeLinha) || *q < Fixed::fromInt(-kMaxQuantidadeLinha))
        return std::nullopt;
    return q;
}

Fixed passoDoContador(Fixed atual, std::int64_t passo) {
    const Fixed q = atual + Fixed::fromInt(passo);
    return std::clamp(q, Fixed::fromInt(1), Fixed::fromInt(kMaxQuantidadeLinha));
}

std::string descricaoDaLinha(const ProdutoDaLinha& p, bool variante) {
    std::string d = trim(p.descricao);
    if (variante)
        for (const std::string& t : {p.tipo1, p.tipo2})
            if (!trim(t).empty()) d += " " + trim(t);
    return d;
}

Adicao pedeLinha(db::Connection& conn, const Mesa& mesa, const ProdutoDaLinha& produto, bool variante,
                 Fixed quantidade, const std::string& observacoes, std::int64_t vendedor, DateTime agora,
                 bool esgotados, std::optional<int> tempo) {
    // The total must fit the line's numeric column, like the quantity itself.
    const Int128 bruto = static_cast<Int128>(produto.preco.raw()) * quantidade.raw() / Fixed::kScale;
    if (!quantidadeAceita(quantidade) || bruto > INT64_MAX || bruto < INT64_MIN)
        return Adicao::quantidadeInvalida;
    if (charCount(observacoes) > static_cast<std::size_t>(kMaxObservacoes)) return Adicao::observacoesLongas;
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

ResultadoTransferencia moveLinha(db::Connection& conn, const LinhaDaMesa& linha, std::int64_t destino,
                                 DateTime agora, bool tempos) {
    ResultadoTransferencia r;
    db::unitOfWork(
        conn,
        [&](db::Transaction& t) {
            r = ResultadoTransferencia{};
            auto cabs = travaCabecalhos(t, {linha.numero, destino});
            t.headersLocked();
            if (!cabs[0] || cabs[0]->comanda) throw MesaMudou();
            if (cabs[0]->juntaEm != 0) throw MesaMudou(cabs[0]->juntaEm);
            if (!cabs[1]) {
                r.como = Transferencia::naoAberta;
                return;
            }
            r.mesadestino = std::to_string(cabs[1]->numero);
            // A joined table's lines live under the table it was joined into: a line moved under its
            // own number would be on no screen and no bill.
            if (cabs[1]->juntaEm != 0) {
                r.juntaEm = cabs[1]->juntaEm;
                r.como = Transferencia::juntada;
                return;
            }
            r.sequencia = proximaSequencia(t, destino);
            const auto n = t.execute(
                "update orcamento set numero=?, sequencia=?, hora=? where numero=? and sequencia=? and "
                "codigo_produto=?",
                {destino, r.sequencia, timeText(agora.time), linha.numero, linha.sequencia, linha.codigo});
            if (n == 0) {
                r.como = Transferencia::naoEncontrada;
                return;
            }
            if (n != 1) throw db::RowCountError(1, n);
            // Its course goes with it; whatever an older line left at the new place goes first.
            if (tempos) {
                t.execute("delete from QV_TEMPO where NUMERO=? and SEQUENCIA=?", {destino, r.sequencia});
                t.execute("update QV_TEMPO set NUMERO=?, SEQUENCIA=? where NUMERO=? and SEQUENCIA=?",
                          {destino, r.sequencia, linha.numero, linha.sequencia});
            }
            recalculaSubtotal(t, linha.numero);
            if (destino != linha.numero) recalculaSubtotal(t, destino);
        },
        {.inTurn = {linha.numero, destino}});
    return r;
}

}  // namespace quorvel::orders
