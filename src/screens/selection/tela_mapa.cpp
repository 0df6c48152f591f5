#include "screens/selection/tela_mapa.h"

#include "orders/mapas.h"
#include "orders/vista_mesas.h"
#include "platform/ui/picture.h"
#include "session/mapas_desenhados.h"
#include "session/tgeral.h"

namespace quorvel {

TelaMapa::TelaMapa(ui::Session& session, const char* form, const char* caption) : ui::Form(session, form) {
    setCaption(caption);
    setTitleBar(true);
    setColor("#ffffff");
    UnimScrollBox1.setAlign(ui::Align::client);
    UnimScrollBox1.setMask("Aguarde ...");
    // The browser flows the buttons in rows that fill its width: a tablet's as well as a phone's.
    UnimScrollBox1.setLayout("tiles");

    UnimPanel3.setAlign(ui::Align::bottom);
    UnimPanel3.setColor("#ffffff");
    UnimPanel3.setBorder(true);
    bvolta.setCaption("Voltar"_html);
    bvolta.setStyleClass("BotaoVermelho");
    bvolta.setUi("action");
    bvolta.setMask("Saindo ...");
    bvolta.onClick = [this] { bvoltaClick(); };
    setBackButton(bvolta);

    timer.setInterval(5000);
}

Tgeral& TelaMapa::geral() const {
    return Tgeral::of(session());
}

void TelaMapa::onCreate() {
    timer.setEnabled(true);
    // A change is drawn at once; a failed read is reported by the map's own timer, as before.
    aoVivo_ = std::make_unique<MapaAoVivo>(session(), geral().vistaMesas(), [this] {
        auto lido = geral().vistaMesas()->ultimo();
        if (isShown() && lido && !lido->erro) redesenha(std::move(lido));
    });
    // The kitchen's ready dishes are marked on the tiles: drawn again from the tables' last state.
    ouve_ = geral().mudancas.escuta({.redesenha =
                                         [this](const Mudancas::Mudanca& m) {
                                             if (m.oque != Mudancas::Oque::marcas || !isShown()) return false;
                                             auto lido = geral().vistaMesas()->ultimo();
                                             if (!lido || lido->erro) return false;
                                             redesenha(std::move(lido));
                                             return true;
                                         },
                                     .mostra = {}});
}

void TelaMapa::tique() {
    redesenha(geral().vistaMesas()->estado());
}

std::string TelaMapa::chaveDesenho() const {
    Tgeral& g = geral();
    std::string chave =
        name() + "|" + std::to_string(session().screenWidth()) + "|" + chaveDoBanco(g.banco());
    if (Cozinhas* cozinhas = g.cozinhas()) chave += "|" + cozinhas->quadro(g.banco())->marcas();
    return chave + "|" + parametrosDesenho();
}

void TelaMapa::redesenha(std::shared_ptr<const EstadoMesas> lido) {
    MapasDesenhados* desenhos = geral().desenhos();
    if (!desenhos || !lido || lido->erro) return desenha(false, std::move(lido));
    bool desenhou = false;
    auto foto = desenhos->de(chaveDesenho(), lido, [&] {
        desenha(false, lido);
        desenhou = true;
        return ui::Picture::of(UnimScrollBox1);
    });
    // The session that drew lets its own buttons go for the picture, like every other one.
    if (foto)
        UnimScrollBox1.showPicture(std::move(foto), [this](const std::string& nome) { acaoBotao(nome); });
    else if (!desenhou)
        desenha(false, std::move(lido));
}

void TelaMapa::onShow() {
    desenha(true, nullptr);
}

void TelaMapa::onUncovered() {
    desenha(true, nullptr);
}

std::optional<GradeMapa> TelaMapa::comecaDesenho(bool lerParametros) {
    Tgeral& g = geral();
    std::optional<GradeMapa> grade(std::in_place, UnimScrollBox1, session().screenWidth(),
                                   [this](const std::string& nome) { acaoBotao(nome); });
    if (lerParametros) {
        try {
            orders::numeroDeMesas(g.conexaousuarios, g.gusuario);
        } catch (const std::exception& e) {
            session().errorReport("Erro ao carregar Pedidos Pendentes ", e);
            return std::nullopt;
        }
        // After the operator's parameter, the buttons are those of every phone with the same map
        // (drawn here only when none drew them a moment ago).
        std::shared_ptr<const EstadoMesas> lido;
        try {
            lido = g.vistaMesas()->estado();
        } catch (const std::exception&) {
            // Drawn without it: the drawing reads again and says why.
        }
        grade.reset();
        redesenha(std::move(lido));
        return std::nullopt;
    }
    return grade;
}

void TelaMapa::bvoltaClick() {
    close();
}

}  // namespace quorvel
