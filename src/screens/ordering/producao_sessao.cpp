/*
 * Runs the production service for a signed-in session and turns its outcome into what the waiter
 * reads. A send or a reprint first gathers the session's database, printers, print queue and
 * parameters into one context, then calls the service with it. Sends share one path, enviaComo,
 * which takes the actual service call as a callback and turns the exceptions it raises into a
 * message and an `EnvioPedido` state. The same table number and unsent count also feed the
 * "Enviar" button, where -1 stands for a count that is not known, which is not the same as zero.
 */
#include "screens/ordering/producao_sessao.h"

#include <algorithm>
#include <cstdio>

#include "orders/cabecalho_travado.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/avisa_falha.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/ordering/mesa_ao_vivo.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
// The passing notice of a send: each sector and its number of lines.
void avisaEnvio(Tgeral& g, const orders::ResultadoProducao& resultado) {
    // One failed sector silences this notice for the sectors that did print as well: enviaComo
    // calls avisaFalhasProducao just before, and its message is to stand alone.
    if (!resultado.falhas.empty()) return;  // the waiter was told what did not print
    // Sectors in the order they printed, each with its number of lines.
    std::vector<std::pair<std::string, int>> setores;
    // A sector may come up more than once in the result, so its counts are added: Bar 2, Cozinha
    // 1, Bar 3 reads "Bar: 5, Cozinha: 1". The linear search over a vector keeps the order of
    // first appearance, which a std::map would lose by sorting.
    for (const auto& [setor, n] : resultado.setores) {
        auto it =
            std::find_if(setores.begin(), setores.end(), [&](const auto& s) { return s.first == setor; });
        if (it == setores.end())
            setores.emplace_back(setor, n);
        else
            it->second += n;
    }
    std::string texto;
    for (const auto& [setor, n] : setores)
        texto += (texto.empty() ? "" : ", ") + setor + ": " + std::to_string(n);
    // No paper there: the waiter knows the sector reads it off its display.
    std::vector<std::tuple<std::string, int, std::string>> naTela;
    // Grouped by sector and station together, because the text names the display: one sector shown
    // on two displays stays two entries.
    for (const auto& [setor, n, estacao] : resultado.naTela) {
        auto it = std::find_if(naTela.begin(), naTela.end(), [&](const auto& t) {
            return std::get<0>(t) == setor && std::get<2>(t) == estacao;
        });
        if (it == naTela.end())
            naTela.emplace_back(setor, n, estacao);
        else
            std::get<1>(*it) += n;
    }
    for (const auto& [setor, n, estacao] : naTela)
        texto += (texto.empty() ? "" : ", ") + setor + ": " + std::to_string(n) + " na tela " + estacao;
    // A send without `novas` that built nothing gets this far with both lists empty, and then
    // there is nothing to announce.
    if (texto.empty()) return;
    g.ExtAlerta("Pedido enviado", "Pedido enviado — " + texto);
}
// "Enviar" found nothing left to send: who sent it, when this server knows.
void avisaJaEnviado(Tgeral& g, std::int64_t mesa, bool comanda) {
    ui::Session& s = g.session();
    // The key joins database and table number, so table 12 of one database does not answer for
    // table 12 of another. contextoProducao hands this same record to the service as `envios`.
    const auto envio = g.ultimosEnvios().ultimo(g.bancoAtual() + "|" + std::to_string(mesa));
    std::string texto;
    if (envio) {
        std::string nome;
        // The name only improves the wording: a failed read is logged, and the message then falls
        // back to the waiter's number, as it does for an empty name.
        try {
            nome = orders::nomeDoVendedor(g.conexaousuarios, envio->vendedor);
        } catch (const std::exception& e) {
            log::warn(s.id(), std::string("name of the waiter who sent not read: ") + e.what());
        }
        if (nome.empty()) nome = "o garçom " + std::to_string(envio->vendedor);
        // "hh:mm" and its terminator take six bytes. The `% 100` bounds each field, so that even
        // -99:-99 would fill exactly eight.
        char hora[8];
        std::snprintf(hora, sizeof hora, "%02d:%02d", envio->quando.time.hour % 100,
                      envio->quando.time.minute % 100);
        texto = "Já enviado por " + nome + " às " + hora;
    } else {
        texto = std::string("Nada a enviar: ") + (comanda ? "esta comanda" : "esta mesa") +
                " não tem itens esperando.";
    }
    log::info(s.id(), "send of " + std::to_string(mesa) + " found nothing left: " + texto);
    s.showMessage(Html{"<center>" + html::escape(texto) + "</center>"});
}

}  // namespace

// The tap is matched by the control's name, and the checks come before any message: a false answer
// means the waiter was told nothing and the caller can go on handling the tap. A table is required
// because the last send is looked up by its number.
bool enviarJaFeito(Tgeral& g, std::string_view control, const ui::Button& enviar,
                   std::optional<std::int64_t> mesa) {
    if (control != enviar.name() || !g.parametros.gproducao || !mesa) return false;
    avisaJaEnviado(g, *mesa, g.modoComanda());
    return true;
}

// Built anew for each send or reprint. The context leans on the session: `console` holds it by
// reference and `envios` points into what `g` keeps, so it must not outlive them. The callers here
// keep it as a local of one call.
orders::ContextoProducao contextoProducao(Tgeral& g) {
    orders::ParametrosProducao parametros;
    const ParametrosDeEntrada& p = g.clientparam2;
    parametros.ticketUnico = p.mesaac13_1;
    parametros.comAtendente = p.mesaac13_2;
    parametros.caminhoProducao = p.caminhoimpressaomesaproducao;
    parametros.modeloProducao = p.modeloimpressoramesaproducao;
    parametros.cortaPapel = p.mesaac18;
    // Stations with a display and no paper, keyed by their path trimmed and in upper case, so "
    // coz1" and "COZ1" are one key. Whoever looks a path up in `soTela` has to fold it the same
    // way.
    if (const Cozinhas* cozinhas = g.cozinhas())
        for (const EstacaoCozinha& e : cozinhas->configuracao().estacoes)
            if (e.soTela) parametros.soTela.emplace(upper(trim(e.caminho)), e.nome);
    const RegraSenha senha{.ligada = p.param77, .aleatoria = p.param105};
    ui::Session& s = g.session();
    const bool esgotados = g.comEsgotados();
    auto antes = antesDeApagar(g);
    // Wraps the hook instead of replacing it. The capture copies the earlier `antes` before the
    // assignment overwrites the variable, so the new function calls the old one and not itself.
    // The database is captured as it is now, for use after the deletion.
    if (esgotados)
        // What a deletion gave back shows on every product list once it committed.
        antes = [antes, ext = g.extensoes(), banco = g.banco()](
                    db::Transaction& t, std::int64_t mesa, std::int64_t sequencia) -> std::function<void()> {
            // The earlier hook runs here, within the deleting transaction, and what it returns is
            // kept for later. Both the hook and its result may be empty, hence the two tests.
            auto depois = antes ? antes(t, mesa, sequencia) : nullptr;
            return [depois, ext, banco] {
                if (depois) depois();
                ext->invalida(banco);
            };
        };
    // `esgotados` was read once above, so the flag passed here and the wrapped hook agree. A
    // waiter code that is not a whole number goes in as 0 and does not stop the send.
    return orders::ContextoProducao{
        .conexao = g.conexaousuarios,
        .permissoes = {.excluirItem = p.mesaac05, .cancelar = g.parametros.mesaac07},
        .portas = g.impressoras(),
        .fila = g.filaImpressao(),
        .parametros = std::move(parametros),
        .senha = senha,
        .host = g.tip,
        .path = g.tcaminhobanco,
        .sessao = s.id(),
        .sorteio = g.sorteio,
        .console = [&s](const std::string& linha) { s.consoleLog(linha); },
        .antesDeApagar = std::move(antes),
        .envios = &g.ultimosEnvios(),
        .vendedor = parseInteger(trim(g.codvendedor)).value_or(0),
        .esgotados = esgotados,
        .tempos = g.tempos(),
    };
}

// Puts the failed sectors into one message. The text is handed over as ready markup, so each value
// that comes from data is escaped as it is added.
void avisaFalhasProducao(Tgeral& g, const std::vector<orders::FalhaProducao>& falhas, std::int64_t mesa,
                         bool comanda) {
    if (falhas.empty()) return;
    // The waiter gets the sector and what happens next; the printer's own words are in the log.
    std::string texto = "<center><b>Pedido não impresso!</b></center>" +
                        html::escape((comanda ? "Comanda " : "Mesa ") + std::to_string(mesa)) + "<br>";
    for (const auto& f : falhas) {
        texto += "<br><b>" + html::escape(f.setor) + "</b>: ";
        // The first test that holds picks the text, so their order is a precedence: no usable
        // printer, then the cases where paper may already be out, then the printer's own status. A
        // failure with both `podeTerSaido` and a `status` thus warns of a second copy and does not
        // promise a first one.
        if (f.semImpressora)
            texto += "sem impressora configurada para " + html::escape(f.setor) +
                     ". Avise o setor e chame o responsável.";
        else if (!f.naFila)
            texto +=
                "a impressora deste setor não está configurada aqui. Avise o setor e chame o responsável.";
        else if (f.naoConfirmado)
            texto +=
                "a impressora recebeu o pedido mas não confirmou que o leu. Confirme com o setor; se não "
                "saiu, ele sai como 2ª via assim que ela responder. Chame o responsável.";
        else if (f.podeTerSaido)
            texto +=
                "a impressora parou no meio do pedido. Ele sai de novo como 2ª via assim que ela voltar; "
                "confirme com o setor e chame o responsável.";
        else if (f.status)
            // Nothing of it left: the printer's own words, and the original goes once it is back.
            texto += html::escape(f.status->texto) + " — o pedido sai assim que a impressora voltar.";
        else if (f.filaSemGravar)
            texto +=
                "o servidor não conseguiu gravar a fila de impressão, e o pedido ainda não foi impresso. Ele "
                "sai assim que ela puder ser gravada; avise o setor e chame o responsável.";
        else
            texto +=
                "a impressora não respondeu. O pedido sai assim que ela voltar; confirme com o setor e "
                "chame o responsável.";
    }
    g.session().showMessage(Html{texto});
}

// Traced by number: 3 gives badge "3" and an enabled button, 0 no badge and a disabled one, -1 no
// badge but still enabled, so that an unread count does not keep the waiter from sending.
std::int64_t mostraEnviar(Tgeral& g, ui::Button& enviar, MesaAoVivo* vivo) {
    enviar.setVisible(g.parametros.gproducao);
    if (!g.parametros.gproducao) return 0;
    const auto daVista = vivo ? vivo->naoEnviadas() : std::nullopt;
    // The test is on the optional, not on its number: a 0 from the view is a real answer and must
    // not set off a count in the database.
    const std::int64_t n = daVista ? *daVista : contaAEnviar(g);
    enviar.setBadge(n > 0 ? std::to_string(n) : "");
    enviar.setEnabled(n != 0);
    return n;
}

Reimpressao reimprimePedido(Tgeral& g, const orders::Mesa& mesa, std::vector<orders::LinhaDaMesa> linhas,
                            bool naCozinha) {
    ui::Session& s = g.session();
    auto diz = [&](const std::string& texto) {
        if (naCozinha)
            s.notice("Reimprimir", texto);
        else
            s.showMessage(Html{"<center>" + html::escape(texto) + "</center>"});
    };
    orders::ResultadoReimpressao r;
    try {
        auto contexto = contextoProducao(g);
        // The audit entry is written through the transaction the service passes to the callback,
        // so it is kept or undone together with the copies.
        r = orders::reimprime(
            contexto, mesa, linhas,
            [&g](db::Transaction& t, const std::string& historico) { g.gravaAuditoria(t, historico); },
            s.now());
    } catch (const MesaMudou& e) {
        // A kitchen display stays where it is and gets a notice, while a phone is sent back to the
        // map. That is why `mesaMudou` is answered to a phone only.
        if (naCozinha) {
            diz(std::string(e.what()) + ": nada foi impresso.");
            return Reimpressao::nada;
        }
        avisaFalha(g, "Erro ao reimprimir o pedido", e);
        voltaAoMapa(s);
        return Reimpressao::mesaMudou;
    } catch (const std::exception& e) {
        // Rolled back whole: no copy went to the outbox, no audit entry was written.
        log::warn(s.id(),
                  "production ticket of " + std::to_string(mesa.numero) + " not printed again: " + e.what());
        diz("Erro ao reimprimir o pedido: " + std::string(e.what()) + ". Nada foi impresso.");
        return Reimpressao::nada;
    }
    using Como = orders::ResultadoReimpressao::Como;
    // Of these results only `reimpressa` goes on below; the others have told their reason and
    // returned. A value added to `Como` needs its own case, or it would pass for a printed one.
    switch (r.como) {
        case Como::semPermissao:
            diz("Você não tem permissão para reimprimir um pedido");
            return Reimpressao::nada;
        case Como::naoEncontrada:
            diz("Este pedido não está mais na mesa (apagado, transferido ou cancelado): nada foi impresso.");
            return Reimpressao::nada;
        case Como::naoEnviada:
            diz("Este ítem ainda não foi impresso na produção: toque em Enviar.");
            return Reimpressao::nada;
        case Como::semPapel:
            diz("O setor deste pedido não tem impressora: nada foi impresso.");
            return Reimpressao::nada;
        case Como::soNaTela:
            diz("Este pedido está na tela da cozinha, sem papel: nada a reimprimir.");
            return Reimpressao::nada;
        case Como::reimpressa:
            break;
    }
    log::info(s.id(),
              "production ticket of " + std::to_string(mesa.numero) + " printed again by " + g.gusuario);
    // The answer is still `feita` when a sector failed, since the reprint itself was carried out.
    // The failure message then takes the place of the passing notice.
    if (!r.tickets.falhas.empty()) {
        avisaFalhasProducao(g, r.tickets.falhas, mesa.numero, mesa.comanda());
        return Reimpressao::feita;
    }
    std::string setores;
    for (const std::string& setor : r.setores) setores += (setores.empty() ? "" : ", ") + setor;
    s.notice("Reimprimir", "2ª via enviada — " + setores);
    return Reimpressao::feita;
}

// The count starts at -1 and stays there both when no table is chosen and when the read fails.
// Callers must take that as unknown: 0 would make mostraEnviar disable the button.
std::int64_t contaAEnviar(Tgeral& g) {
    if (!g.parametros.gproducao) return 0;
    std::int64_t n = -1;
    try {
        if (const auto& mesa = g.numeroEscolhido())
            n = orders::linhasNaoEnviadas(g.conexaousuarios, *mesa, g.tempos() != nullptr);
    } catch (const std::exception& e) {
        log::warn(g.session().id(), std::string("unsent lines not counted: ") + e.what());
    }
    return n;
}

// `novas` is used twice: the service receives it with the send, and enviaComo uses it to decide
// whether a send that built nothing is told as already sent.
EnvioPedido enviaPedido(Tgeral& g, orders::Tipo tipo, bool novas) {
    return enviaComo(
        g, tipo,
        [novas](orders::ContextoProducao& c, const orders::Mesa& m, DateTime agora) {
            return orders::envia(c, m, agora, novas);
        },
        novas);
}

// Passes true for `novas`, so firing a course that has nothing left is told like a send that found
// nothing. The table or tab kind comes from the session, as the caller gives only the course.
EnvioPedido disparaTempo(Tgeral& g, int tempo) {
    return enviaComo(
        g, g.tipoAtual(),
        [tempo](orders::ContextoProducao& c, const orders::Mesa& m, DateTime agora) {
            return orders::disparaTempo(c, m, tempo, agora);
        },
        true);
}

// Runs `envio` once and reports it. The three handlers that return {} rely on the defaults of
// `EnvioPedido`: `naoEnviado`, with no ticket built. The handlers for particular exceptions stand
// before std::exception because the first one that matches is taken.
EnvioPedido enviaComo(Tgeral& g, orders::Tipo tipo,
                      const std::function<orders::ResultadoProducao(orders::ContextoProducao&,
                                                                    const orders::Mesa&, DateTime)>& envio,
                      bool novas) {
    const bool comanda = tipo == orders::Tipo::comanda;
    ui::Session& s = g.session();
    orders::ResultadoProducao r;
    try {
        // Finding the table and building the context are inside the try too, so a failure there is
        // told the same way as a failure of the send itself.
        const std::int64_t mesa = g.mesaAtual().numero;
        auto contexto = contextoProducao(g);
        r = envio(contexto, orders::Mesa{mesa, tipo}, s.now());
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao alterar ncontrole ", e);
        voltaAoMapa(s);
        return {EnvioPedido::mesaMudou, false};
    } catch (const orders::SemNumeroDeControle& e) {
        s.errorReport("Erro ao selecionar/mudar generator ", e);
        return {};
    } catch (const printing::FilaIndisponivel& e) {
        // Rolled back whole: the lines wait unsent, and the waiter hears why in plain words.
        log::warn(s.id(), "production send of " + g.gnumeromesa() + " not done: " + e.what());
        s.showMessage(Html{"<center><b>Pedido não enviado!</b></center>" +
                           html::escape((comanda ? "Comanda " : "Mesa ") + g.gnumeromesa()) +
                           "<br><br>O servidor não conseguiu guardar o pedido para a impressão: " +
                           html::escape(e.motivo()) +
                           ". Nada foi para a produção, e os itens continuam como Não enviado. Chame o "
                           "responsável e, quando estiver resolvido, toque em Enviar de novo."});
        return {};
    } catch (const std::exception& e) {
        // Nothing was stamped or claimed: the lines wait for the next send as they were.
        log::warn(s.id(), "production send of " + g.gnumeromesa() + " not done: " + e.what());
        s.consoleLog(std::string(" Erro ao imprimir ítem: ") + e.what());
        avisaFalha(g, "Erro ao enviar para a produção ", e,
                   Html{"<center><b>Pedido não enviado!</b></center>" +
                        html::escape((comanda ? "Comanda " : "Mesa ") + g.gnumeromesa()) +
                        "<br><br>O pedido não pôde ser gravado no banco de dados e não foi para a "
                        "produção. Toque em Enviar de novo para enviá-lo; se não der certo, chame o "
                        "responsável."});
        return {};
    }
    // `construiu` speaks of tickets built, not printed: a ticket whose printer failed goes on to
    // the failure message below. Without `novas`, having built nothing is an ordinary end,
    // answered as `enviado` with `construiu` false.
    if (novas && !r.construiu) {
        avisaJaEnviado(g, g.numeroEscolhido().value_or(0), comanda);
        return {EnvioPedido::nada, false};
    }
    avisaFalhasProducao(g, r.falhas, g.numeroEscolhido().value_or(0), comanda);
    avisaEnvio(g, r);
    return {EnvioPedido::enviado, r.construiu};
}

}  // namespace quorvel
