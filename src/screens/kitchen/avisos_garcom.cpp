/*
 * Carries kitchen news to the waiters' sessions on the same database, and cancellations back to
 * the displays' board. News of ready dishes is composed once, then `paraCadaSessao` runs a
 * function on the sessions: it skips those that are not waiters of this database, records the
 * change in the session's own `mudancas`, and pushes only when there is something to show.
 * Cancellations take two steps: the lines are read inside the caller's transaction, and the
 * function returned from there posts them to the board when the caller runs it.
 */
#include "screens/kitchen/avisos_garcom.h"

#include <map>
#include <set>
#include <string>

#include "orders/cozinha.h"
#include "orders/vista_mesas.h"
#include "platform/format.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {

// One table's news from one station: "Bar" — "Mesa 5: CAIPIRINHA DE LIMÃO pronto", and whom it
// is for.
struct Aviso {
    std::int64_t numero = 0;
    bool comanda = false;
    std::string estacao;
    std::string texto;
    std::set<std::int64_t> vendedores;
};

// The station whose display shows the line: the first of `estacoes` its ticket goes to.
std::string estacaoDaLinha(const LinhaCozinha& l, const std::vector<EstacaoCozinha>& estacoes,
                           const orders::RotaProducao& rota) {
    // The order of `estacoes` decides: a line that two of them show counts for the first, so its
    // dish appears in one notice only.
    for (const EstacaoCozinha& e : estacoes)
        if (orders::daEstacao(l, {e}, rota)) return e.nome;
    return "Cozinha";
}

std::vector<Aviso> avisosDe(const std::vector<LinhaPronta>& linhas,
                            const std::vector<EstacaoCozinha>& estacoes, const orders::RotaProducao& rota) {
    // Keyed by table and station: two dishes of table 5 from Bar make one notice, and a third from
    // Cozinha makes another. Both maps get the same keys, so each notice finds its list with at
    // least one dish.
    std::map<std::pair<std::int64_t, std::string>, Aviso> porMesa;
    std::map<std::pair<std::int64_t, std::string>, std::vector<std::string>> pratos;
    for (const LinhaPronta& l : linhas) {
        const auto chave = std::make_pair(l.linha.numero, estacaoDaLinha(l.linha, estacoes, rota));
        Aviso& a = porMesa[chave];
        a.numero = l.linha.numero;
        a.comanda = l.linha.comanda;
        a.estacao = chave.second;
        a.vendedores.insert(l.linha.vendedor);
        pratos[chave].push_back(l.linha.descricao);
    }
    std::vector<Aviso> out;
    for (auto& [chave, a] : porMesa) {
        const auto& p = pratos[chave];
        std::string lista;
        for (const auto& d : p) lista += (lista.empty() ? "" : ", ") + d;
        // Lines A and B of table 5 read "Mesa 5: A, B prontos". The plural counts lines, so the
        // same dish ordered on two lines is named twice.
        a.texto = (a.comanda ? "Comanda " : "Mesa ") + std::to_string(a.numero) + ": " + lista +
                  (p.size() == 1 ? " pronto" : " prontos");
        out.push_back(std::move(a));
    }
    return out;
}

// A phone signed in as a waiter on the database of key `banco`.
Tgeral* garcomDoBanco(ui::Session& s, const std::string& banco) {
    Tgeral& w = Tgeral::of(s);
    if (w.gcodatendente.empty() || !s.signedIn() || chaveDoBanco(w.banco()) != banco) return nullptr;
    return &w;
}

}  // namespace

void avisaProntos(Tgeral& g, const std::vector<LinhaPronta>& linhas,
                  const std::vector<EstacaoCozinha>& estacoes, const orders::RotaProducao& rota) {
    Cozinhas* cozinhas = g.cozinhas();
    if (!cozinhas || linhas.empty()) return;
    cozinhas->paraCadaSessao([banco = chaveDoBanco(g.banco()),
                              avisos = avisosDe(linhas, estacoes, rota)](ui::Session& s) {
        Tgeral* w = garcomDoBanco(s, banco);
        if (!w) return;
        // A code that is not a number leaves this empty, and the phone then hears only of the
        // tables it is showing.
        const auto atendente = parseInteger(w->gcodatendente);
        // The phone is told only when it has something to show.
        bool mudou = false;
        for (const Aviso& a : avisos) {
            if ((atendente && a.vendedores.contains(*atendente)) || w->mudancas.mostra(a.numero, a.comanda)) {
                s.notice(a.estacao, a.texto);
                mudou = true;
            }
            // `avisa` stands to the left of `||` so that it runs even when `mudou` is already
            // true. The other way round, a notice would keep the changed lines from being
            // recorded.
            mudou = w->mudancas.avisa({Mudancas::Oque::linhas, a.numero, a.comanda}) || mudou;
        }
        if (w->mudancas.avisa({Mudancas::Oque::marcas}) || mudou) s.push();
    });
}

void atualizaGarcons(Tgeral& g, std::int64_t numero) {
    Cozinhas* cozinhas = g.cozinhas();
    if (!cozinhas) return;
    cozinhas->paraCadaSessao([banco = chaveDoBanco(g.banco()), numero](ui::Session& s) {
        Tgeral* w = garcomDoBanco(s, banco);
        if (!w) return;
        const bool mesa = numero > 0 && w->mudancas.avisa({Mudancas::Oque::linhas, numero});
        if (w->mudancas.avisa({Mudancas::Oque::marcas}) || mesa) s.push();
    });
}

void marcaProntos(Tgeral& g, ui::Button& botao, std::int64_t numero) {
    Cozinhas* cozinhas = g.cozinhas();
    if (!cozinhas) return;
    const int n = cozinhas->quadro(g.banco())->aguardando(numero);
    // Zero leaves the button alone; it does not clear a badge set earlier.
    if (n > 0) botao.setBadge(std::to_string(n));
}

void mesaVista(Tgeral& g, std::int64_t numero) {
    Cozinhas* cozinhas = g.cozinhas();
    if (!cozinhas) return;
    auto quadro = cozinhas->quadro(g.banco());
    // Stops here when nothing waits, so opening a table again does not redraw every other phone.
    if (quadro->aguardando(numero) == 0) return;
    quadro->retirados(numero);
    // The other phones' maps drop the mark.
    atualizaGarcons(g);
}

std::function<std::function<void()>(db::Transaction&, std::int64_t, std::int64_t)> antesDeApagar(Tgeral& g) {
    Cozinhas* cozinhas = g.cozinhas();
    if (!cozinhas) return {};
    return [cozinhas, banco = g.banco()](db::Transaction& t, std::int64_t mesa,
                                         std::int64_t sequencia) -> std::function<void()> {
        // Read while the rows still exist; once they are deleted there is nothing left to describe
        // to the displays.
        auto linhas = orders::linhasACancelar(t, mesa, sequencia);
        return [cozinhas, banco, mesa, sequencia, linhas = std::move(linhas)]() mutable {
            // Each order keeps the age the displays gave it.
            const auto ultimo = cozinhas->vista(banco)->ultimo();
            // The sending time starts as now and is replaced by that of the first line with the
            // same control number in the last state read. An order the displays have not read yet
            // keeps the present time.
            for (LinhaCozinha& l : linhas) {
                l.enviado = cozinhas->agora();
                if (!ultimo) continue;
                for (const LinhaCozinha& v : ultimo->linhas)
                    if (v.ncontrole == l.ncontrole) {
                        l.enviado = v.enviado;
                        break;
                    }
            }
            auto quadro = cozinhas->quadro(banco);
            // A cancelled table's ready dishes will not be taken.
            if (sequencia == 0) quadro->retirados(mesa);
            quadro->cancelados(linhas);
        };
    };
}

}  // namespace quorvel
