#include "screens/ordering/producao_sessao.h"

#include <algorithm>

#include "orders/cabecalho_travado.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/avisa_falha.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
// The passing notice of a send: each sector and its number of lines.
void avisaEnvio(Tgeral& g, const orders::ResultadoProducao& resultado) {
    if (!resultado.falhas.empty()) return;  // the waiter was told what did not print
    // Sectors in the order they printed, each with its number of lines.
    std::vector<std::pair<std::string, int>> setores;
    for (const auto& [setor, n] : resultado.setores) {
        auto it =
            std::find_if(setores.begin(), setores.end(), [&](const auto& s) { return s.first == setor; });
        if (it == setores.end())
            setores.emplace_back(setor, n);
        else
            it->second += n;
    }
    if (setores.empty()) return;
    std::string texto;
    for (const auto& [setor, n] : setores)
        texto += (texto.empty() ? "" : ", ") + setor + ": " + std::to_string(n);
    g.ExtAlerta("Pedido enviado", "Pedido enviado — " + texto);
}
}  // namespace

orders::ContextoProducao contextoProducao(Tgeral& g) {
    orders::ParametrosProducao parametros;
    const ParametrosDeEntrada& p = g.clientparam2;
    parametros.ticketUnico = p.mesaac13_1;
    parametros.comAtendente = p.mesaac13_2;
    parametros.caminhoProducao = p.caminhoimpressaomesaproducao;
    parametros.modeloProducao = p.modeloimpressoramesaproducao;
    parametros.cortaPapel = p.mesaac18;
    const RegraSenha senha{.ligada = p.param77, .aleatoria = p.param105};
    ui::Session& s = g.session();
    const bool esgotados = g.comEsgotados();
    auto antes = antesDeApagar(g);
    if (esgotados)
        // What a deletion gave back shows on every product list once it committed.
        antes = [antes, ext = g.extensoes(), banco = g.banco()](
                    db::Transaction& t, std::int64_t mesa, std::int64_t sequencia) -> std::function<void()> {
            auto depois = antes ? antes(t, mesa, sequencia) : nullptr;
            return [depois, ext, banco] {
                if (depois) depois();
                ext->invalida(banco);
            };
        };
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
        .esgotados = esgotados,
        .tempos = g.tempos(),
    };
}

void avisaFalhasProducao(Tgeral& g, const std::vector<orders::FalhaProducao>& falhas, std::int64_t mesa,
                         bool comanda) {
    if (falhas.empty()) return;
    // The waiter gets the sector and what happens next; the printer's own words are in the log.
    std::string texto = "<center><b>Pedido não impresso!</b></center>" +
                        html::escape((comanda ? "Comanda " : "Mesa ") + std::to_string(mesa)) + "<br>";
    for (const auto& f : falhas) {
        texto += "<br><b>" + html::escape(f.setor) + "</b>: ";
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

std::int64_t mostraEnviar(Tgeral& g, ui::Button& enviar) {
    enviar.setVisible(g.parametros.gproducao);
    const std::int64_t n = contaAEnviar(g);
    if (!g.parametros.gproducao) return 0;
    enviar.setBadge(n > 0 ? std::to_string(n) : "");
    enviar.setEnabled(n != 0);
    return n;
}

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

EnvioPedido enviaPedido(Tgeral& g, orders::Tipo tipo, bool novas) {
    return enviaComo(g, tipo, [novas](orders::ContextoProducao& c, const orders::Mesa& m, DateTime agora) {
        return orders::envia(c, m, agora, novas);
    });
}

EnvioPedido disparaTempo(Tgeral& g, int tempo) {
    return enviaComo(g, g.tipoAtual(),
                     [tempo](orders::ContextoProducao& c, const orders::Mesa& m, DateTime agora) {
                         return orders::disparaTempo(c, m, tempo, agora);
                     });
}

EnvioPedido enviaComo(Tgeral& g, orders::Tipo tipo,
                      const std::function<orders::ResultadoProducao(orders::ContextoProducao&,
                                                                    const orders::Mesa&, DateTime)>& envio) {
    const bool comanda = tipo == orders::Tipo::comanda;
    ui::Session& s = g.session();
    orders::ResultadoProducao r;
    try {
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
    avisaFalhasProducao(g, r.falhas, g.numeroEscolhido().value_or(0), comanda);
    avisaEnvio(g, r);
    return {EnvioPedido::enviado, r.construiu};
}

}  // namespace quorvel
