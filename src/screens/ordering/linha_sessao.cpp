/*
 * Writes one order line to the session's current table or tab, and turns each expected failure
 * into a message for the waiter and a result for the calling screen. A bad quantity and long notes
 * come back as values, while sold-out products, a changed table and database errors arrive as
 * exceptions. After a write, it announces the change and refreshes the sold-out marks where
 * needed. Success shows no message here: the caller gives it through avisaLinhaAdicionada.
 */
#include "screens/ordering/linha_sessao.h"

#include "orders/cabecalho_travado.h"
#include "orders/esgotados.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/avisa_falha.h"
#include "screens/selection/volta_mapa.h"
#include "session/tgeral.h"

namespace quorvel {

Adicao adicionaLinhaDaSessao(Tgeral& g, const orders::ProdutoDaLinha& p, bool variante, Fixed quantidade,
                             const std::string& observacoes, std::optional<int> tempo) {
    ui::Session& s = g.session();
    // Declared outside the try because the announcement after it needs the table's number and
    // kind.
    orders::Mesa mesa;
    const bool esgotados = g.comEsgotados();
    const orders::Tempos* tempos = g.tempos();
    if (tempos && !tempo) tempo = tempos->doGrupo(p.grupo);
    // With courses off a given course is dropped, so callers may pass one without checking.
    if (!tempos) tempo.reset();
    try {
        mesa = g.mesaAtual();
        // A seller code that is not a number goes in as 0.
        switch (orders::pedeLinha(g.conexaousuarios, mesa, p, variante, quantidade, observacoes,
                                  parseInteger(trim(g.codvendedor)).value_or(0), s.now(), esgotados, tempo)) {
            case orders::Adicao::quantidadeInvalida:
                s.showMessage("Quantidade inválida"_html);
                return Adicao::quantidadeInvalida;
            case orders::Adicao::observacoesLongas:
                // The waiter shortens them: nothing typed is lost.
                s.showMessage(Html{"<center>As observações passam de " +
                                   std::to_string(orders::kMaxObservacoes) +
                                   " letras: encurte-as para adicionar o produto.</center>"});
                return Adicao::observacoesLongas;
            case orders::Adicao::gravou:
                break;
        }
    } catch (const orders::Esgotou& e) {
        const std::string nome = html::escape(orders::descricaoDaLinha(p, variante));
        // With 2 left and 3 asked, the message gives both numbers; with nothing left it only says
        // the product is sold out.
        s.showMessage(Html{e.restam() > Fixed{}
                               ? "<center>Restam só " + html::escape(formatBrShort(e.restam())) + " de " +
                                     nome + ": o pedido de " + html::escape(formatBrShort(quantidade)) +
                                     " não foi gravado.</center>"
                               : "<center>" + nome + " está esgotado: o pedido não foi gravado.</center>"});
        return Adicao::esgotado;
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Não consegui gravar o ítem", e);
        // The table is not what the waiter had open: back to the map.
        voltaAoMapa(s);
        return Adicao::mesaMudou;
    } catch (const db::DbError& e) {
        // A conflict is told to the waiter but kept out of the log.
        if (!e.isConflict()) log::warn(s.id(), std::string("order line not written: ") + e.what());
        avisaFalha(g, "Não consegui gravar o ítem", e, "Não consegui gravar o ítem"_html);
        return Adicao::recusada;
    }
    g.mudancas.avisa({Mudancas::Oque::aEnviar, mesa.numero, mesa.comanda()});
    if (esgotados) {
        // A count went down: every product list shows what is left.
        auto vista = g.extensoes()->esgotados(g.banco());
        auto ultimo = vista->ultimo();
        // A product with no entry in the last view read has no mark to change, so the lists are
        // left as they are. If no view has been read yet there is nothing to judge by, and it is
        // invalidated.
        if (!ultimo || ultimo->de(p.codigo)) g.extensoes()->invalida(g.banco());
    }
    return Adicao::gravou;
}

void avisaLinhaAdicionada(Tgeral& g, const std::string& descricao, Fixed quantidade, std::int64_t aEnviar) {
    std::string texto = formatBrShort(quantidade) + " × " + descricao;
    // A count of zero or less leaves the notice with the product alone.
    if (aEnviar > 0)
        texto += " — " + std::to_string(aEnviar) + (aEnviar == 1 ? " item a enviar" : " itens a enviar");
    g.ExtAlerta("Adicionado", texto);
}

}  // namespace quorvel
