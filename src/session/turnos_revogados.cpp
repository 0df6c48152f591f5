/*
 * Keeps the list of revoked shift credentials in memory and mirrors it to a text file that another
 * process may also write. The questions, epocas and revogado, first let acompanha compare the
 * file's stamp and reload it if it changed. The changes go through muda, which takes the file
 * lock, reloads, edits estado_ and saves. When the file is damaged, or missing after it had been
 * seen, recomeca starts a new epoch, and every credential that carries the old one fails in
 * revogado. mutex_ guards estado_, marca_ and ilegivel_ throughout.
 */
#include "session/turnos_revogados.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/arquivo.h"
#include "platform/format.h"
#include "platform/log.h"
#include "printing/unique_fd.h"

namespace quorvel {
namespace {

using printing::UniqueFd;

// Compared whole by le: a list with another first line counts as damaged, and a damaged list
// revokes everything.
constexpr std::string_view kCabecalho = "quorvel turnos revogados 1";

// Covers what novoIdAleatorio makes, and shuts out the spaces and line ends that would break the
// list's lines.
bool tokenValido(std::string_view t) {
    return !t.empty() && t.size() <= 64 && std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

bool codigoValido(std::string_view c) {
    return !c.empty() && c.size() <= 18 &&
           std::all_of(c.begin(), c.end(), [](char d) { return d >= '0' && d <= '9'; });
}

// The words are views into `linha` and must not outlive its text. Two spaces in a row give an
// empty word, so le rejects such a line.
std::vector<std::string_view> palavras(std::string_view linha) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < linha.size()) {
        const auto fim = linha.find(' ', i);
        out.push_back(linha.substr(i, fim == std::string_view::npos ? std::string_view::npos : fim - i));
        if (fim == std::string_view::npos) break;
        i = fim + 1;
    }
    return out;
}

}  // namespace

bool TurnosRevogados::Marca::operator==(const Marca& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
}

TurnosRevogados::TurnosRevogados(std::string arquivo) : arquivo_(std::move(arquivo)) {
    if (arquivo_.empty()) {
        estado_.epoca = novoIdAleatorio();
        return;
    }
    std::error_code ec;
    const std::filesystem::path caminho(arquivo_);
    if (caminho.has_parent_path()) std::filesystem::create_directories(caminho.parent_path(), ec);
    std::lock_guard lock(mutex_);
    acompanha(true);
    // A first start finds no file and no epoch: a list is made without a log entry. An unreadable
    // file is left alone, since a new list would replace its revocations.
    if (estado_.epoca.empty() && !ilegivel_) recomeca({});
}

void TurnosRevogados::acompanha(bool forcado) {
    if (arquivo_.empty()) return;
    struct stat st {};
    if (::stat(arquivo_.c_str(), &st) != 0) {
        const int erro = errno;
        if (erro != ENOENT) {
            if (!ilegivel_)
                log::error("", "shift credentials refused: the revocation list " + arquivo_ +
                                   " cannot be read: " + mensagemDeErro(erro));
            ilegivel_ = true;
        } else if (marca_.size >= 0) {
            // It was there: whoever deleted it meant every credential given so far.
            recomeca("the revocation list " + arquivo_ + " was deleted");
        }
        return;
    }
    // The stamp comes from before the read: if the file changes in between, the next call sees a
    // difference and reads again.
    const Marca agora{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    if (!forcado && !ilegivel_ && agora == marca_) return;
    // Filled apart, so that a list found damaged halfway leaves nothing in estado_.
    Estado lido;
    std::string porque;
    switch (le(lido, porque)) {
        case Leitura::lido:
            // Revocations of this process that could not be saved still hold.
            for (const auto& [id, fim] : estado_.ids) lido.ids.emplace(id, fim);
            estado_ = std::move(lido);
            marca_ = agora;
            if (ilegivel_) log::info("", "the revocation list " + arquivo_ + " can be read again");
            ilegivel_ = false;
            break;
        case Leitura::ausente:
            if (marca_.size >= 0) recomeca("the revocation list " + arquivo_ + " was deleted");
            break;
        case Leitura::danificado: {
            // Moved away first, because recomeca writes a new list at the same path.
            const std::string aparte = arquivo_ + ".damaged-" + carimboLocal();
            std::error_code ec;
            std::filesystem::rename(arquivo_, aparte, ec);
            recomeca("the revocation list " + arquivo_ + " is damaged (" + porque + "), kept as " +
                     (ec ? std::string("(could not be moved: ") + ec.message() + ")" : aparte));
            break;
        }
        case Leitura::ilegivel:
            if (!ilegivel_)
                log::error("", "shift credentials refused: the revocation list " + arquivo_ +
                                   " cannot be read: " + porque);
            ilegivel_ = true;
            break;
    }
}

TurnosRevogados::Leitura TurnosRevogados::le(Estado& e, std::string& porque) const {
    UniqueFd fd(::open(arquivo_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        const int erro = errno;
        porque = mensagemDeErro(erro);
        return erro == ENOENT ? Leitura::ausente : Leitura::ilegivel;
    }
    std::string texto;
    char buf[4096];
    for (;;) {
        const auto n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            porque = mensagemDeErro(errno);
            return Leitura::ilegivel;
        }
        if (n == 0) break;
        texto.append(buf, static_cast<std::size_t>(n));
        if (texto.size() > 16 * 1024 * 1024) {
            porque = "too large";
            return Leitura::danificado;
        }
    }
    auto danificado = [&](std::string p) {
        porque = std::move(p);
        return Leitura::danificado;
    };
    if (texto.empty() || texto.back() != '\n') return danificado("it does not end with a whole line");
    std::vector<std::string_view> linhas;
    for (std::size_t i = 0; i < texto.size();) {
        const auto fim = texto.find('\n', i);
        linhas.push_back(std::string_view(texto).substr(i, fim - i));
        i = fim + 1;
    }
    if (linhas.size() < 3 || linhas.front() != kCabecalho)
        return danificado("its first line is not the header");
    const auto ultima = palavras(linhas.back());
    const auto conta = ultima.size() == 2 && ultima[0] == "fim" ? parseInteger(ultima[1]) : std::nullopt;
    // All lines but the header and this one are counted: header, epoca, one id and "fim 2" make 4
    // lines, and 4 - 2 = 2. A list that lost lines in the middle does not add up.
    if (!conta || *conta != static_cast<std::int64_t>(linhas.size()) - 2)
        return danificado("its last line does not count the entries");
    for (std::size_t i = 1; i + 1 < linhas.size(); ++i) {
        const auto p = palavras(linhas[i]);
        if (p.size() == 2 && p[0] == "epoca" && tokenValido(p[1]) && e.epoca.empty()) {
            e.epoca = p[1];
        } else if (p.size() == 3 && p[0] == "atendente" && codigoValido(p[1]) && tokenValido(p[2])) {
            e.atendentes[std::string(p[1])] = p[2];
        } else if (p.size() == 3 && p[0] == "id" && tokenValido(p[1]) && parseInteger(p[2])) {
            e.ids[std::string(p[1])] = *parseInteger(p[2]);
        } else {
            return danificado("line " + std::to_string(i + 1) + " is not an entry");
        }
    }
    if (e.epoca.empty()) return danificado("it holds no epoch");
    return Leitura::lido;
}

void TurnosRevogados::recomeca(const std::string& porque) {
    if (!porque.empty())
        log::error("",
                   porque + ": every shift credential given before is revoked (the waiters sign in again)");
    // Dropping the ids and the waiters' epochs loses nothing: every older credential already fails
    // on the new general epoch.
    estado_ = Estado{};
    estado_.epoca = novoIdAleatorio();
    try {
        salva(0);
    } catch (const std::exception& e) {
        // With the stamp back to size -1, a missing file no longer counts as a deletion, so
        // acompanha keeps the epoch held in memory.
        marca_ = Marca{};
        log::error("", std::string(e.what()) + "; revocations are kept in memory until it can be written");
    }
}

void TurnosRevogados::salva(std::int64_t agora) {
    // turnoVale refuses at fim itself, so an id with end 1800 can go at minute 1800. recomeca
    // passes 0, which skips this.
    if (agora > 0) std::erase_if(estado_.ids, [&](const auto& kv) { return kv.second <= agora; });
    if (arquivo_.empty()) return;
    std::string texto(kCabecalho);
    texto += '\n';
    std::size_t n = 0;
    auto linha = [&](const std::string& l) {
        texto += l + "\n";
        ++n;
    };
    linha("epoca " + estado_.epoca);
    for (const auto& [codigo, epoca] : estado_.atendentes) linha("atendente " + codigo + " " + epoca);
    for (const auto& [id, fim] : estado_.ids) linha("id " + id + " " + std::to_string(fim));
    texto += "fim " + std::to_string(n) + "\n";
    const std::string porque = escreveAtomico(arquivo_, texto);
    if (!porque.empty())
        throw std::runtime_error("the revocation list " + arquivo_ + " cannot be written: " + porque);
    struct stat st {};
    // Stamps this process's own write, so that acompanha need not read it back. After a throw
    // above, the old stamp and the changed estado_ stay, so the revocation still holds here.
    if (::stat(arquivo_.c_str(), &st) == 0) marca_ = Marca{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    ilegivel_ = false;
}

// The order matters: lock, read the latest list, edit, save. Editing an older copy would wipe out
// what the other process had just added. `trava` is closed on return, after the save, which
// releases the file lock.
template <class Mudanca>
void TurnosRevogados::muda(std::int64_t agora, Mudanca&& mudanca) {
    std::lock_guard lock(mutex_);
    // The other writer (the server, or the owner's command) may have changed it just now.
    UniqueFd trava;
    if (!arquivo_.empty()) {
        // A file of its own, since acompanha may rename the list itself, and a lock on it would go
        // along with the old file.
        trava = UniqueFd(::open((arquivo_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (trava) ::flock(trava.get(), LOCK_EX);
        acompanha(true);
        // Nothing can be added to what cannot be read (and meanwhile nothing holds anyway).
        if (ilegivel_) throw std::runtime_error("the revocation list " + arquivo_ + " cannot be read");
    }
    mudanca(estado_);
    salva(agora);
}

TurnosRevogados::Epocas TurnosRevogados::epocas(const std::string& atendente) {
    std::lock_guard lock(mutex_);
    acompanha(false);
    auto it = estado_.atendentes.find(atendente);
    return {estado_.epoca, it == estado_.atendentes.end() ? std::string() : it->second};
}

bool TurnosRevogados::revogado(const Turno& t) {
    std::lock_guard lock(mutex_);
    acompanha(false);
    if (ilegivel_ || t.id.empty() || t.epoca != estado_.epoca) return true;
    auto it = estado_.atendentes.find(t.atendente);
    // A credential given before the waiter's first revogaAtendente carries an empty epoch; once
    // the map holds one, the two differ and it is refused.
    if (t.epocaAtendente != (it == estado_.atendentes.end() ? std::string() : it->second)) return true;
    return estado_.ids.count(t.id) > 0;
}

void TurnosRevogados::revoga(const Turno& t, std::int64_t agora) {
    // Such an id would write a line that le rejects, and a damaged list would revoke everyone's
    // credentials.
    if (!tokenValido(t.id)) return;
    muda(agora, [&](Estado& e) { e.ids[t.id] = t.fim; });
}

void TurnosRevogados::revogaAtendente(const std::string& codigo, std::int64_t agora) {
    if (!codigoValido(codigo)) throw std::invalid_argument("a waiter's number is digits only: " + codigo);
    // The waiter's epoch is replaced, so the credentials already given need not be known one by
    // one.
    muda(agora, [&](Estado& e) { e.atendentes[codigo] = novoIdAleatorio(); });
}

void TurnosRevogados::revogaTodos(std::int64_t agora) {
    muda(agora, [&](Estado& e) {
        e = Estado{};
        e.epoca = novoIdAleatorio();
    });
}

}  // namespace quorvel
