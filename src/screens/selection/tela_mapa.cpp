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
    // When the session shows nothing else new, a change waits for the phone that draws the new
    // picture, whose round brings it to this browser without waking the session (most phones).
    std::function<AoVivo::Decisao(const std::shared_ptr<ui::Session>&, const AoVivo::Retorno&)> semAcordar;
    if (auto desenhos = geral().desenhosPartilhados())
        semAcordar = [mostrado = mostrado_, desenhos,
                      vista = std::weak_ptr<VistaMesas>(geral().vistaMesas())](
                         const std::shared_ptr<ui::Session>& sessao, const AoVivo::Retorno& retorno) {
            return espera(mostrado, desenhos, vista, sessao, retorno);
        };
    aoVivo_ = std::make_unique<MapaAoVivo>(
        session(), geral().vistaMesas(),
        [this] {
            auto lido = geral().vistaMesas()->ultimo();
            if (isShown() && lido && !lido->erro) redesenha(std::move(lido));
        },
        std::move(semAcordar));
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
    const std::string chave = chaveDesenho();
    auto foto = desenhos->de(chave, lido, [&] {
        desenha(false, lido);
        desenhou = true;
        return ui::Picture::of(UnimScrollBox1);
    });
    // The session that drew lets its own buttons go for the picture, like every other one.
    if (foto) {
        UnimScrollBox1.showPicture(foto, [this](const std::string& nome) { acaoBotao(nome); });
        std::lock_guard lock(mostrado_->mutex);
        mostrado_->chave = chave;
        mostrado_->foto = std::move(foto);
        mostrado_->atividade = session().activity();
    } else if (!desenhou) {
        desenha(false, std::move(lido));
    }
}

AoVivo::Decisao TelaMapa::espera(const std::shared_ptr<Mostrado>& mostrado,
                                 const std::shared_ptr<MapasDesenhados>& desenhos,
                                 const std::weak_ptr<VistaMesas>& vista,
                                 const std::shared_ptr<ui::Session>& sessao, const AoVivo::Retorno& retorno) {
    std::string chave;
    std::shared_ptr<const ui::Picture> foto;
    std::uint64_t atividade = 0;
    {
        std::lock_guard lock(mostrado->mutex);
        chave = mostrado->chave;
        foto = mostrado->foto;
        atividade = mostrado->atividade;
    }
    // The session did something since it showed this picture: it redraws as it always did.
    if (!foto || sessao->activity() != atividade) return {};
    std::weak_ptr<ui::Session> fraca = sessao;
    auto leva = [mostrado, fraca, atividade, antes = foto,
                 acorda = retorno.acorda](MapasDesenhados::Desenho depois) {
        auto s = fraca.lock();
        if (!s) return;
        if (depois && s->advancePicture(atividade, antes, depois)) {
            std::lock_guard lock(mostrado->mutex);
            if (mostrado->foto == antes && mostrado->atividade == atividade) mostrado->foto = depois;
            return;
        }
        acorda();
    };
    auto ronda = desenhos->espera(chave, vista, MapasDesenhados::Seguidor{retorno.solta, std::move(leva)});
    // Another phone draws it; else this one does, and its round brings it to those that wait.
    if (!ronda) return {.acorda = false, .segura = nullptr};
    return {.acorda = true, .segura = std::move(ronda)};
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
