#pragma once
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <string>

#include "session/turno.h"

namespace quorvel {

// The shift credentials that no longer hold though their shift goes on: each one signed out
// ("Sair") by its id, kept until its shift ends; and every one given before the owner revoked all
// of one waiter's or all of them, by an epoch that each credential carries (a waiter's own, and
// one of all) and that the revocation replaces.
//
// Kept in a file of the state folder, so that a restart forgets nothing: written whole and
// atomically, under a lock (`<file>.lock`) that the server and `quorvel revoga-turnos` share,
// and read again whenever the other one changed it, so that a revocation holds at once. A file
// that is gone or damaged revokes every credential given before it (a new epoch; the damaged one
// is kept aside); one that cannot be read at all refuses every credential until it can. Safe from
// any thread.
class TurnosRevogados {
  public:
    // Reads `arquivo`, made when it does not exist; empty: kept in memory alone.
    explicit TurnosRevogados(std::string arquivo);

    // What a new credential of the waiter `atendente` carries (empty for a kitchen display's).
    struct Epocas {
        std::string geral, atendente;
    };
    Epocas epocas(const std::string& atendente);
    bool revogado(const Turno& t);

    // Each revokes at once, in this process, and saves; std::runtime_error (with why) when it
    // could not be saved: then a restart would forget it. `agora` (minutes of local time) drops
    // the signed-out credentials whose shift has ended.
    void revoga(const Turno& t, std::int64_t agora);
    // Every credential given so far to the waiter `codigo` (vendedor.codigo), or to anyone.
    void revogaAtendente(const std::string& codigo, std::int64_t agora);
    void revogaTodos(std::int64_t agora);

    const std::string& arquivo() const { return arquivo_; }

  private:
    struct Estado {
        std::string epoca;
        std::map<std::string, std::string> atendentes;  // vendedor.codigo -> epoch
        std::map<std::string, std::int64_t> ids;        // id -> end of its shift
    };
    struct Marca {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        std::timespec mtime{};
        bool operator==(const Marca&) const;
    };
    enum class Leitura { lido, ausente, danificado, ilegivel };

    // Reads the file again when it is not the one last read or written (always when `forcado`).
    // Under mutex_.
    void acompanha(bool forcado);
    Leitura le(Estado& e, std::string& porque) const;
    // Starts over with a new epoch (revoking every credential given before), and saves.
    void recomeca(const std::string& porque);
    // Saves the state; throws when it cannot. Under mutex_.
    void salva(std::int64_t agora);
    template <class Mudanca>
    void muda(std::int64_t agora, Mudanca&& mudanca);

    const std::string arquivo_;
    std::mutex mutex_;
    Estado estado_;
    Marca marca_;            // of the file as last read or written
    bool ilegivel_ = false;  // the file is there but cannot be read: nothing holds
};

}  // namespace quorvel
