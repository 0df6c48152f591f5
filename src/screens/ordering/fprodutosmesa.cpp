#include "screens/ordering/fprodutosmesa.h"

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

    std::string sql;
    std::vector<db::Param> params;
    try {
        sql =
            "select produtos.codigo,produtos.descricao,coalesce(produtos.prvenda,0) as prvenda from produtos "
            "where produtos.controlemesas=" +
            quoted(model::kSim);
        if (!trim(tcodigo).empty()) sql += " and produtos.grupo=" + std::to_string(toInteger(tcodigo));
        if (!trim(busca).empty()) {
            std::string digitos = somenteNumeros(busca);
            if (!digitos.empty()) {
                // A code no product can have finds nothing, like any other unknown code.
                auto codigo = parseInteger(digitos);
                if (!codigo) return nenhumProduto();
                sql += " and produtos.codigo=" + std::to_string(*codigo);
            } else {
                if (charCount(busca) > kMaxBusca) return nenhumProduto();
                sql += " and produtos.descricao like cast(? as varchar(200))";
                params.emplace_back("%" + upper(busca) + "%");
            }
        }
    } catch (const std::exception& e) {
        session().errorReport("1) Erro ao carregar consulta de Produtos ", e);
        return;
    }

    g.sqlprodutos.close();
    g.sqlprodutos.setSql(sql);
    g.sqlprodutos.setParams(std::move(params));
    try {
        g.sqlprodutos.open();
    } catch (const std::exception& e) {
        session().errorReport("2) Erro ao carregar consulta de Produtos ", e);
        return;
    }
    if (g.sqlprodutos.isEmpty()) {
        g.sqlprodutos.close();
        return nenhumProduto();
    }
    labelnenhumproduto.setVisible(false);
    grade.clear();
    for (; !g.sqlprodutos.eof(); g.sqlprodutos.next()) {
        grade.add(Html{R"(<p><span style="color: #3366ff;"> Cód: )" +
                       html::escape(g.sqlprodutos.text("codigo")) +
                       "</span><br>Descrição: " + html::escape(trim(g.sqlprodutos.text("descricao"))) +
                       R"( <span style="color: #3366ff;"> R$ )" +
                       html::escape(formatBr(g.sqlprodutos.field("prvenda").asFixed(), 2)) + "</span>"});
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
    // The code comes back out of the list; only a whole number goes into the statement.
    auto produto = parseInteger(tcodigograde);
    if (!produto) return;
    g.sqlgrade.close();
    g.sqlgrade.setSql("select coalesce(grade.codigo,0) as codigo,coalesce(grade.tipo1," + quoted("") +
                      ") as tipo1,coalesce(grade.tipo2," + quoted("") +
                      ") as tipo2 from grade where grade.codigoproduto=" + std::to_string(*produto));
    try {
        g.sqlgrade.open();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar grade de Produtos ", e);
        return;
    }
    if (!g.sqlgrade.text("codigo").empty()) {
        auto& picker = session().form<Tfgrade>();
        picker.tcodgrade = tcodigograde;
        picker.show();
        return;
    }
    g.sqlgrade.close();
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
