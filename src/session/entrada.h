#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/connection.h"

namespace quorvel {

class Tgeral;

// The sign-in's work that outlives the sign-in page: the operator's parameters, and the shift
// credential that brings a signed-in browser back to its main menu (session/turno.h).
namespace entrada {

// The names of the credentials' cookies: a waiter's phone, a kitchen display; and of the device
// cookie (session/aparelho.h).
inline constexpr const char* kCookieTurno = "quorvel_turno";
inline constexpr const char* kCookieCozinha = "quorvel_cozinha";
inline constexpr const char* kCookieAparelho = "quorvel_aparelho";

// The operator `usuario` (upper case, as typed) as param stores him: his name and the stored
// password, also as its raw bytes (a scrambled one may hold bytes that WIN1252 leaves undefined,
// which no character set conversion brings across). nullopt when there is none; DbError when the
// database fails.
struct Operador {
    std::string usuario, senha, senhaOctetos;
};
std::optional<Operador> leOperador(db::Connection& conn, const std::string& usuario);

// The waiter whose identification code is `codigo`: his number ("0" when null) and the code as
// stored. nullopt when there is none; DbError when the database fails.
struct Atendente {
    std::string codigo, codigoIdentificacao;
};
std::optional<Atendente> leAtendente(db::Connection& conn, const std::string& codigo);

// Whether `digitada` is operator `o`'s password in any of the three forms the back office stores
// it in: in clear, scrambled, or in the cipher form, in that order. Leaves
// criptografianovadeentrada saying whether it was the cipher form.
bool senhaConfere(Tgeral& g, const Operador& o, std::string_view digitada);

// Loads the operator's parameters (param2) into g.clientparam2; without them every flag is off, as
// for an operator without the row.
void carregaParametros(Tgeral& g, const std::string& usuario);

// The operator's password was accepted: what his credential will say of him. `senhaGuardada` is
// the stored form of the password, of which only a keyed stamp is kept.
void senhaAceita(Tgeral& g, std::string_view senhaGuardada);
// The waiter was identified as well: the browser gets its credential.
void emiteTurno(Tgeral& g, std::string_view codigoIdentificacao);
// A waiter's action: the credential's "last used" moves on (at most every few minutes).
void renovaTurno(Tgeral& g);
// Sign-out: the credential is revoked on the server (every copy of it stops working) and the
// browser forgets it.
void encerraTurno(Tgeral& g);
// Whether the session may go on: false (and the browser forgets it) once the credential it
// signed in with, or was given, has been revoked.
bool turnoVivo(Tgeral& g);
// A new session: signs it in with the browser's credential when it is sound, still in time, and
// the operator's password and the waiter's code have not changed since. False (the sign-in page
// is shown) otherwise; a credential that no longer holds is dropped from the browser.
bool retomaTurno(Tgeral& g);

// The operator `usuario` (upper case) was accepted in this browser: it gets its device cookie.
void emiteAparelho(Tgeral& g, const std::string& usuario);
// The key under which the guard counts this browser's own failures when it proves that it signed
// in as `usuario` before (its device cookie, or a shift credential that still holds); empty when
// it proves nothing.
std::string aparelhoDe(Tgeral& g, const std::string& usuario);

// The kitchen display's credential, of its own cookie: the operator alone, no waiter. Given once
// the password was accepted, kept up while the display is on, taken by a new session of the
// display as retomaTurno takes a waiter's.
void emiteTurnoCozinha(Tgeral& g);
void renovaTurnoCozinha(Tgeral& g);
bool retomaTurnoCozinha(Tgeral& g);

}  // namespace entrada
}  // namespace quorvel
