#include "screens/ordering/linha_sessao.h"

#include "platform/format.h"
#include "platform/int128.h"
#include "platform/log.h"
#include "screens/ordering/fprodutosmesa.h"
#include "screens/selection/volta_mapa.h"
#include "session/cabecalho_travado.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {

std::optional<Fixed> leQuantidadeDigitada(const std::string& texto) {
    auto q = Fixed::parse(trim(textoQuantidade(texto)), ',');
    if (!q || *q > Fixed::fromInt(kMaxQuantidadeLinha) || *q < Fixed::fromInt(-kMaxQuantidadeLinha))
        return std::nullopt;
    return q;
}

Adicao adicionaLinhaDaSessao(Tgeral& g, const orders::ProdutoDaLinha& p, bool variante, Fixed quantidade,
                             const std::string& observacoes) {
    ui::Session& s = g.session();
    // The total must fit the line's numeric column, like the quantity itself.
    Int128 bruto = static_cast<Int128>(p.preco.raw()) * quantidade.raw() / Fixed::kScale;
    if (quantidade <= Fixed{} || bruto > INT64_MAX || bruto < INT64_MIN) {
        s.showMessage("Quantidade inválida"_html);
        return Adicao::quantidadeInvalida;
    }
    try {
        orders::NovaLinha linha{.numero = numeroAtual(g),
                                .comanda = g.modoComanda(),
                                .produto = p,
                                .variante = variante,
                                .quantidade = quantidade,
                                .total = p.preco * quantidade,
                                .observacoes = observacoes,
                                .vendedor = parseInteger(trim(g.codvendedor)).value_or(0),
                                .agora = s.now()};
        g.tsequencia = static_cast<int>(orders::adicionaLinha(g.conexaousuarios, linha));
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Não consegui gravar o ítem", e);
        // The table is not what the waiter had open: back to the map.
        voltaAoMapa(s);
        return Adicao::mesaMudou;
    } catch (const db::DbError& e) {
        if (!e.isConflict()) log::warn(s.id(), std::string("order line not written: ") + e.what());
        avisaFalha(g, "Não consegui gravar o ítem", e, "Não consegui gravar o ítem"_html);
        return Adicao::recusada;
    }
    return Adicao::gravou;
}

std::string descricaoDaLinha(const orders::ProdutoDaLinha& p, bool variante) {
    std::string d = trim(p.descricao);
    if (variante)
        for (const std::string& t : {p.tipo1, p.tipo2})
            if (!trim(t).empty()) d += " " + trim(t);
    return d;
}

void avisaLinhaAdicionada(Tgeral& g, const std::string& descricao, Fixed quantidade) {
    if (auto* lista = g.session().findForm<Tfprodutosmesa>(); lista && !lista->isClosed())
        lista->adicionou(descricao, quantidade);
}

}  // namespace quorvel
