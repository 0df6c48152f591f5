#include "session/entrada.h"

#include "platform/db/query.h"
#include "platform/format.h"
#include "platform/log.h"
#include "session/params.h"
#include "session/tgeral.h"

namespace quorvel::entrada {
namespace {

// The credential is written again at most this often: a cookie on every answer is waste.
constexpr std::int64_t kMinutosRenova = 5;

const ChaveTurno* chave(const Tgeral& g) {
    return g.regrasTurno().ligadas() ? g.chaveTurno() : nullptr;
}

std::int64_t agora(const Tgeral& g) {
    return minutosLocais(g.session().now());
}

void gravaCookie(Tgeral& g, const Turno& t) {
    const ChaveTurno* k = chave(g);
    if (!k) return;
    const std::int64_t minutos = std::max<std::int64_t>(1, t.fim - agora(g));
    g.session().setCookie(kCookieTurno, k->assina(t), std::chrono::minutes(minutos));
}

void descarta(Tgeral& g, const std::string& porque) {
    log::info(g.session().id(), "shift credential from " + g.session().address() + " not taken: " + porque);
    g.session().clearCookie(kCookieTurno);
}

}  // namespace

std::optional<Operador> leOperador(db::Connection& conn, const std::string& usuario) {
    db::Query q(conn, "sqlusuarios");
    q.setSql(
        "select usuario,senha,cast(senha as varchar(1000) character set octets) as senhaoctetos from param "
        "where upper(usuario)=cast(? as varchar(200))");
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

void carregaParametros(Tgeral& g, const std::string& usuario) {
    g.clientparam2 = LinhaParametros{};
    try {
        g.clientparam2 = leParametrosDeEntrada(g.conexaousuarios, usuario);
    } catch (const std::exception& e) {
        log::warn(g.session().id(), std::string("operator parameters not loaded: ") + e.what());
    }
}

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
    t.marcaCodigo = k->marca("codigo", trim(codigoIdentificacao));
    t.emitido = t.usado = agora(g);
    t.fim = fimDoTurno(t.emitido, g.regrasTurno().horaFim);
    gravaCookie(g, t);
}

void renovaTurno(Tgeral& g) {
    if (!g.turno || g.turno->atendente.empty()) return;
    const std::int64_t m = agora(g);
    if (m - g.turno->usado < kMinutosRenova) return;
    g.turno->usado = m;
    gravaCookie(g, *g.turno);
}

void encerraTurno(Tgeral& g) {
    g.turno.reset();
    g.session().clearCookie(kCookieTurno);
}

bool retomaTurno(Tgeral& g) {
    const ChaveTurno* k = chave(g);
    const std::string valor = g.session().cookie(kCookieTurno);
    if (!k || valor.empty()) return false;
    auto lido = k->confere(valor);
    if (!lido) {
        descarta(g, "its signature is wrong (forged, or made with a key that was replaced)");
        return false;
    }
    Turno t = std::move(*lido);
    const std::int64_t m = agora(g);
    if (!turnoVale(t, m, g.regrasTurno())) {
        descarta(g, "the shift of " + t.usuario + " ended");
        return false;
    }
    const auto atendente = parseInteger(t.atendente);
    if (!atendente) {
        descarta(g, "it names no waiter");
        return false;
    }
    g.tcaminhobanco = t.caminho;
    db::Query operador{g.conexaousuarios, "turno_operador"};
    db::Query vendedor{g.conexaousuarios, "turno_vendedor"};
    try {
        operador.setSql("select usuario,senha from param where upper(usuario)=cast(? as varchar(200))");
        operador.setParams({upper(t.usuario)});
        operador.open();
        vendedor.setSql("select codigo,codigoidentificacao from vendedor where codigo=?");
        vendedor.setParams({*atendente});
        vendedor.open();
    } catch (const std::exception& e) {
        // Nothing was checked: the credential stays for when the database answers again.
        log::warn(g.session().id(),
                  std::string("shift credential not checked, the database did not answer: ") + e.what());
        g.tcaminhobanco.clear();
        return false;
    }
    std::string porque;
    if (operador.isEmpty())
        porque = "the operator " + t.usuario + " no longer exists";
    else if (k->marca("senha", operador.text("senha")) != t.marcaSenha)
        porque = "the password of " + t.usuario + " changed";
    else if (vendedor.isEmpty() ||
             k->marca("codigo", trim(vendedor.text("codigoidentificacao"))) != t.marcaCodigo)
        porque = "the code of waiter " + t.atendente + " changed";
    if (!porque.empty()) {
        g.tcaminhobanco.clear();
        descarta(g, porque);
        return false;
    }
    g.gusuario = operador.text("usuario");
    g.criptografianovadeentrada = t.cifra;
    g.codvendedor = g.gcodatendente = t.atendente;
    carregaParametros(g, upper(t.usuario));
    t.usado = m;
    g.turno = std::move(t);
    gravaCookie(g, *g.turno);
    log::info(g.session().id(), "signed in again as " + g.gusuario + ", waiter " + g.gcodatendente +
                                    ", by the shift credential, from " + g.session().address());
    return true;
}

}  // namespace quorvel::entrada
