/*
 * Decides which order lines a kitchen display shows, groups them into cards and writes or takes
 * back their ready mark. Routing rests on caminhoDaLinha, whose result is compared with station
 * paths in the form chaveDoCaminho gives; daEstacao and soNaTela share it, and montaQuadro filters
 * through daEstacao. montaQuadro works on data already read and changes nothing in the database.
 * marcaPronto and desfazPronto lock the headers first, then look each line up again by the keys
 * the display had, because the table may have changed since. What marcaPronto returns in
 * `marcadas` is the input desfazPronto needs to restore the earlier marks.
 */
#include "orders/cozinha.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "orders/cabecalho_travado.h"
#include "orders/estado_linha.h"
#include "orders/model.h"
#include "platform/datetime.h"
#include "platform/db/transaction.h"
#include "platform/format.h"
#include "platform/search_fold.h"
#include "printing/production_ticket.h"

namespace quorvel::orders {
namespace {

// A line by its keys as a display showed it: its table, number, product and send.
const std::string kChaveDaLinha =
    " where numero=? and sequencia=? and codigo_produto=? and " + linha_sql::doEnvio();

// Keeps one number per line, in the same order and with repeats, because the callers match the
// result of travaCabecalhos to their lines by index.
std::vector<std::int64_t> numerosDe(const std::vector<LinhaCozinha>& linhas) {
    std::vector<std::int64_t> out;
    for (const auto& l : linhas) out.push_back(l.numero);
    return out;
}

// The line at its keys as a display showed it, read under its header's lock: its mark, or none
// when it is no longer that line (deleted, moved, another line in its place).
std::optional<db::Value> marcaDaLinha(db::Transaction& t, const LinhaCozinha& l) {
    // The values follow the markers of kChaveDaLinha: table, line, product, control number.
    const auto r = t.select(std::string("select produziu from orcamento") + kChaveDaLinha,
                            {l.numero, l.sequencia, l.codigo, l.ncontrole});
    // Two levels of absence: no optional means the line is gone, while a null Value inside it
    // means the line is there without a mark.
    if (r.rows.size() != 1) return std::nullopt;
    return r.rows[0][0];
}

bool eSim(const db::Value& v) {
    return marcaDePronta(v.asString());
}

// A text as alerts compare it: folded, its words one blank apart.
std::string frase(std::string_view texto) {
    std::string out;
    for (const std::string& w : foldedWords(texto)) out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

std::string chaveDoCaminho(std::string_view caminho) {
    return upper(trim(caminho));
}

std::string caminhoDaLinha(const LinhaCozinha& l, const RotaProducao& rota) {
    // As the ticket run routes it: one ticket for all on the production printer; else the group's
    // printer when its row has one and its code has a slot, the production printer otherwise.
    const bool comSlot = l.grupo >= printing::kPrimeiroSlot && l.grupo <= printing::kUltimoSlot;
    if (!rota.ticketUnico && l.temGrupo && comSlot && !l.caminhoGrupo.empty())
        return chaveDoCaminho(l.caminhoGrupo);
    return chaveDoCaminho(rota.caminhoProducao);
}

bool daEstacao(const LinhaCozinha& l, const std::vector<EstacaoCozinha>& estacoes, const RotaProducao& rota) {
    const std::string caminho = caminhoDaLinha(l, rota);
    // A line without a route belongs to no display; without this test it would match a station
    // whose own path is blank.
    if (caminho.empty()) return false;
    return std::any_of(estacoes.begin(), estacoes.end(),
                       [&](const EstacaoCozinha& e) { return chaveDoCaminho(e.caminho) == caminho; });
}

bool soNaTela(const LinhaCozinha& l, const std::vector<EstacaoCozinha>& estacoes, const RotaProducao& rota) {
    const std::string caminho = caminhoDaLinha(l, rota);
    // When several stations share the path, one of them with soTela is enough.
    return !caminho.empty() && std::any_of(estacoes.begin(), estacoes.end(), [&](const EstacaoCozinha& e) {
        return e.soTela && chaveDoCaminho(e.caminho) == caminho;
    });
}

std::vector<std::string> caminhosConhecidos(db::Connection& conexao, const RotaProducao& rota) {
    std::vector<std::string> out;
    std::set<std::string> vistos;
    auto junta = [&](const std::string& caminho) {
        const std::string c = trim(caminho);
        // Paths that differ only in case or outer blanks count as one, and the first spelling met
        // is kept. Groups are added before the operator's printer, so a group's spelling wins.
        if (!c.empty() && vistos.insert(chaveDoCaminho(c)).second) out.push_back(c);
    };
    for (const auto& row :
         conexao
             .select(
                 "select distinct caminhoimpressaomesa from grupos where caminhoimpressaomesa is not null")
             .rows)
        junta(row[0].asString());
    junta(rota.caminhoProducao);
    std::sort(out.begin(), out.end());
    return out;
}

// Both sides are compared as chaveDoCaminho gives them, so case and outer blanks do not refuse a
// station; the message shows the paths as they were written.
std::optional<std::string> estacoesRecusadas(const std::vector<EstacaoCozinha>& estacoes,
                                             const std::vector<std::string>& conhecidos) {
    std::set<std::string> chaves;
    for (const auto& c : conhecidos) chaves.insert(chaveDoCaminho(c));
    std::string recusadas;
    for (const auto& e : estacoes)
        if (!chaves.contains(chaveDoCaminho(e.caminho)))
            recusadas += (recusadas.empty() ? "" : ", ") + e.nome + " (" + e.caminho + ")";
    if (recusadas.empty()) return std::nullopt;
    std::string lista;
    for (const auto& c : conhecidos) lista += (lista.empty() ? "" : ", ") + c;
    return "Nenhum pedido é impresso no caminho da estação " + recusadas +
           ". Caminhos conhecidos: " + (lista.empty() ? "nenhum" : lista) + ".";
}

bool notaDeAlerta(std::string_view nota, const std::vector<std::string>& palavras) {
    const std::string n = frase(nota);
    if (n.empty()) return false;
    // Inside a word too: "ALERGIA" finds "ALERGIAS".
    return std::any_of(palavras.begin(), palavras.end(), [&](const std::string& p) {
        const std::string f = frase(p);
        // An empty phrase must be skipped: find reports an empty text as present in any note, so
        // one blank entry in the settings would flag them all.
        return !f.empty() && n.find(f) != std::string::npos;
    });
}

std::vector<LinhaCozinha> Cartao::aFazer() const {
    std::vector<LinhaCozinha> out;
    for (const auto& i : itens)
        if (!i.cancelamento) out.push_back(i.linha);
    return out;
}

QuadroDaEstacao montaQuadro(const EstadoCozinha& estado, const std::vector<Cancelamento>& cancelamentos,
                            const std::vector<EstacaoCozinha>& estacoes, const RotaProducao& rota,
                            const ConfiguracaoCozinha& config, DateTime agora) {
    QuadroDaEstacao q;
    // Holds positions and not pointers, since adding a card may move the vector's elements. For
    // the same reason a reference returned by `cartao` is good only until the next call that adds
    // a card.
    std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> porPedido;  // (numero, ncontrole) -> card
    auto cartao = [&](const LinhaCozinha& l) -> Cartao& {
        // The size before insertion is the position the new card will take; when the order already
        // has a card, emplace changes nothing and gives the existing position.
        auto [it, novo] = porPedido.emplace(std::make_pair(l.numero, l.ncontrole), q.cartoes.size());
        if (novo) {
            Cartao c;
            c.numero = l.numero;
            c.ncontrole = l.ncontrole;
            c.comanda = l.comanda;
            c.nomeVendedor = l.nomeVendedor;
            // Waiter and sending time come from the first line met for the order; later lines do
            // not change them.
            c.enviado = l.enviado;
            q.cartoes.push_back(std::move(c));
        }
        return q.cartoes[it->second];
    };
    std::map<std::string, std::pair<Fixed, std::int64_t>> totais;
    for (const LinhaCozinha& l : estado.linhas) {
        if (!daEstacao(l, estacoes, rota)) continue;
        Cartao& c = cartao(l);
        const bool alerta = notaDeAlerta(l.notas, config.palavrasAlerta);
        c.itens.push_back(ItemCartao{l, 0, alerta});
        c.alerta = c.alerta || alerta;
        // Dishes are added up by description. The first line creates the entry with its product
        // and later ones only add quantity: lines of 2 and 1 with the same description give 3
        // under the first line's product.
        totais.try_emplace(l.descricao, Fixed{}, l.produto).first->second.first += l.quantidade;
    }
    // Cancelled lines add nothing to the totals and raise no alert. They may create a card by
    // themselves when no waiting line of that order is left.
    for (const Cancelamento& c : cancelamentos)
        if (daEstacao(c.linha, estacoes, rota)) cartao(c.linha).itens.push_back(ItemCartao{c.linha, c.id});

    const std::int64_t minutos = minutosLocais(agora);
    for (Cartao& c : q.cartoes) {
        // The cancelled lines were appended after the waiting ones, so this puts them back in
        // their place; with equal numbers the waiting line stays first.
        std::stable_sort(c.itens.begin(), c.itens.end(), [](const ItemCartao& a, const ItemCartao& b) {
            return a.linha.sequencia < b.linha.sequencia;
        });
        // A sending time later than `agora` counts as no wait, not as a negative one.
        c.minutos = std::max<std::int64_t>(0, minutos - minutosLocais(c.enviado));
        // The longer limit must be tested first, or late cards would stop at the attention level.
        // With limits of 10 and 20, 9 minutes is nova, 10 is atencao and 20 is atrasada.
        c.espera = c.minutos >= config.minutosAtraso    ? Espera::atrasada
                   : c.minutos >= config.minutosAtencao ? Espera::atencao
                                                        : Espera::nova;
    }
    // The seconds order cards sent within the same minute, and control number and table settle
    // what is still equal, so the order does not depend on how the rows arrived. Sorting makes the
    // positions in `porPedido` stale: `cartao` must not be called from here on.
    std::stable_sort(q.cartoes.begin(), q.cartoes.end(), [](const Cartao& a, const Cartao& b) {
        return std::make_tuple(minutosLocais(a.enviado), a.enviado.time.second, a.ncontrole, a.numero) <
               std::make_tuple(minutosLocais(b.enviado), b.enviado.time.second, b.ncontrole, b.numero);
    });
    // Held lines are only listed; they make no card and do not count in the totals.
    for (const LinhaCozinha& l : estado.retidas)
        if (daEstacao(l, estacoes, rota)) q.aguardando.push_back(l);
    for (const auto& [descricao, total] : totais)
        q.totais.push_back(TotalDoPrato{descricao, total.first, total.second});
    // The map delivered the dishes by description, and the stable sort keeps that order among
    // equal quantities.
    std::stable_sort(q.totais.begin(), q.totais.end(), [](const TotalDoPrato& a, const TotalDoPrato& b) {
        return a.quantidade > b.quantidade;
    });
    return q;
}

Marcacao marcaPronto(db::Connection& conexao, const std::vector<LinhaCozinha>& linhas) {
    Marcacao m;
    db::unitOfWork(conexao, [&](db::Transaction& t) {
        // Starts empty inside the block, so if the block is run again the lines of the earlier run
        // are not reported twice.
        m = Marcacao{};
        const auto cabecalhos = travaCabecalhos(t, numerosDe(linhas));
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            const LinhaCozinha& l = linhas[i];
            // A line whose header was not found is not looked up and is reported as gone.
            const auto marca = cabecalhos[i] ? marcaDaLinha(t, l) : std::nullopt;
            if (!marca) {
                m.sumiram.push_back(l);
                continue;
            }
            // A line already ready is not written again and stays out of `marcadas`, so undoing
            // this call leaves a colleague's mark alone. A line passed twice ends up here the
            // second time.
            if (eSim(*marca)) {
                m.jaProntas.push_back(l);
                continue;
            }
            // The update repeats the keys and the not-ready condition, and expects to change
            // exactly one row.
            t.executeExactly(1,
                             "update orcamento set " + linha_sql::marcaPronta() + kChaveDaLinha + " and " +
                                 linha_sql::naoPronta(),
                             {l.numero, l.sequencia, l.codigo, l.ncontrole});
            // A null mark is kept apart from a text, even an empty one, so that desfazPronto can
            // put back just what was there.
            m.marcadas.push_back(LinhaPronta{
                l, marca->isNull() ? std::nullopt : std::optional<std::string>(marca->asString())});
        }
    });
    return m;
}

Desfeito desfazPronto(db::Connection& conexao, const std::vector<LinhaPronta>& linhas) {
    Desfeito d;
    std::vector<LinhaCozinha> so;
    for (const auto& l : linhas) so.push_back(l.linha);
    db::unitOfWork(conexao, [&](db::Transaction& t) {
        d = Desfeito{};
        const auto cabecalhos = travaCabecalhos(t, numerosDe(so));
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            const LinhaPronta& l = linhas[i];
            const auto marca = cabecalhos[i] ? marcaDaLinha(t, l.linha) : std::nullopt;
            // A line whose mark is no longer a ready one is left as it is, so a change made since
            // the marking is not overwritten.
            if (!marca || !eSim(*marca)) {
                d.sumiram.push_back(l.linha);
                continue;
            }
            const db::Param antes =
                l.produziuAntes ? db::Param(*l.produziuAntes) : db::Param(std::monostate{});
            // The earlier mark comes first among the values because its marker stands in the set
            // clause, ahead of those of the keys.
            t.executeExactly(1,
                             "update orcamento set " + linha_sql::voltaMarca() + kChaveDaLinha + " and " +
                                 linha_sql::pronta(),
                             {antes, l.linha.numero, l.linha.sequencia, l.linha.codigo, l.linha.ncontrole});
            d.voltaram.push_back(l.linha);
        }
    });
    return d;
}

// Must run before the lines are deleted, in the same transaction, as it reads them from the table.
std::vector<LinhaCozinha> linhasACancelar(db::Transaction& t, std::int64_t mesa, std::int64_t sequencia) {
    std::vector<db::Param> params{mesa};
    std::string onde = "and orcamento.numero=?";
    // Condition and value are added together, keeping the values in the order of the markers; with
    // 0 or less the whole table is read.
    if (sequencia > 0) {
        onde += " and orcamento.sequencia=?";
        params.emplace_back(sequencia);
    }
    const auto r = t.select(VistaCozinha::sql(onde), params);
    std::vector<LinhaCozinha> out;
    for (const auto& row : r.rows) out.push_back(VistaCozinha::linhaDaLinha(r, row));
    return out;
}

}  // namespace quorvel::orders
