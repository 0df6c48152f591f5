/*
 * Signs a browser in by password and waiter code, and brings it back later through a signed
 * cookie. senhaConfere checks the password, senhaAceita starts g.turno from it, and emiteTurno or
 * emiteTurnoCozinha completes that credential and writes the cookie. A new session goes the other
 * way: retomaTurno or retomaTurnoCozinha reads the cookie, compares its stamps with the database
 * and fills the session through entraComo. g.turno, g.tcaminhobanco and
 * g.criptografianovadeentrada carry the state between these steps, so their order matters.
 */
#include "session/entrada.h"

#include "orders/params.h"
#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/log.h"
#include "session/aparelho.h"
#include "session/tgeral.h"

namespace quorvel::entrada {
namespace {

// The credential is written again at most this often: a cookie on every answer is waste.
constexpr std::int64_t kMinutosRenova = 5;

// With no revocation list, every credential counts as revoked, so none is taken from a cookie.
// turnoVivo tests for the list itself first, because there a missing list must not end the
// session.
bool revogado(const Tgeral& g, const Turno& t) {
    TurnosRevogados* lista = g.turnosRevogados();
    return !lista || lista->revogado(t);
}

// A new credential's id and the epochs of the revocation list it is given in.
void identifica(const Tgeral& g, Turno& t) {
    t.id = novoIdAleatorio();
    if (TurnosRevogados* lista = g.turnosRevogados()) {
        // The epochs are looked up by t.atendente, so the callers set or clear it before they come
        // here.
        auto e = lista->epocas(t.atendente);
        t.epoca = std::move(e.geral);
        t.epocaAtendente = std::move(e.atendente);
    }
}

// Null both when there is no key and when the shift rules are off, so one null test in the callers
// covers the two cases. The device cookie's methods take g.chaveTurno() directly and do not depend
// on the rules.
const ChaveTurno* chave(const Tgeral& g) {
    return g.regrasTurno().ligadas() ? g.chaveTurno() : nullptr;
}

std::int64_t agora(const Tgeral& g) {
    return minutosLocais(g.session().now());
}

void gravaCookie(Tgeral& g, const Turno& t, const char* cookie = kCookieTurno) {
    const ChaveTurno* k = chave(g);
    if (!k) return;
    // The cookie lasts as long as what is left of the shift: with fim at 1500 and now at 1440 it
    // gets 60 minutes. Past the end the difference is zero or negative, and 1 is used instead.
    const std::int64_t minutos = std::max<std::int64_t>(1, t.fim - agora(g));
    g.session().setCookie(cookie, k->assina(t), std::chrono::minutes(minutos));
}

// Drops only the browser's copy: the credential is not revoked and g.turno stays as it is.
void descarta(Tgeral& g, const std::string& porque, const char* cookie = kCookieTurno) {
    log::info(g.session().id(), "shift credential from " + g.session().address() + " not taken: " + porque);
    g.session().clearCookie(cookie);
}

// The credential of the browser's cookie when its signature holds and its shift goes on; the
// cookie is dropped when it does not.
std::optional<Turno> leTurno(Tgeral& g, const char* cookie) {
    const ChaveTurno* k = chave(g);
    const std::string valor = g.session().cookie(cookie);
    if (!k || valor.empty()) return std::nullopt;
    // The signature is checked before any field is used, since the checks and log lines below rely
    // on the content. Without a key or a cookie the method has already returned, leaving the
    // browser as it was.
    auto lido = k->confere(valor);
    if (!lido) {
        descarta(g, "its signature is wrong (forged, or made with a key that was replaced)", cookie);
        return std::nullopt;
    }
    if (!turnoVale(*lido, agora(g), g.regrasTurno())) {
        descarta(g, "the shift of " + lido->usuario + " ended", cookie);
        return std::nullopt;
    }
    if (revogado(g, *lido)) {
        descarta(g, "it was revoked (signed out, or by the owner)", cookie);
        return std::nullopt;
    }
    return lido;
}

// Reads the credential's operator into `operador` on its database: false when the database did
// not answer (nothing was checked, and the credential stays). `porque` gets why it no longer holds.
bool confereOperador(Tgeral& g, const Turno& t, db::Query& operador, std::string& porque) {
    // The path comes from the credential and has to be set before the query opens. It stays set
    // when the method returns true, so a caller that then refuses the credential must clear it.
    g.tcaminhobanco = t.caminho;
    try {
        operador.setSql("select usuario,senha from param where upper(usuario)=cast(? as varchar(200))");
        operador.setParams({upper(t.usuario)});
        operador.open();
    } catch (const std::exception& e) {
        log::warn(g.session().id(),
                  std::string("shift credential not checked, the database did not answer: ") + e.what());
        g.tcaminhobanco.clear();
        return false;
    }
    // True is returned even when the credential no longer holds, so callers must look at `porque`
    // too. The stamp is made from the password as stored, so storing it anew in another form also
    // ends the credential.
    if (operador.isEmpty())
        porque = "the operator " + t.usuario + " no longer exists";
    else if (chave(g)->marca("senha", operador.text("senha")) != t.marcaSenha)
        porque = "the password of " + t.usuario + " changed";
    return true;
}

// The credential holds: the session is signed in as its operator.
void entraComo(Tgeral& g, Turno t, const db::Query& operador, const char* cookie) {
    g.gusuario = operador.text("usuario");
    // No password is typed on this path, so the form that senhaConfere once found is restored from
    // the credential.
    g.criptografianovadeentrada = t.cifra;
    carregaParametros(g, upper(t.usuario));
    // Only the last use moves; fim stays, so coming back does not lengthen the shift.
    t.usado = agora(g);
    g.turno = std::move(t);
    gravaCookie(g, *g.turno, cookie);
}

}  // namespace

std::optional<Operador> leOperador(db::Connection& conn, const std::string& usuario) {
    db::Query q(conn, "sqlusuarios");
    q.setSql(
        "select usuario,senha,cast(senha as varchar(1000) character set octets) as senhaoctetos from param "
        "where upper(usuario)=cast(? as varchar(200))");
    // Only the column is put in upper case by the statement, so a `usuario` with lower-case
    // letters finds nobody.
    q.setParams({usuario});
    q.open();
    if (q.isEmpty()) return std::nullopt;
    return Operador{q.text("usuario"), q.text("senha"), q.text("senhaoctetos")};
}

std::optional<Atendente> leAtendente(db::Connection& conn, const std::string& codigo) {
    db::Query q(conn, "sqlvendedor");
    q.setSql(
        "select coalesce(codigo,0) as codigo,codigoidentificacao from vendedor "
        "where codigoidentificacao=cast(? as varchar(200))");
    q.setParams({codigo});
    q.open();
    if (q.isEmpty()) return std::nullopt;
    return Atendente{q.text("codigo"), q.text("codigoidentificacao")};
}

bool senhaConfere(Tgeral& g, const Operador& o, std::string_view digitada) {
    const std::string t = trim(digitada);
    // Each check starts with the scrambled form: a cipher comparison tried before (a mistyped
    // password) must not turn the scrambled one into the cipher for the rest of the session.
    g.criptografianovadeentrada = false;
    if (t == trim(o.senha) || t == g.desembaralhaSenha(o.senhaOctetos)) return true;
    // The flag stays true only when the cipher form matches, and senhaAceita then copies it into
    // the credential. Without a key the cipher form is not tried at all.
    g.criptografianovadeentrada = true;
    if (!g.criptoentradasistema.Key().empty() && t == g.criptoentradasistema.CriptoHexToText(o.senha))
        return true;
    g.criptografianovadeentrada = false;
    return false;
}

void carregaParametros(Tgeral& g, const std::string& usuario) {
    // Reset before the read, so that a failure cannot leave the flags of the operator who was
    // signed in before. The failure is only logged and the sign-in goes on.
    g.clientparam2 = ParametrosDeEntrada{};
    try {
        g.clientparam2 = parametrosDeEntrada(leParametrosDeEntrada(g.conexaousuarios, usuario));
    } catch (const std::exception& e) {
        log::warn(g.session().id(), std::string("operator parameters not loaded: ") + e.what());
    }
}

// Reads the name, the path and the cipher flag from the session, so it must run after senhaConfere
// and once those are set. An earlier credential is forgotten even when no new one can be made. No
// cookie is written yet.
void senhaAceita(Tgeral& g, std::string_view senhaGuardada) {
    g.turno.reset();
    const ChaveTurno* k = chave(g);
    if (!k) return;
    Turno t;
    t.usuario = g.gusuario;
    t.caminho = g.tcaminhobanco;
    t.marcaSenha = k->marca("senha", senhaGuardada);
    t.cifra = g.criptografianovadeentrada;
    g.turno = std::move(t);
}

void emiteTurno(Tgeral& g, std::string_view codigoIdentificacao) {
    const ChaveTurno* k = chave(g);
    if (!k || !g.turno) return;
    Turno& t = *g.turno;
    t.atendente = g.gcodatendente;
    // The code is trimmed here and again in retomaTurno; the two must treat it alike, or the
    // stamps would differ for an unchanged code.
    t.marcaCodigo = k->marca("codigo", trim(codigoIdentificacao));
    t.emitido = t.usado = agora(g);
    // The end is fixed once, from the time of issue. Renewals rewrite the cookie with this same
    // end.
    t.fim = fimDoTurno(t.emitido, g.regrasTurno().horaFim);
    identifica(g, t);
    gravaCookie(g, t);
}

void renovaTurno(Tgeral& g) {
    // An empty waiter marks a credential that is not a waiter's, such as the kitchen display's,
    // which has its own renewal and cookie.
    if (!g.turno || g.turno->atendente.empty()) return;
    const std::int64_t m = agora(g);
    // With the last use at minute 600, an action at 604 writes nothing and one at 605 writes the
    // cookie again.
    if (m - g.turno->usado < kMinutosRenova) return;
    g.turno->usado = m;
    gravaCookie(g, *g.turno);
}

void encerraTurno(Tgeral& g) {
    // An empty id means that the credential was never given to a browser, so there is nothing to
    // revoke. A failure in revoga is logged and does not stop the sign-out: the session and the
    // cookie are cleared all the same.
    if (g.turno && !g.turno->id.empty() && g.turnosRevogados()) {
        try {
            g.turnosRevogados()->revoga(*g.turno, agora(g));
            log::info(g.session().id(), "shift credential of " + g.gusuario + ", waiter " +
                                            g.turno->atendente + " revoked: signed out");
        } catch (const std::exception& e) {
            log::error(g.session().id(),
                       std::string("shift credential revoked until Quorvel restarts only: ") + e.what());
        }
    }
    g.turno.reset();
    g.session().clearCookie(kCookieTurno);
}

bool turnoVivo(Tgeral& g) {
    // A session without a credential, or with one not yet issued, goes on: there is nothing that
    // could have been revoked.
    if (!g.turno || g.turno->id.empty() || !g.turnosRevogados() || !revogado(g, *g.turno)) return true;
    log::info(g.session().id(), "session from " + g.session().address() + " ended: its shift credential (" +
                                    g.gusuario + ", waiter " + g.turno->atendente + ") was revoked");
    // The cookie is chosen while g.turno still exists, since its empty waiter is what tells a
    // kitchen display from a phone.
    g.session().clearCookie(g.turno->atendente.empty() ? kCookieCozinha : kCookieTurno);
    g.turno.reset();
    return false;
}

void emiteAparelho(Tgeral& g, const std::string& usuario) {
    const ChaveTurno* k = g.chaveTurno();
    if (!k) return;
    const Aparelho a{usuario, novoIdAleatorio(), agora(g)};
    g.session().setCookie(kCookieAparelho, assinaAparelho(*k, a), std::chrono::hours(24 * kDiasAparelho));
}

// The device cookie is tried first and the shift cookies after it, these only while the shift
// rules are on. The words "device" and "credential" keep the two kinds of id apart in the key. A
// cookie that fails here is passed over, not dropped from the browser.
std::string aparelhoDe(Tgeral& g, const std::string& usuario) {
    const ChaveTurno* k = g.chaveTurno();
    if (!k || usuario.empty()) return {};
    if (auto a = confereAparelho(*k, g.session().cookie(kCookieAparelho), agora(g));
        a && a->usuario == usuario)
        return "device " + a->id;
    if (!chave(g)) return {};
    for (const char* cookie : {kCookieTurno, kCookieCozinha}) {
        auto t = k->confere(g.session().cookie(cookie));
        // A credential holds the name as param stores it, so it is put in upper case to compare
        // with `usuario`.
        if (t && upper(t->usuario) == usuario && turnoVale(*t, agora(g), g.regrasTurno()) && !revogado(g, *t))
            return "credential " + t->id;
    }
    return {};
}

bool retomaTurno(Tgeral& g) {
    auto lido = leTurno(g, kCookieTurno);
    if (!lido) return false;
    Turno t = std::move(*lido);
    const auto atendente = parseInteger(t.atendente);
    if (!atendente) {
        descarta(g, "it names no waiter");
        return false;
    }
    db::Query operador{g.conexaousuarios, "turno_operador"};
    db::Query vendedor{g.conexaousuarios, "turno_vendedor"};
    std::string porque;
    // When the database did not answer, the cookie is kept, so that a later session can try it
    // again.
    if (!confereOperador(g, t, operador, porque)) return false;
    try {
        vendedor.setSql("select codigo,codigoidentificacao from vendedor where codigo=?");
        vendedor.setParams({*atendente});
        vendedor.open();
    } catch (const std::exception& e) {
        log::warn(g.session().id(),
                  std::string("shift credential not checked, the database did not answer: ") + e.what());
        g.tcaminhobanco.clear();
        return false;
    }
    // A reason found for the operator is kept; the waiter is judged only when there is none. A
    // waiter who no longer exists is reported like a changed code.
    if (porque.empty() &&
        (vendedor.isEmpty() ||
         chave(g)->marca("codigo", trim(vendedor.text("codigoidentificacao"))) != t.marcaCodigo))
        porque = "the code of waiter " + t.atendente + " changed";
    if (!porque.empty()) {
        g.tcaminhobanco.clear();
        descarta(g, porque);
        return false;
    }
    // Copied before the credential is moved into entraComo on the next line.
    g.codvendedor = g.gcodatendente = t.atendente;
    entraComo(g, std::move(t), operador, kCookieTurno);
    log::info(g.session().id(), "signed in again as " + g.gusuario + ", waiter " + g.gcodatendente +
                                    ", by the shift credential, from " + g.session().address());
    return true;
}

void emiteTurnoCozinha(Tgeral& g) {
    if (!chave(g) || !g.turno) return;
    Turno& t = *g.turno;
    // The empty waiter is what renovaTurnoCozinha, retomaTurnoCozinha and turnoVivo know a
    // display's credential by. It must be cleared before identifica, which looks up the epochs by
    // it.
    t.atendente.clear();
    t.marcaCodigo.clear();
    t.emitido = t.usado = agora(g);
    t.fim = fimDoTurno(t.emitido, g.regrasTurno().horaFim);
    identifica(g, t);
    gravaCookie(g, t, kCookieCozinha);
}

void renovaTurnoCozinha(Tgeral& g) {
    if (!g.turno || !g.turno->atendente.empty()) return;
    const std::int64_t m = agora(g);
    if (m - g.turno->usado < kMinutosRenova) return;
    g.turno->usado = m;
    gravaCookie(g, *g.turno, kCookieCozinha);
}

bool retomaTurnoCozinha(Tgeral& g) {
    auto lido = leTurno(g, kCookieCozinha);
    if (!lido) return false;
    // Both kinds of credential are signed with the same key, so a good signature does not tell
    // them apart; the waiter's field does.
    if (!lido->atendente.empty()) {
        descarta(g, "it is a waiter's", kCookieCozinha);
        return false;
    }
    db::Query operador{g.conexaousuarios, "turno_operador"};
    std::string porque;
    if (!confereOperador(g, *lido, operador, porque)) return false;
    if (!porque.empty()) {
        g.tcaminhobanco.clear();
        descarta(g, porque, kCookieCozinha);
        return false;
    }
    // An empty `porque` means that the operator's row was found, and entraComo reads the name from
    // it.
    entraComo(g, std::move(*lido), operador, kCookieCozinha);
    log::info(g.session().id(), "kitchen display signed in again as " + g.gusuario +
                                    " by the shift credential, from " + g.session().address());
    return true;
}

}  // namespace quorvel::entrada
