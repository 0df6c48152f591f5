#include "screens/ordering/fmesa.h"

#include "orders/abertura.h"
#include "orders/cabecalho_travado.h"
#include "orders/model.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "platform/html.h"
#include "platform/log.h"
#include "screens/avisa_falha.h"
#include "screens/botao_vermelho.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/ordering/feditaritem.h"
#include "screens/ordering/fgrupos.h"
#include "screens/ordering/itens_mesa.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/selection/volta_mapa.h"
#include "screens/tableops/ffuncoesmesa.h"
#include "screens/tableops/reabre_mesa.h"
#include "session/cabecalho.h"
#include "session/tgeral.h"

namespace quorvel {

Tfmesa::Tfmesa(ui::Session& session) : ui::Form(session, "fmesa") {
    setTitleBar(true);
    setColor("#ffffff");
    // A dialog over the map on a tablet; on a phone the sizing leaves a margin of 15 pixels each side.
    setSize(420, 640);

    UnimPanel1.setAlign(ui::Align::client);
    UnimPanel1.setColor("#ffffff");
    grade.setAlign(ui::Align::client);
    grade.setMask("Aguarde ...");
    grade.onDblClick = [this] { gradeDblClick(); };
    grade.onClick = [this] { gradeClick(); };
    grade.setStyleClass("ItensMesa");

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    bconfirma.setCaption(R"(<i class="fa fa-check fa-1x"></i> Confirmar Mesa)"_html);
    bconfirma.setStyleClass("BotaoVerde");
    bconfirma.setUi("action");
    bconfirma.setMask("Aguarde ...");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    for (ui::Panel* linha : {&UnimPanelPedido, &UnimPanelMesa}) {
        linha->setLayout("grid");
        linha->setColumns(2);
        linha->setStyleClass("LinhaBotoes");
    }
    bconfirma.setGridCell(1, 1);
    bsairm.setGridCell(1, 2);
    badicionar.setGridCell(1, 1);
    benviar.setGridCell(1, 2);
    badicionar.setCaption(R"(<i class="fa fa-plus-square-o fa-1x"></i> Adicionar Produtos)"_html);
    badicionar.setStyleClass("BotaoAzulEscuro");
    badicionar.setUi("action");
    badicionar.setMask("Aguarde ...");
    badicionar.onClick = [this] { badicionarClick(); };
    benviar.setCaption(R"(<i class="fa fa-check fa-1x"></i> Enviar)"_html);
    benviar.setStyleClass("BotaoVerde");
    benviar.setUi("action");
    benviar.setMask("Enviando ...");
    benviar.onClick = [this] { benviarClick(); };
    bdisparar.setStyleClass("BotaoLaranja");
    bdisparar.setUi("action");
    bdisparar.setMask("Enviando ...");
    bdisparar.setVisible(false);
    bdisparar.onClick = [this] { bdispararClick(); };
    botaoVermelho(bsairm, "Voltar"_html, "Saindo ...", [this] { bsairmClick(); });
    setBackButton(bsairm);
    ltotal.setTextAlign("center");
}

Tgeral& Tfmesa::geral() const {
    return Tgeral::of(session());
}

void Tfmesa::onCreate() {
    fitToScreen(30);
    Tgeral& g = geral();
    ouve_ = ouveLinhasDaMesa(g, *this, false, [this] { buscaitens(); });
}

void Tfmesa::onShow() {
    setCaption("Mesa " + geral().gnumeromesa());
    if (!aoVivo_)
        aoVivo_ = segueMesa(
            geral(), [this] { return geral().numeroEscolhido(); }, [this] { buscaitens(); });
    buscaitens();
    geral().avisaImpressoesDesistidas();
}

void Tfmesa::buscaitens() {
    Tgeral& g = geral();
    if (aoVivo_) aoVivo_->desenha();
    const auto& n = g.numeroEscolhido();
    const orders::Tempos* tempos = g.tempos();
    itens_ = carregaItensMesa(g.conexaousuarios, grade, n,
                              n ? g.linhasNaoImpressas(*n) : std::vector<printing::LinhaNaoImpressa>{},
                              &itens_, tempos);
    ltotal.setCaption(rodapeItens(itens_));
    tempoRetido_ = 0;
    if (tempos && n && itens_.lidos) {
        try {
            tempoRetido_ = orders::proximoTempoRetido(g.conexaousuarios, *n);
        } catch (const std::exception& e) {
            log::warn(session().id(), std::string("held course not read: ") + e.what());
        }
    }
    bdisparar.setVisible(tempoRetido_ > 0 && g.parametros.gproducao);
    if (tempoRetido_ > 0)
        bdisparar.setCaption(Html{R"(<i class="fa fa-fire fa-1x"></i> Disparar )" +
                                  html::escape(orders::Tempos::ordinal(tempoRetido_)) + " tempo"});
    // Here only while something waits: most tables have nothing to send. Lines that could not be
    // read are not known to wait, nor known to be sent.
    const bool enviar =
        itens_.lidos && mostraEnviar(g, benviar, aoVivo_.get()) != 0 && g.parametros.gproducao;
    benviar.setVisible(enviar);
    UnimPanelPedido.setColumns(enviar ? 2 : 1);
    if (n) mesaVista(g, *n);
}

void Tfmesa::gradeDblClick() {
    // The line's keys come from the list read with the items, by the tapped index.
    auto linha = chaveDoItem(itens_, grade.itemIndex());
    if (!linha) return;
    tcodigo = std::to_string(linha->codigo);
    tsequencia = std::to_string(linha->sequencia);
    session().form<Tfeditaritem>().abre(*linha);
}

void Tfmesa::gradeClick() {
    // One tap opens the line. The browser drops the second tap of a habitual double tap, whose
    // first tap was on this screen, once the details are on top.
    gradeDblClick();
}

bool Tfmesa::lateClick(std::string_view control) {
    return enviarJaFeito(geral(), control, benviar, geral().numeroEscolhido());
}

void Tfmesa::bconfirmaClick() {
    situacaodaMesa();
}

void Tfmesa::situacaodaMesa() {
    abreMesa(false);
}

void Tfmesa::badicionarClick() {
    abreMesa(true);
}

void Tfmesa::bdispararClick() {
    if (tempoRetido_ < 1) return;
    if (disparaTempo(geral(), tempoRetido_).estado == EnvioPedido::mesaMudou) return;
    buscaitens();
}

void Tfmesa::benviarClick() {
    if (enviaPedido(geral(), orders::Tipo::mesa, true).estado == EnvioPedido::mesaMudou) return;
    buscaitens();
}

void Tfmesa::abreMesa(bool pedir) {
    Tgeral& g = geral();
    orders::SituacaoParaAbrir situacao;
    orders::Mesa mesa;
    try {
        mesa = g.mesaAtual();
        situacao = orders::situacaoParaAbrir(g.conexaousuarios, mesa);
    } catch (const MesaMudou& e) {
        avisaFalha(g, "Erro ao conferir mesa disponível ", e);
        return;
    } catch (const std::exception& e) {
        // Without the state the table is neither opened nor offered for reopening.
        session().errorReport("Erro ao conferir mesa disponível ", e);
        return;
    }
    try {
        // A number of the other kind is refused before the reopen question; the opening itself
        // judges it again under the header's lock.
        switch (situacao.como) {
            case orders::ParaAbrir::outroTipo:
                throw NumeroDeOutroTipo(mesa.numero, situacao.comanda);
            case orders::ParaAbrir::fechamento:
                perguntaMesaFechada();
                return;
            case orders::ParaAbrir::juntada:
            case orders::ParaAbrir::livre:
            case orders::ParaAbrir::aberta:
                break;
        }
        insertFecorca();
        close();
        if (pedir) {
            try {
                session().form<Tfgrupos>().show();
            } catch (const std::exception& e) {
                session().errorReport("Erro ao carregar tela de Grupos", e);
            }
            return;
        }
        session().form<Tffuncoesmesa>().showModal();
    } catch (const MesaMudou& e) {
        // The customer picked for this opening goes with it.
        esqueceCliente(g);
        avisaFalha(g, "Erro ao carregar tela de Cadastro de cliente", e);
        voltaAoMapa(session());
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Cadastro de cliente", e);
    }
}

void Tfmesa::insertFecorca() {
    Tgeral& g = geral();
    const bool comCliente = temCliente(g);
    bool gravou = false;
    try {
        const orders::Mesa mesa = g.mesaAtual();
        // Any refusal goes to the caller, and the functions menu does not open.
        gravou = orders::abreMesa(g.conexaousuarios, mesa.numero, cabecalhoMesaDaSessao(g, mesa));
    } catch (...) {
        esqueceCliente(g);
        throw;
    }
    // The pick served this opening; the next table starts without a customer.
    esqueceCliente(g);
    if (comCliente && !gravou)
        session().showMessage(Html{"<center>A mesa " + html::escape(g.gnumeromesa()) +
                                   " já estava aberta: o cliente não foi associado.</center>"});
}

void Tfmesa::perguntaMesaFechada() {
    session().ask("Essa mesa está em modo fechamento,deseja reabrir a mesa?"_html,
                  [this](bool yes) { abrirMesaFechada(yes); });
}

void Tfmesa::abrirMesaFechada(bool AResult) {
    // A table in closing keeps its header: a customer picked for it is not written anywhere.
    esqueceCliente(geral());
    close();
    if (AResult) liberarMesa();
}

void Tfmesa::liberarMesa() {
    if (!reabreMesa(session())) return;
    // The header was just reopened: nothing is written after the menu, so a table cancelled there
    // stays cancelled.
    try {
        session().form<Tffuncoesmesa>().showModal();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Cadastro de cliente", e);
    }
}

void Tfmesa::bsairmClick() {
    close();
}

void Tfmesa::onUncovered() {
    buscaitens();
}

}  // namespace quorvel
