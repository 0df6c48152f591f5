#include "screens/selection/fescolhemesa.h"

#include "orders/abertura.h"
#include "orders/cabecalho_travado.h"
#include "orders/model.h"
#include "orders/params.h"
#include "orders/routines.h"
#include "platform/format.h"
#include "screens/avisa_falha.h"
#include "screens/botao_vermelho.h"
#include "screens/kitchen/avisos_garcom.h"
#include "screens/ordering/feditaritem.h"
#include "screens/ordering/itens_mesa.h"
#include "screens/ordering/producao_sessao.h"
#include "screens/selection/fpeganumeromesa.h"
#include "screens/selection/volta_mapa.h"
#include "screens/tableops/ffuncoesmesa.h"
#include "screens/tableops/reabre_mesa.h"
#include "session/cabecalho.h"
#include "session/tgeral.h"

namespace quorvel {

Tfescolhemesa::Tfescolhemesa(ui::Session& session) : ui::Form(session, "fescolhemesa") {
    setTitleBar(true);
    setColor("#ffffff");
    labelinfo.setAlign(ui::Align::top);
    labelinfo.setTextAlign("center");
    painelcima.setAlign(ui::Align::top);
    painelcima.setColor("#DBE9F9");
    tnumeromesa.setAlign(ui::Align::top);
    tnumeromesa.setLimits(1, orders::kMaiorNumero);
    tnumeromesa.onExit = [this] { tnumeromesaExit(); };
    grade.setAlign(ui::Align::client);
    grade.onDblClick = [this] { gradeDblClick(); };
    grade.onClick = [this] { gradeClick(); };
    grade.setStyleClass("ItensMesa");

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    bconfirma.setStyleClass("BotaoVerde");
    bconfirma.setUi("action");
    bconfirma.setMask("Carregando tela de cadastro ...");
    bconfirma.onClick = [this] { bconfirmaClick(); };
    benviar.setCaption(R"(<i class="fa fa-check fa-1x"></i> Enviar)"_html);
    benviar.setStyleClass("BotaoAzulEscuro");
    benviar.setUi("action");
    benviar.setMask("Enviando ...");
    benviar.setVisible(false);
    benviar.onClick = [this] { benviarClick(); };
    botaoVermelho(bsairm, "Voltar"_html, "Saindo ...", [this] { bsairmClick(); });
    setBackButton(bsairm);
}

Tgeral& Tfescolhemesa::geral() const {
    return Tgeral::of(session());
}

void Tfescolhemesa::onCreate() {
    Tgeral& g = geral();
    ouve_ = ouveLinhasDaMesa(g, *this, true, [this] { buscap(); });
}

void Tfescolhemesa::onShow() {
    tnumeromesa.clear();
    if (geral().modoComanda()) {
        setCaption("Comanda ");
        labelinfo.setCaption("Digite o número da comanda ");
        bconfirma.setCaption(R"(<i class="fa fa-check fa-1x"></i> Confirmar Comanda)"_html);
    } else {
        setCaption("Mesa ");
        labelinfo.setCaption("Digite o número da mesa ");
        bconfirma.setCaption(R"(<i class="fa fa-check fa-1x"></i> Confirmar Mesa)"_html);
    }
    tnumeromesa.setText(geral().gnumeromesa());
    if (!aoVivo_)
        aoVivo_ = segueMesa(
            geral(), [this] { return numeroDigitado(); }, [this] { buscap(); });
    tnumeromesaExit();
}

std::optional<std::int64_t> Tfescolhemesa::numeroDigitado() const {
    auto n = parseInteger(tnumeromesa.text());
    if (!n || *n < 1 || *n > orders::kMaiorNumero) return std::nullopt;
    return n;
}

void Tfescolhemesa::tnumeromesaExit() {
    // Only a number a header may have becomes the session's current number.
    geral().escolheNumero(numeroDigitado());
    buscap();
}

void Tfescolhemesa::buscap() {
    if (aoVivo_) aoVivo_->desenha();
    // Only a whole number is a table: anything else lists nothing.
    const auto n = parseInteger(tnumeromesa.text());
    itens_ = carregaItensMesa(geral().conexaousuarios, grade, n,
                              n ? geral().linhasNaoImpressas(*n) : std::vector<printing::LinhaNaoImpressa>{},
                              &itens_);
    if (n && !itens_.chaves.empty()) mesaVista(geral(), *n);
    // Only while lines of the number shown wait: most numbers have nothing to send.
    const bool numeroAtual = numeroDigitado() && geral().numeroEscolhido() == numeroDigitado();
    benviar.setVisible(numeroAtual && !itens_.chaves.empty() &&
                       mostraEnviar(geral(), benviar, aoVivo_.get()) != 0 && geral().parametros.gproducao);
}

void Tfescolhemesa::benviarClick() {
    // The number shown is the one sent: the send judges under the header's lock that it is still
    // a header of this mode.
    auto n = numeroDigitado();
    if (!n) return;
    geral().escolheNumero(*n);
    if (enviaPedido(geral(), geral().tipoAtual(), true).estado == EnvioPedido::mesaMudou) return;
    buscap();
}

bool Tfescolhemesa::lateClick(std::string_view control) {
    return enviarJaFeito(geral(), control, benviar, numeroDigitado());
}

// The list and its keys are emptied together; keys left behind would no longer match what is on
// screen.
void Tfescolhemesa::limpa() {
    tnumeromesa.clear();
    grade.clear();
    itens_ = {};
}

void Tfescolhemesa::recusa(const std::string& texto) {
    session().showMessage(Html{texto});
    limpa();
}

void Tfescolhemesa::bconfirmaClick() {
    Tgeral& g = geral();
    const orders::NumeroEscolhido n = orders::confereNumeroEscolhido(
        g.conexaousuarios, tnumeromesa.text(), g.modoComanda() ? orders::Tipo::comanda : orders::Tipo::mesa,
        g.parametros.qtdmesasOuZero(), g.gusuario);
    inicialnumcomanda = n.inicial;
    switch (n.como) {
        case orders::Escolha::foraDaFaixa:
            recusa("<center>Digite um número de 1 a " + std::to_string(orders::kMaiorNumero) + "</center>");
            return;
        case orders::Escolha::excedeMesas:
            recusa("<center>Número da mesa excede a quantidade existente</center>");
            return;
        case orders::Escolha::antesDoInicio:
            recusa("<center>Número da Comanda não pode ser usado! Sequência inicial é " +
                   std::to_string(n.inicial) + " </center>");
            return;
        case orders::Escolha::zero:
            session().showMessage("<center>Digite o número<center>"_html);
            return;
        case orders::Escolha::aceito:
            break;
    }
    g.escolheNumero(n.numero);
    situacaoMesa();
}

void Tfescolhemesa::situacaoMesa() {
    Tgeral& g = geral();
    const std::int64_t numero = g.numeroEscolhido().value_or(0);
    orders::SituacaoParaAbrir situacao;
    try {
        situacao = orders::situacaoParaAbrir(
            g.conexaousuarios,
            orders::Mesa{numero, g.modoComanda() ? orders::Tipo::comanda : orders::Tipo::mesa});
    } catch (const std::exception& e) {
        // Without the state nothing may be opened or reopened.
        session().errorReport("Erro ao conferir mesa disponível ", e);
        return;
    }
    // A table's number is never served as a tab, nor reopened as one.
    if (geral().modoComanda() && situacao.como == orders::ParaAbrir::outroTipo) {
        recusa("<center>" + mensagemOutroTipo(numero, false) + "</center>");
        return;
    }
    if (situacao.como == orders::ParaAbrir::fechamento) {
        perguntaMesaFecha();
        return;
    }
    if (!geral().modoComanda()) return;
    if (!adicionaprodutosM()) return;
    try {
        session().form<Tffuncoesmesa>().showModal();
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar orcamento", e);
    }
}

bool Tfescolhemesa::adicionaprodutosM() {
    Tgeral& g = geral();
    const std::int64_t numero = g.numeroEscolhido().value_or(0);
    std::int64_t mesaassociada = 0;
    bool mesaassociadaAberta = false;
    if (orders::pedeMesaAssociada(g.conexaousuarios, g.parametros.mesaac32, numero)) {
        // Only the table confirmed now: never the one of the previous tab.
        g.diversos.reset();
        if (session().form<Tfpeganumeromesa>().showModal() != ui::ModalResult::ok) return false;
        mesaassociada = g.diversos.value_or(0);
        // Whether the table chosen was open then: if it is gone when the header is written, a
        // colleague moved or closed it meanwhile, and the tab is not tied to its old number.
        try {
            mesaassociadaAberta = orders::temCabecalho(g.conexaousuarios, mesaassociada);
        } catch (const std::exception& e) {
            avisaFalha(g, "Erro ao conferir mesa disponível ", e);
            return false;
        }
    }
    const orders::CabecalhoComanda c = cabecalhoDaSessao(g, numero, mesaassociada, mesaassociadaAberta);
    orders::Abertura r;
    try {
        r = orders::abreComanda(g.conexaousuarios, c);
    } catch (const std::exception& e) {
        avisaFalha(g, "Erro ao carregar orcamento", e);
        return false;
    }
    const std::string mesa = std::to_string(mesaassociada);
    switch (r.como) {
        case orders::AberturaComanda::eMesa:
        case orders::AberturaComanda::eMesaJunta:
            recusa("<center>" + mensagemOutroTipo(numero, false) + "</center>");
            return false;
        case orders::AberturaComanda::mesaAssociadaMudou:
            recusa("<center>A mesa " + mesa + " mudou de número ou foi encerrada</center>");
            return false;
        case orders::AberturaComanda::mesaAssociadaJunta:
            recusa("<center>A mesa " + mesa + " foi juntada à mesa " + std::to_string(r.juntaEm) +
                   "</center>");
            return false;
        case orders::AberturaComanda::mesaAssociadaComanda:
            recusa("<center>" + mensagemOutroTipo(mesaassociada, true) + "</center>");
            return false;
        case orders::AberturaComanda::jaAberta:
            if (c.cliente != "0")
                session().showMessage(Html{"<center>A comanda " + g.gnumeromesa() +
                                           " já estava aberta: o cliente não foi associado.</center>"});
            break;
        case orders::AberturaComanda::aberta:
            break;
    }
    esqueceCliente(g);
    return true;
}

void Tfescolhemesa::perguntaMesaFecha() {
    // The answer comes later: it goes to the chooser only if the chooser is still open then.
    ui::Session& s = session();
    // The callback holds the session and looks the form up when the answer arrives, because a
    // captured form pointer could be dangling by then.
    s.ask("Essa mesa está em modo fechamento,deseja reabrir a mesa?"_html, [&s](bool yes) {
        if (auto* escolha = s.findForm<Tfescolhemesa>()) escolha->ReabrirMesa(yes);
    });
}

void Tfescolhemesa::ReabrirMesa(bool AResult) {
    if (AResult) liberaMesa();
}

void Tfescolhemesa::liberaMesa() {
    if (!reabreMesa(session())) return;
    // The header is open again; nothing is written after the menu, so a number cancelled there
    // stays cancelled.
    try {
        session().form<Tffuncoesmesa>().showModal();
    } catch (const MesaMudou&) {
        // Gone meanwhile: the menu's own actions told the waiter.
    } catch (const std::exception& e) {
        session().errorReport("Erro ao carregar tela de Cadastro de cliente", e);
    }
}

void Tfescolhemesa::gradeDblClick() {
    // The line's keys come from the list read with the items, by the tapped index.
    auto linha = chaveDoItem(itens_, grade.itemIndex());
    // A tap that matches no listed line does nothing.
    if (!linha) return;
    session().form<Tfeditaritem>().abre(*linha);
}

void Tfescolhemesa::gradeClick() {
    // One tap opens the line. The browser drops the second tap of a habitual double tap, whose
    // first tap was on this screen, once the details are on top.
    gradeDblClick();
}

void Tfescolhemesa::bsairmClick() {
    // The waiter gave up this opening: the customer picked for it goes too.
    esqueceCliente(geral());
    close();
}

void Tfescolhemesa::onUncovered() {
    buscap();
}

void Tfescolhemesa::onClose() {
    geral().trabalhaComMesas();
}

}  // namespace quorvel
