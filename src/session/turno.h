#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/datetime.h"
#include "platform/json.h"

namespace quorvel {

// The shift credential: what a browser keeps (an HttpOnly cookie) so that a phone that was signed
// in comes back to its main menu after Quorvel restarted or its session ended, without the
// operator's password and the waiter's code typed again. It names the operator, the database and
// the waiter, carries stamps of the stored password and of the waiter's code (keyed hashes, never
// the values), and is signed with the server's key: it can neither be forged nor outlive a
// password change. It ends at a set hour or after hours without use, or when it is revoked: its
// id on "Sair", all of its waiter's or all at once by the owner (session/turnos_revogados.h).
struct Turno {
    std::string id;              // random; the same in every copy and renewal of one credential
    std::string epoca;           // the epochs of the revocation list it was given in: all of them ...
    std::string epocaAtendente;  // ... and its waiter's
    std::string usuario;         // the operator (param.usuario)
    std::string caminho;         // the database signed in on
    std::string atendente;       // the waiter (vendedor.codigo)
    std::string marcaSenha;      // stamp of the operator's stored password
    std::string marcaCodigo;     // stamp of the waiter's identification code
    bool cifra = false;          // the stored password is in the cipher form
    // Minutes of local time (minutosLocais): signed in, last used, end of the shift.
    std::int64_t emitido = 0, usado = 0, fim = 0;
};

struct RegrasTurno {
    int horaFim = 6;       // every credential ends at this hour of the day (0-23) ...
    int horasOciosas = 4;  // ... or after this many hours without use; 0: no credentials at all
    bool ligadas() const { return horasOciosas > 0; }
};

// The first time at `horaFim`:00 after `emitido` (both minutes of local time).
std::int64_t fimDoTurno(std::int64_t emitido, int horaFim);
// Whether the credential still holds at `agora` (minutes of local time).
bool turnoVale(const Turno& t, std::int64_t agora, const RegrasTurno& regras);

// A new random id (128 bits), as text fit for a cookie or a line of a file.
std::string novoIdAleatorio();

// The server's key of the credentials, and of the browsers' device cookies (session/aparelho.h).
// Deleting its file (with Quorvel stopped) revokes every credential ever given.
class ChaveTurno {
  public:
    explicit ChaveTurno(std::string segredo);
    // The key kept in `arquivo`, made (readable by the owner only) with fresh random bytes when
    // the file does not exist. Throws when it cannot be read or made.
    static std::shared_ptr<const ChaveTurno> carrega(const std::string& arquivo);

    // The cookie's value for `t`.
    std::string assina(const Turno& t) const;
    // The credential in a cookie's value; none when it is malformed or its signature is wrong.
    std::optional<Turno> confere(std::string_view valor) const;
    // A stamp of a stored secret of kind `tipo`: changes when the secret changes, tells nothing
    // about it without the key.
    std::string marca(std::string_view tipo, std::string_view valor) const;

    // A signed value of kind `tipo` (a few letters and digits, the version included) holding `o`,
    // and back: none when it is malformed, of another kind or its signature is wrong.
    std::string sela(std::string_view tipo, const json::object& o) const;
    std::optional<json::object> abre(std::string_view tipo, std::string_view valor) const;

  private:
    std::string hmac(std::string_view dados) const;
    std::string segredo_;
};

}  // namespace quorvel
