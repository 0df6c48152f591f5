#include "orders/producao.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "orders/cabecalho_travado.h"
#include "orders/esgotados.h"
#include "orders/estado_linha.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "platform/log.h"

namespace quorvel::orders {
namespace {
using printing::Decisao;
using printing::Testemunha;

// The line as a deletion reads it, by its three keys.
const char* const kLeLinha =
    "select orcamento.codigo_produto,orcamento.descricao,coalesce(orcamento.quantidade,0) as "
    "quantidade,coalesce(orcamento.totalitem,0) as totalitem,coalesce(orcamento.vendedor,0) as "
    "vendedor,vendedor.nome as nomevendedor from orcamento left join vendedor on "
    "vendedor.codigo=orcamento.vendedor where orcamento.numero=? and orcamento.sequencia=? and "
    "orcamento.codigo_produto=?";

void escreve(const ContextoProducao& c, const std::string& linha) {
    if (c.console) c.console(linha);
}

// The table as the outbox names it: its database and number.
std::string chaveDaMesa(const ContextoProducao& c, std::int64_t mesa) {
    return c.host + ":" + c.path + "|" + std::to_string(mesa);
}

using Consulta = std::function<db::ResultSet(const std::string&, const std::vector<db::Param>&)>;

// Whether the unit of work a witness speaks for committed, by the rows it names.
Decisao decidePelasLinhas(const Testemunha& w, const Consulta& select) {
    if (w.tipo == Testemunha::Tipo::nenhuma || w.linhas.empty()) return Decisao::imprime;
    const bool producao = w.tipo == Testemunha::Tipo::producao;
    for (const auto& [sequencia, outro] : w.linhas) {
        // Production: the claim committed when the line carries the control number and the mark.
        // Cancellation: the deletion committed when the line is gone.
        const auto r = producao
                           ? select("select count(*) from orcamento where numero=? and sequencia=? and " +
                                        linha_sql::doEnvio() + " and " + linha_sql::comTicket(),
                                    {w.mesa, sequencia, outro})
                           : select(
                                 "select count(*) from orcamento where numero=? and sequencia=? and "
                                 "codigo_produto=?",
                                 {w.mesa, sequencia, outro});
        if (!r.rows.empty() && r.rows[0][0].asInteger() > 0)
            return producao ? Decisao::imprime : Decisao::descarta;
    }
    return producao ? Decisao::descarta : Decisao::imprime;
}

// Under the lock of table `mesa`'s header, before anything else of the unit: its tickets whose
// commit gave no clear answer are decided by what the database holds now. That unit of work held
// the same lock, so it has ended, and nothing changed the rows since; later (as the outbox would
// ask) a deletion repeated by the waiter would make the first one look committed, and print twice.
void decideOsIndecisos(db::Transaction& t, ContextoProducao& c, std::int64_t mesa) {
    for (const auto& [id, testemunha] : c.fila.indecisos(chaveDaMesa(c, mesa)))
        c.fila.decide(id, decidePelasLinhas(
                              testemunha, [&t](const std::string& sql, const std::vector<db::Param>& params) {
                                  return t.select(sql, params);
                              }));
}

// The tickets of one operation on their way through the outbox: prepared inside the unit of work,
// confirmed and tried after its commit, dropped when it rolls back.
class Saida {
  public:
    explicit Saida(ContextoProducao& c) : c_(c) {}
    // An operation that leaves by an exception takes its prepared tickets out of the outbox here.
    // Once entrega or duvida has run to its end the list is empty and nothing is dropped.
    ~Saida() { recomeca(); }
    Saida(const Saida&) = delete;
    Saida& operator=(const Saida&) = delete;

    // Drops what an earlier attempt of the unit prepared: that attempt rolled back.
    void recomeca() {
        for (const Item& i : itens_)
            if (i.id) c_.fila.descarta(*i.id);
        itens_.clear();
    }

    void prepara(TicketProducao ticket, Testemunha testemunha, std::int64_t mesa) {
        Item i;
        i.setor = ticket.setor;
        i.soTela = ticket.soTela;
        i.linhas = static_cast<int>(ticket.sequencias.size());
        i.erro = ticket.erro;
        testemunha.host = c_.host;
        testemunha.path = c_.path;
        i.mesa = chaveDaMesa(c_, mesa);
        if (ticket.job) {
            ticket.job->testemunha = testemunha;
            ticket.job->mesa = i.mesa;
            i.id = c_.fila.prepara(std::move(*ticket.job));
        } else {
            i.testemunha = std::move(testemunha);
        }
        itens_.push_back(std::move(i));
    }

    // The commit's answer was lost: the outbox finds out from the database.
    void duvida() {
        // Neither confirmed nor dropped, since either could be wrong: the first might print an
        // order that was rolled back, the second might lose one that was committed.
        for (const Item& i : itens_)
            if (i.id) c_.fila.duvida(*i.id);
        log::warn(c_.sessao,
                  "the commit of a unit of work with tickets gave no clear answer: its tickets wait "
                  "until the database tells whether it committed");
        // Left in the list, the tickets would be dropped by the destructor.
        itens_.clear();
    }

    // After the commit: every ticket confirmed first, so that none is lost if the process stops
    // while an earlier one prints, then each tried.
    ResultadoProducao entrega() {
        ResultadoProducao r;
        r.construiu = !itens_.empty();
        for (const Item& i : itens_)
            if (i.id) c_.fila.confirma(*i.id);
        for (const Item& i : itens_) {
            if (!i.soTela.empty()) {
                r.naTela.emplace_back(i.setor, i.linhas, i.soTela);
                continue;
            }
            if (!i.id && i.erro.empty()) {
                c_.fila.avisaUmaVez("production ticket of " + i.setor +
                                    " left out: neither the group nor the operator has a printer path");
                // A cancellation without a printer was never to print (the waiter was asked
                // knowing it); an order that no kitchen hears of must be told, and its lines say so.
                if (i.testemunha.tipo != Testemunha::Tipo::producao) continue;
                log::warn(c_.sessao, "production ticket not printed (" + i.setor + "): no printer path");
                c_.fila.naoEnfileirado(i.mesa, i.setor, i.testemunha);
                FalhaProducao f;
                f.setor = i.setor;
                f.semImpressora = true;
                r.falhas.push_back(std::move(f));
                continue;
            }
            if (!i.id) {
                escreve(c_, " Erro ao imprimir ítem: " + i.erro);
                log::warn(c_.sessao, "production ticket not printed (" + i.setor + "): " + i.erro);
                // Its lines say so on the table's screen.
                c_.fila.naoEnfileirado(i.mesa, i.setor, i.testemunha);
                r.falhas.push_back({i.setor, i.erro, false, false, false});
                continue;
            }
            const printing::Tentativa t = c_.fila.tentaAgora(*i.id);
            if (t.impresso) {
                escreve(c_, " Imprimiu");
                r.setores.emplace_back(i.setor, i.linhas);
            } else {
                escreve(c_, " Erro ao imprimir ítem: " + t.erro);
                r.falhas.push_back(
                    {i.setor, t.erro, true, t.podeTerSaido, t.naoConfirmado, t.status, t.filaSemGravar});
            }
        }
        itens_.clear();
        return r;
    }

  private:
    struct Item {
        std::optional<std::size_t> id;
        std::string setor;
        int linhas = 0;
        std::string erro;
        std::string soTela;               // the display-only station that shows it: nothing to print
        std::string mesa;                 // as the outbox names the table
        printing::Testemunha testemunha;  // of a ticket that could not be queued
    };
    ContextoProducao& c_;
    std::vector<Item> itens_;
};

// Runs `work` as one unit of work on table `mesa` whose tickets go through `saida`.
void executa(ContextoProducao& c, Saida& saida, std::int64_t mesa,
             const std::function<void(db::Transaction&)>& work) {
    bool terminou = false;
    try {
        db::unitOfWork(c.conexao,
                       [&](db::Transaction& t) {
                           saida.recomeca();
                           terminou = false;
                           work(t);
                           terminou = true;
                       },
                       {.inTurn = {mesa}});
    } catch (const db::DbError& e) {
        // The work was done and the commit failed: refused, it rolled back; lost on the way (the
        // link failed under it), the database may have committed it.
        if (terminou && e.isLinkLost())
            saida.duvida();
        else
            saida.recomeca();
        throw;
    } catch (...) {
        saida.recomeca();
        throw;
    }
}

// The service number for a ticket; a refusal of the database costs the number, never the ticket.
// A conflict, or a link that failed under it, ends the unit of work like any other step's.
int senhaDoTicket(db::Transaction& t, ContextoProducao& c, std::int64_t mesa, Date hoje) {
    try {
        return senhaDaMesa(t, mesa, 0, c.senha, hoje, c.sorteio);
    } catch (const db::DbError& e) {
        if (e.isConflict() || e.isLinkLost()) throw;
        escreve(c, std::string(" Erro ao gerar senha de atendimento: ") + e.what());
        log::warn(c.sessao, "service number of table " + std::to_string(mesa) + " not issued: " + e.what());
        return 0;
    }
}

// The send's control number; a refusal of the database is told as the generator's own failure.
std::int64_t numeroDeControle(db::Transaction& t) {
    try {
        return novoNumeroDeControle(t);
    } catch (const db::DbError& e) {
        if (e.isConflict() || e.isLinkLost()) throw;
        throw SemNumeroDeControle(e);
    }
}

// Marks the lines of a production ticket printed: the claim that makes them this send's. Under
// the header's lock nobody else claims them, so each must change.
void reivindica(db::Transaction& t, std::int64_t mesa, std::int64_t ncontrole,
                const std::vector<std::int64_t>& sequencias) {
    if (sequencias.empty()) return;
    std::string sql = "update orcamento set " + linha_sql::reivindica() + " where numero=? and " +
                      linha_sql::doEnvio() + " and " + linha_sql::semTicket() + " and sequencia in (";
    std::vector<db::Param> params{mesa, ncontrole};
    for (std::size_t i = 0; i < sequencias.size(); ++i) {
        sql += i == 0 ? "?" : ",?";
        params.emplace_back(sequencias[i]);
    }
    t.executeExactly(sequencias.size(), sql + ")", params);
}

Testemunha testemunha(Testemunha::Tipo tipo, std::int64_t mesa) {
    Testemunha w;
    w.tipo = tipo;
    w.mesa = mesa;
    return w;
}

// Needs at least one row in `linha`, because it reads the front one; apagaLinha calls it only
// after the select gave exactly one.
std::string historicoDaExclusao(const db::ResultSet& linha, const LinhaDaMesa& chave) {
    const auto& r = linha.rows.front();
    auto col = [&](const char* nome) -> const db::Value& {
        return r[static_cast<std::size_t>(linha.columnIndex(nome))];
    };
    return "Apagou item Nº: " + std::to_string(chave.sequencia) +
           " codigo: " + col("codigo_produto").asString() + " - " + col("descricao").asString() + " " +
           "quant: " + formatBr(col("quantidade").asFixed(), 3) +
           " valor: " + formatBr(col("totalitem").asFixed(), 2) + "  " +
           "operador: " + std::to_string(col("vendedor").asInteger()) + "-" +
           leftChars(col("nomevendedor").asString(), 20) + " " +
           "nº comanda: " + std::to_string(chave.numero) + " (Quorvelmobile)";
}

// The tickets cancelling the lines of `pedido` that are not produced; none when all are.
std::vector<TicketProducao> ticketsDeCancelamento(db::Transaction& t, ContextoProducao& c,
                                                  const printing::PedidoProducao& pedido, std::int64_t nitem,
                                                  DateTime agora) {
    MontaProducao monta(t, c.portas, c.parametros, c.sessao);
    return monta.monta(pedido, nitem, 0, agora, [&] { return senhaDoTicket(t, c, pedido.mesa, agora.date); });
}
// The tickets of every control number of the table no ticket took yet; that of `novo` headed with
// course `tempo` (0: none).
// Answers the last of them (0: none).
std::int64_t imprimeControles(db::Transaction& t, ContextoProducao& c, Saida& saida, std::int64_t mesa,
                              bool comanda, DateTime agora, std::int64_t novo, int tempo) {
    {
        const std::vector<std::int64_t> controles = controlesNaoImpressos(t, mesa);
        if (controles.empty()) return 0;
        const int senha = senhaDoTicket(t, c, mesa, agora.date);
        MontaProducao monta(t, c.portas, c.parametros, c.sessao);
        for (std::int64_t ncontrole : controles) {
            auto pedido = printing::PedidoProducao::envio(mesa, ncontrole, comanda);
            if (ncontrole == novo && tempo > 0 && c.tempos) pedido.tempo = c.tempos->titulo(tempo);
            for (TicketProducao& ticket : monta.monta(pedido, 0, 0, agora, [senha] { return senha; })) {
                reivindica(t, mesa, ncontrole, ticket.sequencias);
                Testemunha w = testemunha(Testemunha::Tipo::producao, mesa);
                for (std::int64_t s : ticket.sequencias) w.linhas.emplace_back(s, ncontrole);
                saida.prepara(std::move(ticket), std::move(w), mesa);
            }
        }
        return controles.back();
    }
}

// A send that built tickets is remembered with its waiter, for the colleague who finds nothing left.
void lembraEnvio(ContextoProducao& c, const ResultadoProducao& r, std::int64_t mesa,
                 std::int64_t ultimoControle, DateTime agora) {
    if (r.construiu && c.envios)
        c.envios->registra(c.host + ":" + c.path + "|" + std::to_string(mesa),
                           {ultimoControle, c.vendedor, agora});
}

}  // namespace

std::int64_t linhasNaoEnviadas(db::Connection& conexao, std::int64_t mesa, bool tempos) {
    const auto r = conexao.select(
        "select count(orcamento.numero) as itens from orcamento where " + linha_sql::naoEnviada() +
            (tempos ? " and " + linha_sql::naoRetida() : std::string()) + " and orcamento.numero=?",
        {mesa});
    return r.rows.empty() ? 0 : r.rows[0][0].asInteger();
}

AoSair comoEnviarAoSair(db::Connection& conexao, std::int64_t mesa, bool mesaac29, bool tempos) {
    if (linhasNaoEnviadas(conexao, mesa, tempos) == 0) return AoSair::soPendentes;
    return mesaac29 ? AoSair::enviaNovas : AoSair::pergunta;
}

ResultadoProducao envia(ContextoProducao& c, const Mesa& m, DateTime agora, bool novas) {
    const std::int64_t mesa = m.numero;
    const bool comanda = m.comanda();
    if (!novas) {
        // Nothing new to stamp: a "Sair" that finds nothing left unclaimed either locks nothing.
        bool nada = false;
        db::unitOfWork(c.conexao, [&](db::Transaction& t) { nada = controlesNaoImpressos(t, mesa).empty(); });
        if (nada) return {};
    }
    Saida saida(c);
    std::int64_t ultimoControle = 0;
    executa(c, saida, mesa, [&](db::Transaction& t) {
        ultimoControle = 0;
        confereCabecalho(t, mesa, comanda);
        decideOsIndecisos(t, c, mesa);
        std::int64_t novo = 0;
        int tempo = 0;
        if (novas) {
            // Held before the stamp, so that the stamp leaves them waiting.
            if (c.tempos) tempo = retemTempos(t, mesa);
            novo = numeroDeControle(t);
            carimbaLinhas(t, mesa, novo, c.tempos != nullptr);
        }
        ultimoControle = imprimeControles(t, c, saida, mesa, comanda, agora, novo, tempo);
    });
    ResultadoProducao r = saida.entrega();
    lembraEnvio(c, r, mesa, ultimoControle, agora);
    return r;
}

ResultadoProducao disparaTempo(ContextoProducao& c, const Mesa& m, int tempo, DateTime agora) {
    const std::int64_t mesa = m.numero;
    const bool comanda = m.comanda();
    if (!c.tempos || tempo < 1) return {};
    Saida saida(c);
    std::int64_t ultimoControle = 0;
    executa(c, saida, mesa, [&](db::Transaction& t) {
        ultimoControle = 0;
        confereCabecalho(t, mesa, comanda);
        decideOsIndecisos(t, c, mesa);
        const std::int64_t novo = numeroDeControle(t);
        // The lines held in that course, as the header's lock finds them: none when a colleague fired it.
        if (t.execute("update orcamento set " + linha_sql::envia() + " where orcamento.numero=? and " +
                          linha_sql::naoEnviada() + " and " + linha_sql::retidaNoTempo(),
                      {novo, mesa, std::int64_t{tempo}}) == 0)
            return;
        t.execute("update QV_TEMPO set RETIDA=0 where NUMERO=? and TEMPO=? and RETIDA=1",
                  {mesa, std::int64_t{tempo}});
        ultimoControle = imprimeControles(t, c, saida, mesa, comanda, agora, novo, tempo);
    });
    ResultadoProducao r = saida.entrega();
    lembraEnvio(c, r, mesa, ultimoControle, agora);
    return r;
}

ResultadoExclusao apagaLinha(ContextoProducao& c, const LinhaDaMesa& linha, Tipo tipo,
                             const std::function<void(db::Transaction&, const std::string&)>& audita,
                             DateTime agora) {
    const bool comanda = tipo == Tipo::comanda;
    if (!c.permissoes.excluirItem) {
        ResultadoExclusao recusa;
        recusa.semPermissao = true;
        return recusa;
    }
    Saida saida(c);
    ResultadoExclusao r;
    std::function<void()> depois;
    executa(c, saida, linha.numero, [&](db::Transaction& t) {
        r.apagada = false;
        depois = nullptr;
        confereCabecalho(t, linha.numero, comanda);
        decideOsIndecisos(t, c, linha.numero);
        const std::vector<db::Param> chaves{linha.numero, linha.sequencia, linha.codigo};
        const db::ResultSet lida = t.select(kLeLinha, chaves);
        // Deleted or moved by a colleague since the waiter saw it: nothing to cancel.
        if (lida.rows.size() != 1) return;
        if (c.antesDeApagar) depois = c.antesDeApagar(t, linha.numero, linha.sequencia);
        const std::string historico = historicoDaExclusao(lida, linha);
        const auto pedido = printing::PedidoProducao::cancelamentoDe(linha.numero);
        std::vector<TicketProducao> tickets = ticketsDeCancelamento(t, c, pedido, linha.sequencia, agora);
        if (c.esgotados) devolveAoQueResta(t, linha.numero, linha.sequencia, agora.date);
        if (c.tempos)
            t.execute("delete from QV_TEMPO where NUMERO=? and SEQUENCIA=?", {linha.numero, linha.sequencia});
        t.executeExactly(1,
                         "delete from orcamento where orcamento.numero=? and orcamento.sequencia=? and "
                         "orcamento.codigo_produto=?",
                         chaves);
        audita(t, historico);
        t.executeExactly(1,
                         "update fecorca set fecorca.subtotal=(select coalesce(sum(orcamento.totalitem),0) "
                         "from orcamento where orcamento.numero=?) where fecorca.numero=?",
                         {linha.numero, linha.numero});
        for (TicketProducao& ticket : tickets) {
            Testemunha w = testemunha(Testemunha::Tipo::cancelamento, linha.numero);
            w.linhas.emplace_back(linha.sequencia, linha.codigo);
            saida.prepara(std::move(ticket), std::move(w), linha.numero);
        }
        r.apagada = true;
    });
    r.tickets = saida.entrega();
    if (r.apagada && depois) depois();
    return r;
}

PreviaExclusao previaExclusao(ContextoProducao& c, const LinhaDaMesa& linha, DateTime agora) {
    PreviaExclusao p;
    if (!c.permissoes.excluirItem) return p;
    db::unitOfWork(c.conexao, [&](db::Transaction& t) {
        p = {};
        p.permitida = true;
        const db::ResultSet r = t.select(
            "select coalesce(ncontrole,0) as ncontrole,descricao from orcamento where numero=? and "
            "sequencia=? and codigo_produto=?",
            {linha.numero, linha.sequencia, linha.codigo});
        if (r.rows.size() != 1) return;
        p.existe = true;
        p.enviada = estadoDaLinha(r.rows[0][0].asInteger(), "", "", false) != EstadoLinha::naoEnviada;
        p.descricao = r.rows[0][1].asString();
        // The same tickets the deletion builds, without a service number and never queued.
        const auto pedido = printing::PedidoProducao::cancelamentoDe(linha.numero);
        MontaProducao monta(t, c.portas, c.parametros, c.sessao);
        for (const TicketProducao& ticket : monta.monta(pedido, linha.sequencia, 0, agora, [] { return 0; }))
            if (!ticket.soTela.empty())
                p.telas.push_back(ticket.soTela);
            else if (ticket.job || !ticket.erro.empty())
                p.setores.push_back(ticket.setor);
    });
    return p;
}

ResultadoCancelamento cancela(ContextoProducao& c, const Mesa& m, DateTime agora) {
    const std::int64_t mesa = m.numero;
    const bool comanda = m.comanda();
    if (!c.permissoes.cancelar) {
        ResultadoCancelamento recusa;
        recusa.semPermissao = true;
        return recusa;
    }
    Saida saida(c);
    std::function<void()> depois;
    executa(c, saida, mesa, [&](db::Transaction& t) {
        confereCabecalho(t, mesa, comanda);
        decideOsIndecisos(t, c, mesa);
        // Before the stamp: only what was sent before the cancellation was on its way.
        depois = c.antesDeApagar ? c.antesDeApagar(t, mesa, 0) : nullptr;
        carimbaLinhas(t, mesa, novoNumeroDeControle(t));
        const auto pedido = printing::PedidoProducao::cancelamentoDe(mesa);
        std::vector<TicketProducao> tickets = ticketsDeCancelamento(t, c, pedido, 0, agora);
        Testemunha w = testemunha(Testemunha::Tipo::cancelamento, mesa);
        for (const auto& row :
             t.select("select sequencia, codigo_produto from orcamento where numero=?", {mesa}).rows)
            w.linhas.emplace_back(row[0].asInteger(), row[1].asInteger());
        if (c.esgotados) devolveAoQueResta(t, mesa, 0, agora.date);
        if (c.tempos) t.execute("delete from QV_TEMPO where NUMERO=?", {mesa});
        // Lines before headers: the table goes whole or stays whole.
        t.execute("delete from orcamento where numero=?", {mesa});
        if (t.execute("delete from fecorca where numero=? or numeromesajunta=?", {mesa, mesa}) == 0)
            throw db::RowCountError(1, 0);
        for (TicketProducao& ticket : tickets) saida.prepara(std::move(ticket), w, mesa);
    });
    ResultadoCancelamento r;
    r.tickets = saida.entrega();
    if (depois) depois();
    return r;
}

ResultadoReimpressao reimprime(ContextoProducao& c, const Mesa& m, const std::vector<LinhaDaMesa>& linhas,
                               const std::function<void(db::Transaction&, const std::string&)>& audita,
                               DateTime agora) {
    ResultadoReimpressao r;
    if (!c.permissoes.excluirItem) {
        r.como = ResultadoReimpressao::Como::semPermissao;
        return r;
    }
    const std::int64_t mesa = m.numero;
    Saida saida(c);
    executa(c, saida, mesa, [&](db::Transaction& t) {
        r = {};
        confereCabecalho(t, mesa, m.comanda());
        // The sends the lines went with, and which of their lines were asked for.
        std::map<std::int64_t, std::set<std::int64_t>> envios;
        bool algumaAinda = false;
        for (const LinhaDaMesa& l : linhas) {
            const db::ResultSet lida = t.select(
                "select coalesce(ncontrole,0), coalesce(imprimiuproducao,'') from orcamento where numero=? "
                "and sequencia=? and codigo_produto=?",
                {mesa, l.sequencia, l.codigo});
            if (lida.rows.size() != 1) continue;
            algumaAinda = true;
            const std::int64_t ncontrole = lida.rows[0][0].asInteger();
            if (estadoDaLinha(ncontrole, lida.rows[0][1].asString(), "", false) == EstadoLinha::impressa)
                envios[ncontrole].insert(l.sequencia);
        }
        if (envios.empty()) {
            r.como = algumaAinda ? ResultadoReimpressao::Como::naoEnviada
                                 : ResultadoReimpressao::Como::naoEncontrada;
            return;
        }
        r.como = ResultadoReimpressao::Como::semPapel;
        const int senha = senhaDoTicket(t, c, mesa, agora.date);
        MontaProducao monta(t, c.portas, c.parametros, c.sessao);
        std::string historico;
        for (const auto& [ncontrole, pedidas] : envios) {
            const auto copia = printing::PedidoProducao::reimpressaoDe(mesa, ncontrole, m.comanda());
            for (TicketProducao& ticket : monta.monta(copia, 0, 0, agora, [senha] { return senha; })) {
                const bool pedida = std::any_of(ticket.sequencias.begin(), ticket.sequencias.end(),
                                                [&](std::int64_t s) { return pedidas.count(s) > 0; });
                if (!pedida) continue;
                // A sector without a printer, or without paper, had no ticket to lose.
                if (!ticket.soTela.empty()) r.como = ResultadoReimpressao::Como::soNaTela;
                if (!ticket.job && ticket.erro.empty()) continue;
                historico += (historico.empty() ? "Reimprimiu pedido Nº: " : ", pedido Nº: ") +
                             std::to_string(ncontrole) + " setor: " + ticket.setor;
                r.setores.push_back(ticket.setor);
                // What the waiter asked for prints whatever became of the audit entry: a copy
                // that may repeat is marked as one.
                saida.prepara(std::move(ticket), testemunha(Testemunha::Tipo::nenhuma, mesa), mesa);
            }
        }
        if (r.setores.empty()) return;
        audita(t, historico + " nº comanda: " + std::to_string(mesa) + " (Quorvelmobile)");
        r.como = ResultadoReimpressao::Como::reimpressa;
    });
    r.tickets = saida.entrega();
    return r;
}

Decisao decide(const Testemunha& w, const db::ConnectParams& base, std::shared_ptr<db::AttachmentPool> pool) {
    if (w.tipo == Testemunha::Tipo::nenhuma || w.linhas.empty()) return Decisao::imprime;
    db::ConnectParams p = base;
    p.host = w.host;
    p.path = w.path;
    try {
        db::Connection conexao(p);
        if (pool) conexao.share(std::move(pool));
        return decidePelasLinhas(w, [&conexao](const std::string& sql, const std::vector<db::Param>& params) {
            return conexao.select(sql, params);
        });
    } catch (const std::exception& e) {
        log::warn("", "a waiting ticket of table " + std::to_string(w.mesa) +
                          " could not be checked against its database yet: " + e.what());
        return Decisao::naoSabe;
    }
}

}  // namespace quorvel::orders
