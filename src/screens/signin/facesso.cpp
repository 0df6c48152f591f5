#include "screens/signin/facesso.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/log.h"
#include "screens/menu/fmain.h"
#include "session/entrada.h"
#include "session/tgeral.h"

namespace quorvel {
namespace {
constexpr int kCookieDays = 365;
constexpr const char* kAtendenteNaoAchado =
    "<center>Não achei nenhum Atendente/Garçom com esta identificação,tente novamente<center>";
constexpr const char* kMuitasTentativas =
    "<center>Muitas tentativas sem sucesso. Aguarde alguns minutos e tente novamente.</center>";

std::string param(const std::map<std::string, std::string>& p, const char* name) {
    auto it = p.find(name);
    return it == p.end() ? std::string() : it->second;
}
}  // namespace

Tfacesso::Tfacesso(ui::Session& session) : ui::Form(session, "facesso") {
    setCaption("Quorvel");
    setTitleBar(false);
    setColor("#94BEED");
    UnimURLFrame1.setAlign(ui::Align::client);
    UnimURLFrame1.setMask("Aguarde ...");
    // The dialog's path field starts with the installation's default path.
    std::string page = geral().templates().signin;
    const std::string mark = "{{caminho_padrao}}";
    if (auto p = page.find(mark); p != std::string::npos)
        page.replace(p, mark.size(), html::escape(geral().settings().dbPath));
    UnimURLFrame1.setHtml(Html{page});
    UnimURLFrame1.onAjax = [this](const std::string& name, const std::map<std::string, std::string>& params) {
        UnimURLFrame1AjaxEvent(name, params);
    };
}

Tgeral& Tfacesso::geral() const {
    return Tgeral::of(session());
}

void Tfacesso::onShow() {
    emaillogin = session().cookie("mesausuario");
    caminhobanco = session().cookie("mesacaminhobanco");
    if (!caminhobanco.empty()) mostraCaminho();
    if (!emaillogin.empty()) mostraUsuario();
}

void Tfacesso::mostraUsuario() {
    constexpr std::string_view campo = "id=\"emaillogin\" ";
    std::string page = UnimURLFrame1.html().markup;
    auto p = page.find(campo);
    if (p == std::string::npos) return;
    page.insert(p + campo.size(), "value=\"" + html::escape(emaillogin) + "\" ");
    // The name is there: the next thing to type is the password.
    constexpr std::string_view foco = "autocapitalize=\"none\" autofocus>";
    constexpr std::string_view senha = "autocomplete=\"current-password\">";
    auto f = page.find(foco);
    auto s = page.find(senha);
    if (f != std::string::npos && s != std::string::npos) {
        page.replace(s, senha.size(), "autocomplete=\"current-password\" autofocus>");
        page.replace(f, foco.size(), "autocapitalize=\"none\">");
    }
    UnimURLFrame1.setHtml(Html{page});
}

void Tfacesso::mostraCaminho() {
    // The placeholder as the page holds it, right after the element's id.
    constexpr std::string_view placeholder = "id=\"caminhobanco\">Sem caminho do banco ...";
    std::string page = UnimURLFrame1.html().markup;
    auto p = page.find(placeholder);
    if (p == std::string::npos) return;
    page.replace(p, placeholder.size(), "id=\"caminhobanco\">" + html::escape(caminhobanco));
    UnimURLFrame1.setHtml(Html{page});
}

void Tfacesso::UnimURLFrame1AjaxEvent(const std::string& EventName,
                                      const std::map<std::string, std::string>& Params) {
    emaillogin = param(Params, "email");
    senhalogin = param(Params, "senha");
    if (EventName == "Entrar") {
        ValidaLogin();
    } else if (EventName == "CaminhoBanco") {
        caminhobanco = param(Params, "banco");
        ValidaBanco();
    } else if (EventName == "ConfirmaAtendente") {
        ValidaAtendente(param(Params, "atendente"));
    }
}

// ---- the guard against guessing ----

SignInAttempt Tfacesso::tentativa(const std::string& operador, const std::string& conhecido) {
    return SignInAttempt{session().id(), session().address(), operador,
                         entrada::aparelhoDe(geral(), conhecido)};
}

bool Tfacesso::aguardaTentativa(const SignInAttempt& a) {
    // The wait runs on this session's own thread, never a network one; there are no more of
    // those than the sessions the server lets in before they sign in.
    auto v = geral().signinGuard().check(a);
    if (v.locked) {
        log::warn(session().id(), "sign-in attempt from " + session().address() + " refused: " + v.lockedKey +
                                      " is locked after repeated failures");
        session().showMessage(Html{kMuitasTentativas});
        return false;
    }
    if (v.wait.count() > 0) session().pause(v.wait);
    return true;
}

namespace {
// The lines worth a warning of their own: a key just locked, an operator who starts being slowed
// (and again every lockAfter failures), with the addresses that guess at him.
void avisaContagem(const ui::Session& s, const SignInGuard::Count& c, const SignInLimits& limits) {
    using E = SignInGuard::Effect;
    if (c.effect == E::lock && c.failures == limits.lockAfter)
        log::warn(s.id(),
                  "sign-in locked for " +
                      std::to_string(std::chrono::duration_cast<std::chrono::minutes>(limits.lock).count()) +
                      " minutes: " + c.key + " after " + std::to_string(c.failures) +
                      " failures, the last from " + s.address());
    const bool marco = c.failures == limits.delayAfter ||
                       (c.failures > limits.delayAfter && c.failures % limits.lockAfter == 0);
    if (c.effect != E::brief || !marco) return;
    std::string origens;
    for (const auto& o : c.origins) origens += (origens.empty() ? "" : ", ") + o;
    log::warn(s.id(), "the password of " + c.key + " is being guessed: " + std::to_string(c.failures) +
                          " failures from browsers that never signed in as him, lately from " + origens +
                          "; each of their attempts now waits up to " +
                          std::to_string(limits.briefMaxDelay.count()) +
                          " ms, browsers that signed in before do not wait");
}
}  // namespace

void Tfacesso::registraFalha(std::string_view what, const SignInAttempt& a) {
    SignInGuard& guard = geral().signinGuard();
    std::string contagem;
    for (const auto& c : guard.fail(a)) {
        contagem += (contagem.empty() ? "" : ", ") + c.key + ": " + std::to_string(c.failures);
        avisaContagem(session(), c, guard.limits());
    }
    // What was typed never goes to the log.
    log::warn(session().id(), "failed sign-in (" + std::string(what) + ") from " + session().address() +
                                  (a.aparelho.empty() ? "" : ", a browser that signed in before") +
                                  "; failures " + contagem);
}

void Tfacesso::ValidaBanco() {
    Tgeral& g = geral();
    g.tcaminhobanco = caminhobanco;
    try {
        g.conexaousuarios.close();
        g.conexaousuarios.open();
    } catch (const std::exception& e) {
        log::warn(session().id(), std::string("database path test failed: ") + e.what());
        session().showMessage("Erro ao conectar seu banco de dados, procure o suporte"_html);
        return;
    }
    session().showMessage("<center>Conectado com sucesso<center>"_html);
    mostraCaminho();
}

void Tfacesso::ValidaLogin() {
    Tgeral& g = geral();
    if (caminhobanco.empty() || caminhobanco == kSemCaminho) {
        session().showMessage(
            "<center>Configure o caminho do seu banco para poder acessar o sistema</center>"_html);
        return;
    }
    g.tcaminhobanco = caminhobanco;
    if (trim(emaillogin).empty()) {
        session().showMessage("Digite o usuário cadastrado"_html);
        return;
    }
    if (trim(senhalogin).empty()) {
        session().showMessage("Digite a senha cadastrada"_html);
        return;
    }
    session().setCookie("mesausuario", emaillogin, kCookieDays);
    session().setCookie("mesacaminhobanco", caminhobanco, kCookieDays);

    // A new attempt: whatever was accepted before no longer opens the waiter step.
    senhaAceita_ = false;
    // The typed user name is bound, never pasted into the statement.
    const std::string usuario = upper(trim(emaillogin));
    const SignInAttempt tentada = tentativa(usuario, usuario);
    if (!aguardaTentativa(tentada)) return;

    std::optional<entrada::Operador> operador;
    try {
        operador = entrada::leOperador(g.conexaousuarios, usuario);
    } catch (const std::exception& e) {
        // The database did not answer: nothing was checked, so nothing failed.
        session().errorReport("Erro de autenticação de usuário", e);
        return;
    }
    if (!operador) {
        // No operator to guard: the session and the address count it.
        registraFalha("unknown operator", tentativa({}, {}));
        session().showMessage("Usuário não encontrado"_html);
        return;
    }

    const std::string s = operador->senha;
    if (!entrada::senhaConfere(g, *operador, senhalogin)) {
        registraFalha("wrong password for operator " + operador->usuario, tentada);
        session().showMessage("Senha inválida"_html);
        return;
    }
    g.signinGuard().succeed(tentada);
    g.gusuario = operador->usuario;
    log::info(session().id(), "signed in as " + g.gusuario);
    entrada::emiteAparelho(g, usuario);

    entrada::carregaParametros(g, usuario);
    entrada::senhaAceita(g, s);
    senhaAceita_ = true;
    caminhoAceito_ = g.tcaminhobanco;
    if (senhaBasta) return senhaBasta(s);
    session().callFrame(UnimURLFrame1, "abremodal");
}

void Tfacesso::ValidaAtendente(const std::string& senha) {
    Tgeral& g = geral();
    if (senha.empty()) {
        session().showMessage(
            "<center>Digite a senha para que seja encontrado o Garçom/Atendente</center>"_html);
        return;
    }
    // The waiter step follows an accepted password of this session, on the database it was
    // accepted on; the page only offers it then, so anything else is a forged event.
    if (!senhaAceita_ || g.tcaminhobanco != caminhoAceito_) {
        log::warn(session().id(),
                  "waiter identification before an accepted password refused, from " + session().address());
        session().showMessage(Html{kAtendenteNaoAchado});
        return;
    }
    const SignInAttempt tentada = tentativa({}, upper(trim(g.gusuario)));
    if (!aguardaTentativa(tentada)) return;
    std::optional<entrada::Atendente> atendente;
    try {
        atendente = entrada::leAtendente(g.conexaousuarios, senha);
    } catch (const std::exception& e) {
        session().errorReport("Erro ao conferir mesa Garçom/Atendente ", e);
        return;
    }
    g.codvendedor = atendente ? atendente->codigo : std::string();
    if (atendente && trim(atendente->codigoIdentificacao) == trim(senha)) {
        g.gcodatendente = atendente->codigo;
        entrada::emiteTurno(g, atendente->codigoIdentificacao);
        g.signinGuard().succeed(tentada);
        log::info(session().id(), "waiter " + g.gcodatendente + " identified");
        session().form<Tfmain>().show();
        return;
    }
    // Also when only the waiter's own code matched: the identification failed, and he is told so.
    g.gcodatendente.clear();
    registraFalha("wrong waiter code", tentada);
    session().showMessage(Html{kAtendenteNaoAchado});
}

}  // namespace quorvel
