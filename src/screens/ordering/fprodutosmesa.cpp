/*
 * Shows the products of a group or of a typed search and adds them to the current table or tab.
 * The group code or the text goes through buscaProdutos into produtos_, which desenhaProdutos
 * draws; a tap comes back as an index into that same vector, so the list and produtos_ must keep
 * the same order. The add button writes a line at once with the quantity and course set here,
 * while a tap on the item goes on to the variant picker or the quantity screen. Live followers
 * refresh the "Enviar" badge and the sold-out marks when something changes elsewhere.
 */
#include "screens/ordering/fprodutosmesa.h"

#include "orders/cardapio.h"
#include "orders/model.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "platform/log.h"
#include "screens/botao_vermelho.h"
#include "screens/ordering/fgrade.h"
#include "screens/ordering/fquantidadeproduto.h"
#include "screens/ordering/linha_sessao.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/pergunta_esgotado.h"
#include "screens/selection/volta_mapa.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
// Typed texts are bound as varchar(200) with a "%" on each side.
constexpr std::size_t kMaxBusca = 198;
}  // namespace

Tfprodutosmesa::Tfprodutosmesa(ui::Session& session) : ui::Form(session, "fprodutosmesa") {
    setTitleBar(true);
    // The groups side by side: another group is one tap away.
    gradegrupos.setAlign(ui::Align::top);
    gradegrupos.setStyleClass("ListaGrupos");
    gradegrupos.onClick = [this] { gradegruposClick(); };

    // The quantity of the next add: minus on the left, plus on the right.
    UnimPanelQuantidade.setAlign(ui::Align::top);
    UnimPanelQuantidade.setLayout("grid");
    UnimPanelQuantidade.setColumns(3);
    UnimPanelQuantidade.setStyleClass("PainelQuantidade");
    bmenos.setCaption(R"(<i class="fa fa-minus fa-1x"></i>)"_html);
    bmenos.setStyleClass("BotaoVermelho");
    bmenos.setUi("round");
    bmenos.setGridCell(1, 1);
    bmenos.onClick = [this] { bmenosClick(); };
    // The resting value, to which adicionaDireto returns the field after each add that was
    // written.
    tquantidade.setText("1");
    tquantidade.setInputMode("decimal");
    tquantidade.setGridCell(1, 2);
    bmais.setCaption(R"(<i class="fa fa-plus fa-1x"></i>)"_html);
    bmais.setStyleClass("BotaoAzul");
    bmais.setUi("round");
    bmais.setGridCell(1, 3);
    bmais.onClick = [this] { bmaisClick(); };

    btempo.setAlign(ui::Align::top);
    btempo.setStyleClass("BotaoEscuro");
    // Stays hidden until mostraTempo finds that the session works with courses.
    btempo.setVisible(false);
    btempo.onClick = [this] { btempoClick(); };

    UnimLabel1.setCaption("Busca");
    UnimLabel1.setAlign(ui::Align::top);
    tdescricao.setAlign(ui::Align::top);
    // The same limit is passed to orders::buscaProdutos, so the field and the query agree on the
    // longest text.
    tdescricao.setMaxLength(static_cast<int>(kMaxBusca));
    tdescricao.onChange = [this] { tdescricaoChange(); };
    labelnenhumproduto.setCaption("Nenhum produto encontrado");
    labelnenhumproduto.setAlign(ui::Align::top);
    labelnenhumproduto.setVisible(false);

    grade.setAlign(ui::Align::client);
    // Its items leave room on the right for their add button.
    grade.setStyleClass("ListaProdutos");
    grade.setMask("Aguarde ...");
    grade.onClick = [this] { gradeClick(); };

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setStyleClass("TelaAzul");
    // "Sair" and "Enviar" side by side: the list keeps the height of the screen.
    UnimPanel3.setLayout("grid");
    UnimPanel3.setColumns(2);
    benviar.setCaption(R"(<i class="fa fa-check fa-1x"></i> Enviar)"_html);
    benviar.setStyleClass("BotaoVerde");
    benviar.setUi("action");
    benviar.setMask("Enviando ...");
    benviar.onClick = [this] { benviarClick(); };
    benviar.setGridCell(1, 2);
    botaoVermelho(bsairm, "Sair"_html, "Saindo ...", [this] { bsairmClick(); });
    bsairm.setGridCell(1, 1);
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
    setCaption((g.modoComanda() ? "Adicionar a Comanda " : "Adicionar a Mesa ") + g.gnumeromesa());
    // Created on the first showing and kept for later ones. The table number is asked for through
    // the function each time, not captured, so the follower keeps to the session's current choice.
    if (!aoVivo_)
        aoVivo_ = segueMesa(
            g, [this] { return geral().numeroEscolhido(); },
            [this] {
                aoVivo_->desenha();
                mostraEnviar(geral(), benviar, aoVivo_.get());
            });
    // Comes before buscaProdutos, so that esgotados_ is already set when the first list is drawn
    // with its marks.
    seguirEsgotados();
    mostraTempo();
    mostraGrupos();
    buscaProdutos();
    if (aoVivo_) aoVivo_->desenha();
    mostraEnviar(g, benviar, aoVivo_.get());
}

// tempo_ has three meanings: unset leaves the course to the product's group, 0 is no course, and
// any other value is the course chosen for the next add.
void Tfprodutosmesa::mostraTempo() {
    const orders::Tempos* tempos = geral().tempos();
    btempo.setVisible(tempos != nullptr);
    if (tempos)
        btempo.setCaption(Html{html::escape(tempo_ ? tempos->legenda(*tempo_) : "Tempo: o do grupo")});
}

// Each tap moves one step: unset becomes 1, then Tempos::seguinte gives each next value, and 0
// goes back to unset. The unset case is tested first because the other branches read the value
// inside tempo_.
void Tfprodutosmesa::btempoClick() {
    const orders::Tempos* tempos = geral().tempos();
    if (!tempos) return;
    // The group's own course first, then each course and none.
    if (!tempo_)
        tempo_ = 1;
    else if (*tempo_ == 0)
        tempo_.reset();
    else
        tempo_ = tempos->seguinte(*tempo_);
    mostraTempo();
}

// Does its work once per form; later showings return at the first check. In a session without
// sold-out marks esgotados_ stays null, which is what the other methods test before they read or
// offer marks.
void Tfprodutosmesa::seguirEsgotados() {
    Tgeral& g = geral();
    if (aoVivoEsgotados_ || !g.comEsgotados()) return;
    esgotados_ = g.extensoes()->esgotados(g.banco());
    // A mark made anywhere shows on the list at once.
    aoVivoEsgotados_ = std::make_unique<AoVivo>(session(), [this] { desenhaProdutos(false); });
    aoVivoEsgotados_->segue<EstadoEsgotados>(esgotados_);
}

// Draws the group strip with the group in tcodigo highlighted, so a caller that changes the group
// sets tcodigo first. grupos_ is emptied before the read: if that fails, the strip is hidden and
// no old index can be tapped.
void Tfprodutosmesa::mostraGrupos() {
    grupos_.clear();
    try {
        grupos_ = orders::grupos(geral().conexaousuarios);
    } catch (const std::exception& e) {
        // The groups screen underneath still leads to every group.
        log::warn(session().id(), std::string("groups not read for the product list: ") + e.what());
    }
    gradegrupos.clear();
    for (const orders::Grupo& g : grupos_)
        gradegrupos.add(Html{std::string(g.grupo == tcodigo ? R"(<span class="ativo">)" : "<span>") +
                             html::escape(trim(g.nome)) + "</span>"});
    gradegrupos.setVisible(!grupos_.empty());
}

void Tfprodutosmesa::gradegruposClick() {
    const int i = gradegrupos.itemIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= grupos_.size()) return;
    // Group and text replace each other as filters: choosing a group empties the text, and typing
    // empties the group.
    tcodigo = grupos_[static_cast<std::size_t>(i)].grupo;
    tdescricao.clear();
    mostraGrupos();
    buscaProdutos();
}

// The field's text is the only place the quantity is kept. Each tap parses it, steps it through
// orders::passoDoContador and writes it back, so typing and tapping can be mixed.
void Tfprodutosmesa::somaQuantidade(std::int64_t delta) {
    // What cannot be read counts as the stepper's own 1.
    const Fixed atual = orders::leQuantidadeDigitada(tquantidade.text()).value_or(Fixed::fromInt(1));
    tquantidade.setText(formatBrShort(orders::passoDoContador(atual, delta)));
}

void Tfprodutosmesa::bmenosClick() {
    somaQuantidade(-1);
}

void Tfprodutosmesa::bmaisClick() {
    somaQuantidade(1);
}

void Tfprodutosmesa::buscaProdutos() {
    Tgeral& g = geral();
    const std::string busca = tdescricao.text();
    // With neither a group nor a text there is nothing to search by, and the list on the screen
    // stays as it is.
    if (trim(tcodigo).empty() && trim(busca).empty()) return;

    std::optional<orders::BuscaProdutos> consulta;
    try {
        consulta = orders::buscaProdutos(tcodigo, busca, kMaxBusca);
    } catch (const std::exception& e) {
        session().errorReport("1) Erro ao carregar consulta de Produtos ", e);
        return;
    }
    // No query means that the input cannot match anything; it is shown as an empty result, not as
    // an error.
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
    // Replaced only once the read has succeeded and found something. After a failed read the old
    // products remain both here and on the screen, so taps still find the right one.
    produtos_ = std::move(lista);
    desenhaProdutos(true);
}

// Rebuilds the whole list from produtos_ without querying the products again. With leMarcas the
// marks are asked for through estado(); the live follower passes false and takes ultimo(), the
// state it was just told about.
void Tfprodutosmesa::desenhaProdutos(bool leMarcas) {
    std::shared_ptr<const EstadoEsgotados> marcas;
    if (esgotados_) {
        try {
            marcas = leMarcas ? esgotados_->estado() : esgotados_->ultimo();
        } catch (const std::exception& e) {
            // Marks are an extra: when they cannot be read, marcas stays null and the products are
            // listed without them.
            log::warn(session().id(), std::string("sold-out marks not read: ") + e.what());
        }
    }
    // Who may delete lines marks a product from here.
    const bool marca = esgotados_ && geral().clientparam2.mesaac05;
    // One class: the item leaves room for the mark button too.
    grade.setStyleClass(marca ? "ListaProdutosEsgota" : "ListaProdutos");
    grade.clear();
    for (const orders::ProdutoDaLista& p : produtos_) {
        // The item is assembled as markup, so texts from the database are escaped; a "<" in a
        // description would otherwise be taken as a tag.
        std::string h = R"(<p><span style="color: #3366ff;"> Cód: )" + html::escape(p.codigo) +
                        "</span><br>Descrição: " + html::escape(trim(p.descricao)) +
                        R"( <span style="color: #3366ff;"> R$ )" + html::escape(formatBr(p.preco, 2)) +
                        "</span>";
        const auto codigo = parseInteger(p.codigo);
        // A product without a mark, or whose code is not a whole number, gets no badge. A mark of
        // 3 is drawn as MarcaRestam, a mark of 0 as MarcaEsgotado.
        if (auto m = marcas && codigo ? marcas->de(*codigo) : std::nullopt)
            h += std::string(R"( <span class=")") + (*m > Fixed{} ? "MarcaRestam" : "MarcaEsgotado") +
                 R"(">)" + html::escape(textoDaMarca(*m)) + "</span>";
        if (marca)
            h += R"(<button type="button" class="BotaoItem BotaoEsgota" data-acao="esgota" )"
                 R"(aria-label="Esgotado"><i class="fa fa-ban fa-1x"></i></button>)";
        // gradeClick compares the data-acao names of these buttons with grade.acao(), so they must
        // be changed in both places together.
        h += R"(<button type="button" class="BotaoItem" data-acao="adiciona" aria-label="Adicionar">)"
             R"(<i class="fa fa-plus fa-1x"></i></button>)";
        grade.add(Html{h});
    }
}

void Tfprodutosmesa::tdescricaoChange() {
    // The text searches without a group. Once it is erased both filters are empty, and
    // buscaProdutos leaves the last list standing.
    tcodigo.clear();
    buscaProdutos();
}

void Tfprodutosmesa::gradeClick() {
    // The product's code is kept beside its item, in the list's order.
    const int i = grade.itemIndex();
    // An index outside produtos_ empties tcodigograde, so the code of an earlier tap is not used
    // again.
    tcodigograde = i >= 0 && static_cast<std::size_t>(i) < produtos_.size()
                       ? produtos_[static_cast<std::size_t>(i)].codigo
                       : std::string();
    if (grade.acao() == "adiciona") return adicionaDireto();
    if (grade.acao() == "esgota") {
        const auto codigo = parseInteger(tcodigograde);
        if (codigo && esgotados_)
            perguntaEsgotado(geral(), geral().clientparam2.mesaac05, *codigo,
                             trim(produtos_[static_cast<std::size_t>(i)].descricao));
        return;
    }
    // The code was taken from produtos_ above, so buscagrade no longer depends on the list or the
    // search text.
    tdescricao.clear();
    buscagrade();
}

// Adds the tapped product without another screen, using the quantity field and tempo_. Every early
// exit leaves both as the waiter set them, so the add can be tried again after a correction.
void Tfprodutosmesa::adicionaDireto() {
    Tgeral& g = geral();
    auto codigo = parseInteger(tcodigograde);
    if (!codigo) return;
    auto quantidade = orders::leQuantidadeDigitada(tquantidade.text());
    if (!quantidade || !orders::quantidadeAceita(*quantidade)) {
        session().showMessage("Quantidade inválida"_html);
        return;
    }
    std::optional<orders::ProdutoDaLinha> produto;
    try {
        // A product with variants is chosen on the picker, as a tap does.
        if (orders::temVariantes(g.conexaousuarios, *codigo)) return buscagrade();
        produto = orders::produtoParaLinha(g.conexaousuarios, *codigo, false);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar grade de Produtos ", e);
        return;
    }
    if (!produto) {
        session().showMessage("<center>Produto não encontrado ou não vendido nas mesas.</center>"_html);
        return;
    }
    if (adicionaLinhaDaSessao(g, *produto, false, *quantidade, "", tempo_) != Adicao::gravou) return;
    // Quantity and course serve a single add. After 3 of a product in course 2, the field shows 1
    // again and the course is the group's; the notice below still says 3, because it uses the
    // value parsed earlier.
    tquantidade.setText("1");
    tempo_.reset();
    mostraTempo();
    if (aoVivo_) aoVivo_->desenha();
    avisaLinhaAdicionada(g, orders::descricaoDaLinha(*produto, false), *quantidade,
                         mostraEnviar(g, benviar, aoVivo_.get()));
}

// Sends the waiting lines of the current table or tab without asking. Only naoEnviado and nada
// keep the waiter here, with the badge redrawn; any other state ends the ordering.
void Tfprodutosmesa::benviarClick() {
    const EnvioPedido r = enviaPedido(geral(), geral().tipoAtual(), true);
    // Nothing went (a colleague had sent it all, and the waiter was told who): the list stays.
    if (r.estado == EnvioPedido::naoEnviado || r.estado == EnvioPedido::nada) {
        if (aoVivo_) aoVivo_->desenha();
        mostraEnviar(geral(), benviar, aoVivo_.get());
        return;
    }
    // Sent (or the table is gone, and the map is on top already): the ordering screens are done.
    if (!isClosed()) voltaAoInicio(session());
}

void Tfprodutosmesa::onUncovered() {
    // Back from the quantity screen or the picker: a line may wait now, and a count went down.
    if (aoVivo_) aoVivo_->desenha();
    mostraEnviar(geral(), benviar, aoVivo_.get());
    // The products stay as last searched; only the marks are read afresh.
    if (esgotados_) desenhaProdutos(true);
}

bool Tfprodutosmesa::lateClick(std::string_view control) {
    return enviarJaFeito(geral(), control, benviar, geral().numeroEscolhido());
}

// Opens the next screen for the product in tcodigograde, which the caller must have set: the
// variant picker when the product has variants, otherwise the quantity screen. It serves both the
// tap on an item and the add button of a product with variants.
void Tfprodutosmesa::buscagrade() {
    Tgeral& g = geral();
    // The code comes back out of the list; only a whole number is a product.
    auto produto = parseInteger(tcodigograde);
    if (!produto) return;
    bool comVariantes = false;
    try {
        comVariantes = orders::temVariantes(g.conexaousuarios, *produto);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar grade de Produtos ", e);
        return;
    }
    if (comVariantes) {
        auto& picker = session().form<Tfgrade>();
        // The code is handed over before show(), so the picker already has it when it appears.
        picker.tcodgrade = tcodigograde;
        picker.show();
        return;
    }
    try {
        auto& quantidade = session().form<Tfquantidadeproduto>();
        quantidade.tcodigoProduto = tcodigograde;
        // This product has no variants, so one left from an earlier use of the quantity screen
        // must not go along with it.
        quantidade.tipograde.clear();
        quantidade.show();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Adição de Produtos", e);
    }
}

// The list and produtos_ are emptied together; otherwise a later change of the marks would redraw
// the products of the previous search.
void Tfprodutosmesa::nenhumProduto() {
    grade.clear();
    produtos_.clear();
    labelnenhumproduto.setVisible(true);
}

// Only closes: unlike benviarClick, it sends nothing itself.
void Tfprodutosmesa::bsairmClick() {
    close();
}

}  // namespace quorvel
