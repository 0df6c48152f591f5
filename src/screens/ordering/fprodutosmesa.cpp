#include "screens/ordering/fprodutosmesa.h"

#include "orders/cardapio.h"
#include "platform/format.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/fgrade.h"
#include "screens/ordering/fquantidadeproduto.h"
#include "session/model.h"
#include "session/routines.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
// Typed texts are bound as varchar(200) with a "%" on each side.
constexpr std::size_t kMaxBusca = 198;
}  // namespace

Tfprodutosmesa::Tfprodutosmesa(ui::Session& session) : ui::Form(session, "fprodutosmesa") {
    setTitleBar(true);
    UnimLabel1.setCaption("Busca");
    UnimLabel1.setAlign(ui::Align::top);
    tdescricao.setAlign(ui::Align::top);
    tdescricao.setMaxLength(static_cast<int>(kMaxBusca));
    tdescricao.onChange = [this] { tdescricaoChange(); };
    labelnenhumproduto.setCaption("Nenhum produto encontrado");
    labelnenhumproduto.setAlign(ui::Align::top);
    labelnenhumproduto.setVisible(false);

    grade.setAlign(ui::Align::client);
    grade.setMask("Aguarde ...");
    grade.onClick = [this] { gradeClick(); };

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setStyleClass("TelaAzul");
    botaoVermelho(bsairm, "Sair"_html, "Saindo ...", [this] { bsairmClick(); });
    setBackButton(bsairm);
}

Tgeral& Tfprodutosmesa::geral() const {
    return Tgeral::of(session());
}

void Tfprodutosmesa::onCreate() {
    fitToScreen(30);
}

void Tfprodutosmesa::onShow() {
    Tgeral& g = geral();
    setCaption((g.modoComanda() ? "Adicionar a Comanda " : "Adicionar a Mesa ") + g.gnumeromesa);
    buscaProdutos();
}

void Tfprodutosmesa::buscaProdutos() {
    Tgeral& g = geral();
    const std::string busca = tdescricao.text();
    if (trim(tcodigo).empty() && trim(busca).empty()) return;

    std::optional<orders::BuscaProdutos> consulta;
    try {
        consulta = orders::buscaProdutos(tcodigo, busca, kMaxBusca);
    } catch (const std::exception& e) {
        session().errorReport("1) Erro ao carregar consulta de Produtos ", e);
        return;
    }
    if (!consulta) return nenhumProduto();
    std::vector<orders::ProdutoDaLista> lista;
    try {
        lista = orders::produtos(g.conexaousuarios, *consulta);
    } catch (const std::exception& e) {
        session().errorReport("2) Erro ao carregar consulta de Produtos ", e);
        return;
    }
    if (lista.empty()) return nenhumProduto();
    labelnenhumproduto.setVisible(false);
    grade.clear();
    for (const orders::ProdutoDaLista& p : lista) {
        grade.add(Html{R"(<p><span style="color: #3366ff;"> Cód: )" + html::escape(p.codigo) +
                       "</span><br>Descrição: " + html::escape(trim(p.descricao)) +
                       R"( <span style="color: #3366ff;"> R$ )" + html::escape(formatBr(p.preco, 2)) +
                       "</span>"});
    }
}

void Tfprodutosmesa::tdescricaoChange() {
    tcodigo.clear();
    buscaProdutos();
}

void Tfprodutosmesa::gradeClick() {
    tcodigograde = textoEntre(grade.selectedText(), " Cód: ", "</");
    tdescricao.clear();
    buscagrade();
}

void Tfprodutosmesa::buscagrade() {
    Tgeral& g = geral();
    // The code comes back out of the list; only a whole number is a product.
    auto produto = parseInteger(tcodigograde);
    if (!produto) return;
    std::vector<orders::Variante> variantes;
    try {
        variantes = orders::variantes(g.conexaousuarios, *produto);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar grade de Produtos ", e);
        return;
    }
    if (!variantes.empty() && !variantes.front().codigo.empty()) {
        auto& picker = session().form<Tfgrade>();
        picker.tcodgrade = tcodigograde;
        picker.show();
        return;
    }
    try {
        auto& quantidade = session().form<Tfquantidadeproduto>();
        quantidade.tcodigoProduto = tcodigograde;
        quantidade.tipograde.clear();
        quantidade.show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Adição de Produtos", e);
    }
}

void Tfprodutosmesa::nenhumProduto() {
    grade.clear();
    labelnenhumproduto.setVisible(true);
}

void Tfprodutosmesa::bsairmClick() {
    close();
}

}  // namespace quorvel
