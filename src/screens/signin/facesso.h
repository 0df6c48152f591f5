#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "session/signin_guard.h"

namespace quorvel {

class Tgeral;

// The sign-in page: operator and password, the database path and its test, then the waiter's
// identification code. A page in a URL frame that talks to the server through named events.
class Tfacesso : public ui::Form {
  public:
    explicit Tfacesso(ui::Session& session);

    std::string emaillogin;
    std::string senhalogin;
    std::string caminhobanco;

    ui::UrlFrame UnimURLFrame1{this, "UnimURLFrame1"};

    void UnimURLFrame1AjaxEvent(const std::string& EventName,
                                const std::map<std::string, std::string>& Params);
    void ValidaLogin();
    void ValidaBanco();
    void ValidaAtendente(const std::string& senha);

    static constexpr const char* kSemCaminho = "Sem caminho do banco ...";

    // When set, an accepted password is all this sign-in asks (the kitchen display): this runs
    // in place of the waiter's step, with the password in its stored form.
    std::function<void(const std::string& senhaGuardada)> senhaBasta;

  protected:
    void onShow() override;

  private:
    Tgeral& geral() const;
    // An attempt as the guard against guessing counts it: this session, its address, the operator
    // whose password is tried (empty for the waiter's code) and whether this browser proves that
    // it signed in as `conhecido` before.
    SignInAttempt tentativa(const std::string& operador, const std::string& conhecido);
    // Waits as long as earlier failures ask; false (and a message) while locked.
    bool aguardaTentativa(const SignInAttempt& a);
    void registraFalha(std::string_view what, const SignInAttempt& a);

    bool senhaAceita_ = false;   // a password was accepted in this session ...
    std::string caminhoAceito_;  // ... on this database
    // Shows the remembered path in place of the page's placeholder.
    void mostraCaminho();
    // Puts the remembered operator name in its field, and the focus on the password.
    void mostraUsuario();
};

}  // namespace quorvel
