/*
 * Draws the orders waiting at a set of stations as cards and turns taps into ready marks and their
 * undoing. `mostra` must come first: it sets the stations, the shared view and board, and the live
 * subscriptions that call `desenha`. `desenha` rebuilds the cards, totals, held lines and undo
 * strip from one state, with cancellations taken from the board. A tap goes through `marca`, which
 * writes to the database, then tells the board and the phones, and redraws; `desfaz` goes the
 * other way. `naTela_` and `sairam_` remember which lines each button stood for, so that a tap on
 * a button already removed can still be answered.
 */
#include "screens/kitchen/fcozinha.h"

#include <algorithm>
#include <cstdio>

#include "orders/tempos.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/pergunta_esgotado.h"
#include "session/tgeral.h"
#include "session/turno.h"

namespace quorvel {
namespace {

// The recall strip holds at most this many orders, the latest first.
constexpr std::size_t kMaxDesfaz = 6;
// Taps on lines that left the screen are answered for this many of them.
constexpr std::size_t kMaxSairam = 64;

std::string hhmm(const DateTime& t) {
    // The remainders keep each number to two digits, so "23:59" and its terminator fit the buffer.
    char b[8];
    std::snprintf(b, sizeof b, "%02d:%02d", t.time.hour % 100, t.time.minute % 100);
    return b;
}

std::string nomeDoPedido(std::int64_t numero, bool comanda) {
    return (comanda ? "Comanda " : "Mesa ") + std::to_string(numero);
}

const char* classeDaEspera(orders::Espera e) {
    switch (e) {
        case orders::Espera::atencao:
            return "CozinhaAtencao";
        case orders::Espera::atrasada:
            return "CozinhaAtrasada";
        default:
            return "CozinhaNova";
    }
}

// Descriptions and notes come from the order and are escaped here, because the result is inserted
// as markup. With `alerta` the notes take the warning style; otherwise they appear only when there
// are some.
Html legendaDaLinha(const LinhaCozinha& l, bool cancelada, bool alerta) {
    std::string h = R"(<span class="ck-qtd">)" + html::escape(formatBrShort(l.quantidade)) + "</span>";
    h += R"(<span class="ck-prato">)" + html::escape(l.descricao) + "</span>";
    if (alerta)
        h += R"(<span class="ck-nota ck-alerta"><i class="fa fa-exclamation-triangle"></i> )" +
             html::escape(l.notas) + "</span>";
    else if (!l.notas.empty())
        h += R"(<span class="ck-nota">)" + html::escape(l.notas) + "</span>";
    if (cancelada) h += R"(<span class="ck-cancelado">CANCELADO</span>)";
    return Html{h};
}

}  // namespace

Tfcozinha::Tfcozinha(ui::Session& session) : ui::Form(session, "fcozinha") {
    setCaption("Cozinha");
    setTitleBar(false);
    setColor("#1f2633");

    painelTopo.setAlign(ui::Align::top);
    painelTopo.setLayout("float");
    painelTopo.setStyleClass("CozinhaTopo");
    ltitulo.setStyleClass("CozinhaTitulo");
    bdesfaz.setCaption(R"(<i class="fa fa-undo"></i> Desfazer)"_html);
    bdesfaz.setStyleClass("CozinhaDesfazer");
    bdesfaz.onClick = [this] { bdesfazClick(); };

    painelDesfaz.setAlign(ui::Align::top);
    painelDesfaz.setLayout("float");
    painelDesfaz.setStyleClass("CozinhaFaixaDesfaz");
    painelDesfaz.setVisible(false);

    painelTotais.setAlign(ui::Align::top);
    painelTotais.setLayout("float");
    painelTotais.setStyleClass("CozinhaTotais");

    painelAguardando.setAlign(ui::Align::top);
    painelAguardando.setLayout("float");
    painelAguardando.setStyleClass("CozinhaAguardando");
    painelAguardando.setVisible(false);

    cartoes.setAlign(ui::Align::client);
    cartoes.setStyleClass("CozinhaCartoes");
    cartoes.setMask("Aguarde ...");
    lvazio.setCaption("Nenhum pedido em produção");
    lvazio.setStyleClass("CozinhaVazio");

    // The interval is only set here; the timer starts in `onCreate`.
    timer.setInterval(kIntervalo);
    timer.onTimer = [this] { timerTimer(); };
}

Tgeral& Tfcozinha::geral() const {
    return Tgeral::of(session());
}

void Tfcozinha::onCreate() {
    timer.setEnabled(true);
}

// The view and the board are assigned before the subscriptions, since the callback reads `vista_`.
// The caption is set before the first drawing because `desenha` builds the title from it.
void Tfcozinha::mostra(std::vector<EstacaoCozinha> estacoes, orders::RotaProducao rota) {
    Tgeral& g = geral();
    estacoes_ = std::move(estacoes);
    rota_ = std::move(rota);
    vista_ = g.cozinhas()->vista(g.banco());
    quadro_ = g.cozinhas()->quadro(g.banco());
    // A change of the waiting lines or of what the displays share is drawn at once.
    aoVivo_ = std::make_unique<AoVivo>(session(), [this] {
        // Uses the state already read instead of asking for another, and skips the work while
        // another screen is in front.
        if (isShown()) desenha(vista_->ultimo());
    });
    aoVivo_->segue<EstadoCozinha>(vista_);
    aoVivo_->guarda(quadro_->inscreve(aoVivo_->aviso()));
    // When sold-out marks are off, `esgotados_` stays null, and `desenhaTotais` takes that as the
    // sign to draw plain labels.
    if (g.comEsgotados()) {
        esgotados_ = g.extensoes()->esgotados(g.banco());
        aoVivo_->segue<EstadoEsgotados>(esgotados_);
    }
    std::string nomes;
    for (const auto& e : estacoes_) nomes += (nomes.empty() ? "" : " · ") + e.nome;
    setCaption(nomes);
    show();
    desenha();
}

// A caller that has a state passes it; null makes the view supply one. Both the reading and
// `confirma` can throw, and this happens before anything on the screen is freed, which is why a
// failure leaves the old cards in place.
void Tfcozinha::desenha(std::shared_ptr<const EstadoCozinha> lido) {
    if (!vista_) return;
    std::shared_ptr<const EstadoCozinha> estado;
    try {
        estado = lido ? std::move(lido) : vista_->estado();
        estado->confirma();
    } catch (const std::exception& e) {
        // The cards stay as they were; the title says the display is behind.
        ltitulo.setCaption(caption() + " — sem conexão com o banco de dados");
        log::warn(session().id(), std::string("kitchen display not refreshed: ") + e.what());
        return;
    }
    const DateTime agora = session().now();
    // Recorded only once the state is confirmed, so after a failed drawing the timer still sees an
    // older minute and tries again.
    minutoDesenhado_ = minutosLocais(agora);
    const orders::QuadroDaEstacao q = orders::montaQuadro(*estado, quadro_->cancelamentos(), estacoes_, rota_,
                                                          geral().cozinhas()->configuracao(), agora);
    // Built from `caption()`, the station names, and not from the present title, so the counts do
    // not pile up and the connection warning disappears with the first good drawing.
    ltitulo.setCaption(caption() + " — " + std::to_string(q.cartoes.size()) +
                       (q.cartoes.size() == 1 ? " pedido · " : " pedidos · ") + hhmm(agora));
    cartoes.freeOwnedChildren();
    // The previous buttons are set aside before the cards fill `naTela_` anew. A moved-from map
    // has no promised content, hence the explicit clear.
    std::map<std::string, std::vector<LinhaCozinha>> antes = std::move(naTela_);
    naTela_.clear();
    lvazio.setVisible(q.cartoes.empty());
    for (const orders::Cartao& c : q.cartoes) desenhaCartao(c);
    // Buttons drawn before and not now join the end of `sairam_`, and the oldest falls off beyond
    // the limit. A button that is still drawn is skipped, since its entry in `naTela_` is already
    // the current one.
    for (auto& [nome, linhas] : antes) {
        if (naTela_.count(nome)) continue;
        sairam_.emplace_back(nome, std::move(linhas));
        if (sairam_.size() > kMaxSairam) sairam_.pop_front();
    }
    desenhaTotais(q);
    desenhaAguardando(q);
    desenhaDesfaz();
}

void Tfcozinha::desenhaCartao(const orders::Cartao& c) {
    // Table 5 with control number 812 gives "5_812", hence "h_5_812" for the header button. The
    // name depends only on the order, not on its position, so it is the same at every drawing and
    // can identify a late tap.
    const std::string chave = std::to_string(c.numero) + "_" + std::to_string(c.ncontrole);
    auto& cartao = cartoes.add<ui::Panel>("c_" + chave);
    cartao.setStyleClass(classeDaEspera(c.espera));
    const std::vector<LinhaCozinha> aFazer = c.aFazer();

    auto& cabeca = cartao.add<ui::Button>("h_" + chave);
    cabeca.setStyleClass("CozinhaCabeca");
    std::string h = R"(<span class="ck-mesa">)" + html::escape(nomeDoPedido(c.numero, c.comanda)) + "</span>";
    if (c.alerta)
        h += R"(<span class="ck-alerta-pedido"><i class="fa fa-exclamation-triangle"></i> ATENÇÃO</span>)";
    h += R"(<span class="ck-tempo">)" + std::to_string(c.minutos) + " min</span>";
    h += R"(<span class="ck-info">Pedido )" + std::to_string(c.ncontrole) + " · " +
         html::escape(c.nomeVendedor) + " · " + hhmm(c.enviado) + "</span>";
    cabeca.setCaption(Html{h});
    // A tap on the header marks every line still to be made. A card that holds only cancellations
    // gets no action here and no entry in `naTela_`.
    if (!aFazer.empty()) {
        cabeca.onClick = [this, aFazer] { marca(aFazer); };
        naTela_[cabeca.name()] = aFazer;
    }

    for (const orders::ItemCartao& i : c.itens) {
        const LinhaCozinha& l = i.linha;
        // Cancelled lines are named by the cancellation's id and stay out of `naTela_`, so a late
        // tap on one can never mark anything ready.
        if (i.cancelamento) {
            auto& b = cartao.add<ui::Button>("x_" + std::to_string(i.cancelamento));
            b.setStyleClass("CozinhaCancelada");
            b.setCaption(legendaDaLinha(l, true, false));
            // A tap says the cook saw it: it leaves every display.
            b.onClick = [this, id = i.cancelamento] {
                quadro_->dispensa(id);
                // The last state is enough: only the board's cancellations changed, and `desenha`
                // asks for those afresh.
                desenha(vista_->ultimo());
            };
            continue;
        }
        auto& b = cartao.add<ui::Button>("l_" + std::to_string(l.numero) + "_" + std::to_string(l.sequencia));
        b.setStyleClass("CozinhaLinha");
        b.setCaption(legendaDaLinha(l, false, i.alerta));
        b.onClick = [this, l] { marca({l}); };
        naTela_[b.name()] = {l};
    }
    // The order's ticket again, for a jam or a ticket lost at the pass; a station without paper has none.
    if (std::all_of(aFazer.begin(), aFazer.end(),
                    [&](const LinhaCozinha& l) { return orders::soNaTela(l, estacoes_, rota_); }))
        return;
    // Reached only when some line still to be made is not for the screen alone. `all_of` is true
    // for an empty list, so a card of cancellations only has already returned.
    auto& r = cartao.add<ui::Button>("r_" + chave);
    r.setStyleClass("CozinhaReimprimir");
    r.setCaption(R"(<i class="fa fa-print"></i> Reimprimir)"_html);
    r.onClick = [this, mesa = orders::Mesa{c.numero, c.comanda ? orders::Tipo::comanda : orders::Tipo::mesa},
                 aFazer] { reimprime(mesa, aFazer); };
}

void Tfcozinha::reimprime(const orders::Mesa& mesa, const std::vector<LinhaCozinha>& linhas) {
    // Only the keys of the lines are passed on: table, sequence and product code.
    std::vector<orders::LinhaDaMesa> chaves;
    for (const LinhaCozinha& l : linhas) chaves.push_back({l.numero, l.sequencia, l.codigo});
    reimprimePedido(geral(), mesa, std::move(chaves), true);
}

void Tfcozinha::desenhaTotais(const orders::QuadroDaEstacao& q) {
    painelTotais.freeOwnedChildren();
    painelTotais.setVisible(!q.totais.empty());
    auto& rotulo = painelTotais.add<ui::Label>("ltotais");
    rotulo.setCaption("A fazer:");
    rotulo.setStyleClass("CozinhaTotaisRotulo");
    // Numbers the controls by position, "t_0", "t_1" and so on, as a total belongs to no single
    // order line.
    int n = 0;
    if (!esgotados_) {
        for (const auto& t : q.totais) {
            auto& l = painelTotais.add<ui::Label>("t_" + std::to_string(n++));
            l.setCaption(formatBrShort(t.quantidade) + " " + t.descricao);
            l.setStyleClass("CozinhaTotal");
        }
        return;
    }
    std::shared_ptr<const EstadoEsgotados> marcas;
    // A failure here costs only the marks: `marcas` stays null and the totals are still drawn,
    // each with its tap.
    try {
        marcas = esgotados_->estado();
    } catch (const std::exception& e) {
        log::warn(session().id(), std::string("sold-out marks not read: ") + e.what());
    }
    // A tap on a dish asks how many are left: a cook marks it sold out from here.
    for (const auto& t : q.totais) {
        auto& b = painelTotais.add<ui::Button>("t_" + std::to_string(n++));
        std::string h = html::escape(formatBrShort(t.quantidade) + " " + t.descricao);
        // A dish without a mark shows nothing extra. A mark of 3 takes the "ck-restam" style, and
        // a mark of 0 the "ck-esgotado" one.
        if (auto m = marcas ? marcas->de(t.produto) : std::nullopt)
            h += std::string(R"(<span class=")") + (*m > Fixed{} ? "ck-restam" : "ck-esgotado") + R"(">)" +
                 html::escape(textoDaMarca(*m)) + "</span>";
        b.setCaption(Html{h});
        b.setStyleClass("CozinhaTotal");
        b.onClick = [this, produto = t.produto, descricao = t.descricao] {
            perguntaEsgotado(geral(), true, produto, descricao);
        };
    }
}

void Tfcozinha::desenhaAguardando(const orders::QuadroDaEstacao& q) {
    painelAguardando.freeOwnedChildren();
    painelAguardando.setVisible(!q.aguardando.empty());
    if (q.aguardando.empty()) return;
    auto& rotulo = painelAguardando.add<ui::Label>("laguardando");
    rotulo.setCaption("Aguardando:");
    rotulo.setStyleClass("CozinhaTotaisRotulo");
    // These lines are plain labels with no tap and no entry in `naTela_`, so they cannot be marked
    // ready from this panel.
    for (const LinhaCozinha& l : q.aguardando) {
        auto& a = painelAguardando.add<ui::Label>("a_" + std::to_string(l.numero) + "_" +
                                                  std::to_string(l.sequencia));
        a.setCaption(nomeDoPedido(l.numero, l.comanda) + " · " + orders::Tempos::ordinal(l.tempo) +
                     " tempo: " + formatBrShort(l.quantidade) + " " + l.descricao);
        a.setStyleClass("CozinhaRetida");
    }
}

void Tfcozinha::desenhaDesfaz() {
    // This local list must outlive `daqui`, which points into it.
    const std::vector<Pronto> prontos = quadro_->prontos();
    std::vector<const Pronto*> daqui;
    for (const Pronto& p : prontos) {
        bool nosso = false;
        for (const auto& l : p.linhas) nosso = nosso || orders::daEstacao(l.linha, estacoes_, rota_);
        // One line of these stations is enough for the order to appear, and its button then lists
        // and undoes all the lines marked with it. The first six in the board's order are kept, so
        // the badge never exceeds 6.
        if (nosso && daqui.size() < kMaxDesfaz) daqui.push_back(&p);
    }
    bdesfaz.setBadge(daqui.empty() ? "" : std::to_string(daqui.size()));
    bdesfaz.setEnabled(!daqui.empty());
    // Closes the strip when it runs empty, so that the next ready order does not open it unasked.
    if (daqui.empty()) desfazAberto_ = false;
    painelDesfaz.setVisible(desfazAberto_);
    painelDesfaz.freeOwnedChildren();
    for (const Pronto* p : daqui) {
        // `front` is valid because an order enters `daqui` only after one of its lines matched.
        const LinhaCozinha& l = p->linhas.front().linha;
        auto& b = painelDesfaz.add<ui::Button>("d_" + std::to_string(p->id));
        b.setStyleClass("CozinhaDesfazPedido");
        std::string h = "<span><b>" + html::escape(nomeDoPedido(l.numero, l.comanda)) + "</b> · Pedido " +
                        std::to_string(l.ncontrole) + " · pronto às " + hhmm(p->quando) + "<br>";
        for (std::size_t i = 0; i < p->linhas.size(); ++i)
            h += (i ? ", " : "") + html::escape(formatBrShort(p->linhas[i].linha.quantidade) + " " +
                                                p->linhas[i].linha.descricao);
        b.setCaption(Html{h + "</span>"});
        // Holds the id and not the pointer, which dies with the local list; by the time of the tap
        // another display may have undone the order.
        b.onClick = [this, id = p->id] { desfaz(id); };
    }
}

void Tfcozinha::bdesfazClick() {
    // Only shows or hides the panel: its buttons are already there, since `desenhaDesfaz` builds
    // them even while it is closed.
    desfazAberto_ = !desfazAberto_;
    painelDesfaz.setVisible(desfazAberto_);
}

void Tfcozinha::timerTimer() {
    // Within the minute nothing shown has aged; a change of the orders is drawn when it comes.
    if (minutosLocais(session().now()) == minutoDesenhado_) return;
    // Ageing the cards needs no new reading. If no state was read yet, the null passed on makes
    // `desenha` ask for one.
    desenha(vista_ ? vista_->ultimo() : nullptr);
}

// Answers a tap whose button a redraw removed first, for instance when an order leaves just as the
// cook touches it. The search runs from the newest entry, since one name can have left more than
// once. False means the control is not remembered here.
bool Tfcozinha::lateClick(std::string_view control) {
    for (auto it = sairam_.rbegin(); it != sairam_.rend(); ++it)
        if (it->first == control) {
            // Copied because `marca` redraws, which can add to `sairam_` and drop its oldest
            // entry, perhaps this very one.
            const std::vector<LinhaCozinha> linhas = it->second;
            marca(linhas);
            return true;
        }
    return false;
}

// The database decides first, and only the lines it reports as newly marked reach the board and
// the phones. On an error neither hears anything, so they never show a mark that was not written.
void Tfcozinha::marca(const std::vector<LinhaCozinha>& linhas) {
    Tgeral& g = geral();
    orders::Marcacao m;
    try {
        m = orders::marcaPronto(g.conexaousuarios, linhas);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao marcar o pedido como pronto", e);
        return;
    }
    if (!m.marcadas.empty()) {
        quadro_->pronto(m.marcadas);
        avisaProntos(g, m.marcadas, estacoes_, rota_);
        log::info(session().id(), std::to_string(m.marcadas.size()) + " line(s) of table " +
                                      std::to_string(m.marcadas.front().linha.numero) + " marked ready");
    }
    if (!m.sumiram.empty())
        session().notice("Cozinha",
                         m.sumiram.size() == 1
                             ? "Este item não está mais no pedido (cancelado ou transferido); nada foi "
                               "marcado."
                             : std::to_string(m.sumiram.size()) +
                                   " itens não estão mais no pedido (cancelados ou transferidos); "
                                   "não foram marcados.");
    // Said only when the tap achieved nothing. If two of three lines are marked now and the third
    // already was, the cook sees no message.
    if (!m.jaProntas.empty() && m.marcadas.empty())
        session().notice("Cozinha", "Já marcado como pronto em outra tela.");
    desenha();
}

void Tfcozinha::desfaz(std::uint64_t id) {
    Tgeral& g = geral();
    // Taking the entry off the board before touching the database claims it: a second display
    // tapping the same order gets nothing back and stops at the notice below.
    auto pronto = quadro_->retira(id);
    if (!pronto) {
        session().notice("Cozinha", "Este pedido já foi desfeito ou o tempo para desfazer acabou.");
        desenha();
        return;
    }
    orders::Desfeito d;
    try {
        d = orders::desfazPronto(g.conexaousuarios, pronto->linhas);
    } catch (const std::exception& e) {
        // Nothing changed: the order can be taken back again.
        quadro_->pronto(pronto->linhas);
        session().errorReport("Erro ao desfazer o pedido pronto", e);
        return;
    }
    // An undo can be partial: lines that did not return are counted for the cook, while the others
    // go back to waiting.
    if (!d.sumiram.empty())
        session().notice("Cozinha", std::to_string(d.sumiram.size()) +
                                        (d.sumiram.size() == 1 ? " item não voltou" : " itens não voltaram") +
                                        ": cancelado, transferido ou desmarcado em outro lugar.");
    // The phones are told only when some line really came back; the first one supplies the table
    // number.
    if (!d.voltaram.empty()) atualizaGarcons(g, d.voltaram.front().numero);
    desenha();
}

}  // namespace quorvel
