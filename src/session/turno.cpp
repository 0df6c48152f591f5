/*
 * Makes and checks signed text values for cookies, and computes when a shift ends. ChaveTurno
 * holds one secret, which carrega reads from a file or creates there; every signature and stamp
 * comes from hmac. assina puts a Turno into a JSON object, which sela encodes and signs; confere
 * goes back through abre, which checks the signature before it parses the payload. What confere
 * returns is only well formed and signed: turnoVale must still test it against the clock, and
 * TurnosRevogados::revogado against the revocations.
 */
#include "session/turno.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvel {
namespace {

constexpr std::string_view kVersao = "1";
constexpr std::size_t kBytesChave = 32;

constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Base64 for URLs, without padding: the value goes into a cookie as it stands.
std::string base64url(std::string_view in) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : in) {
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kB64[(acc >> bits) & 63];
        }
    }
    // The last bits are filled up with zeros on the right: 16 bytes are 128 bits, so 21 characters
    // take 126 and a 22nd holds the other 2.
    if (bits > 0) out += kB64[(acc << (6 - bits)) & 63];
    return out;
}

std::optional<std::string> desbase64url(std::string_view in) {
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        const char* p = std::strchr(kB64, c);
        // strchr also finds the terminator of kB64, so a zero byte has to be refused by itself;
        // otherwise it would count as position 64.
        if (c == '\0' || !p) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(p - kB64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 255);
        }
    }
    return out;
}

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<std::string> desHex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    auto valor = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int a = valor(text[i]), b = valor(text[i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        out += static_cast<char>(a * 16 + b);
    }
    return out;
}

std::string lerChave(const std::string& arquivo) {
    std::ifstream in(arquivo);
    if (!in) throw std::runtime_error("cannot read the shift key file " + arquivo);
    std::string linha;
    std::getline(in, linha);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == ' ')) linha.pop_back();
    auto bytes = desHex(linha);
    if (!bytes || bytes->size() < kBytesChave)
        throw std::runtime_error("the shift key file " + arquivo + " does not hold a key");
    return *bytes;
}

std::string texto(const json::object& o, std::string_view k) {
    auto it = o.find(k);
    return it != o.end() && it->value().is_string() ? std::string(it->value().as_string()) : std::string();
}

std::optional<std::int64_t> inteiro(const json::object& o, std::string_view k) {
    auto it = o.find(k);
    if (it == o.end() || !it->value().is_int64()) return std::nullopt;
    return it->value().as_int64();
}

}  // namespace

std::string novoIdAleatorio() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("no random bytes for an id");
    return base64url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::int64_t fimDoTurno(std::int64_t emitido, int horaFim) {
    // Integer division rounds toward zero, so negative minutes are shifted first to round down: -1
    // gives (-1 - 1439) / 1440 = -1, the day before day 0.
    const std::int64_t dia = emitido >= 0 ? emitido / 1440 : (emitido - 1439) / 1440;
    std::int64_t fim = dia * 1440 + static_cast<std::int64_t>(horaFim) * 60;
    // With horaFim 6, a sign-in at minute 1500 (day 1, 01:00) ends at 1440 + 360 = 1800; one at
    // 1800 itself gets 3240. An hour from 0 to 23 thus gives a shift of 1 to 1440 minutes.
    if (fim <= emitido) fim += 1440;
    return fim;
}

bool turnoVale(const Turno& t, std::int64_t agora, const RegrasTurno& regras) {
    if (!regras.ligadas()) return false;
    // A clock set back must not stretch a shift: a credential "from the future" is refused too.
    if (agora < t.emitido) return false;
    // Both limits are exclusive. With usado 1000 and 4 idle hours the last good minute is 1239, if
    // fim does not come sooner.
    return agora < t.fim && agora < t.usado + static_cast<std::int64_t>(regras.horasOciosas) * 60;
}

ChaveTurno::ChaveTurno(std::string segredo) : segredo_(std::move(segredo)) {
    if (segredo_.size() < kBytesChave) throw std::invalid_argument("shift key too short");
}

std::shared_ptr<const ChaveTurno> ChaveTurno::carrega(const std::string& arquivo) {
    std::error_code ec;
    const std::filesystem::path caminho(arquivo);
    if (caminho.has_parent_path()) std::filesystem::create_directories(caminho.parent_path(), ec);
    // O_EXCL lets one process alone create the file, so two that start together cannot each write
    // a key: the second gets EEXIST.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        // There already (or made by another process just now): it is the key.
        if (errno == EEXIST) return std::make_shared<const ChaveTurno>(lerChave(arquivo));
        throw std::runtime_error("cannot make the shift key file " + arquivo + ": " + std::strerror(errno));
    }
    std::array<unsigned char, kBytesChave> bytes{};
    // From here on a failure must remove the file again: an empty or cut one would be taken for
    // the key at the next start, and lerChave would throw on it.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        ::close(fd);
        ::unlink(arquivo.c_str());
        throw std::runtime_error("no random bytes for the shift key");
    }
    const std::string segredo(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::string linha = hex(segredo) + "\n";
    // A short write counts as failure too. fsync comes before the key is used, so that no
    // credential is signed with a key that a crash could still lose.
    const bool escrito =
        ::write(fd, linha.data(), linha.size()) == static_cast<ssize_t>(linha.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!escrito) {
        ::unlink(arquivo.c_str());
        throw std::runtime_error("cannot write the shift key file " + arquivo);
    }
    return std::make_shared<const ChaveTurno>(segredo);
}

std::string ChaveTurno::hmac(std::string_view dados) const {
    std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
    unsigned int n = 0;
    if (!HMAC(EVP_sha256(), segredo_.data(), static_cast<int>(segredo_.size()),
              reinterpret_cast<const unsigned char*>(dados.data()), dados.size(), out.data(), &n))
        throw std::runtime_error("HMAC failed");
    return std::string(reinterpret_cast<const char*>(out.data()), n);
}

std::string ChaveTurno::marca(std::string_view tipo, std::string_view valor) const {
    std::string dados(tipo);
    // The zero byte marks where the kind ends: without it, kind "a" with value "bc" and kind "ab"
    // with value "c" would get the same stamp.
    dados += '\0';
    dados += valor;
    return base64url(hmac(dados).substr(0, 16));
}

std::string ChaveTurno::sela(std::string_view tipo, const json::object& o) const {
    const std::string corpo = std::string(tipo) + "." + base64url(json::serialize(o));
    return corpo + "." + base64url(hmac(corpo));
}

std::optional<json::object> ChaveTurno::abre(std::string_view tipo, std::string_view valor) const {
    // Refused before any hashing, so an oversized value costs almost nothing.
    if (valor.size() > 4096) return std::nullopt;
    // The last dot is the one before the signature, as base64url writes none.
    const auto ponto = valor.rfind('.');
    if (ponto == std::string_view::npos) return std::nullopt;
    const std::string_view corpo = valor.substr(0, ponto);
    const auto assinatura = desbase64url(valor.substr(ponto + 1));
    const std::string esperada = hmac(corpo);
    // CRYPTO_memcmp takes the same time wherever the first difference lies, and reads the given
    // length from both sides, so the sizes must be compared first.
    if (!assinatura || assinatura->size() != esperada.size() ||
        CRYPTO_memcmp(assinatura->data(), esperada.data(), esperada.size()) != 0)
        return std::nullopt;
    // The kind is signed with the rest: one kind of value never passes for another.
    if (corpo.substr(0, tipo.size() + 1) != std::string(tipo) + ".") return std::nullopt;
    const auto payload = desbase64url(corpo.substr(tipo.size() + 1));
    if (!payload) return std::nullopt;
    json::error_code ec;
    json::value v = json::parse(*payload, ec);
    if (ec || !v.is_object()) return std::nullopt;
    return std::move(v.as_object());
}

std::string ChaveTurno::assina(const Turno& t) const {
    // These keys and their types must match what confere reads. kVersao serves as the kind: a new
    // value there makes abre refuse every credential given under the old one.
    return sela(kVersao, json::object{{"i", t.id},
                                      {"g", t.epoca},
                                      {"ga", t.epocaAtendente},
                                      {"u", t.usuario},
                                      {"c", t.caminho},
                                      {"a", t.atendente},
                                      {"ps", t.marcaSenha},
                                      {"ws", t.marcaCodigo},
                                      {"k", t.cifra},
                                      {"e", t.emitido},
                                      {"s", t.usado},
                                      {"f", t.fim}});
}

std::optional<Turno> ChaveTurno::confere(std::string_view valor) const {
    auto aberto = abre(kVersao, valor);
    if (!aberto) return std::nullopt;
    const json::object& o = *aberto;
    Turno t;
    t.id = texto(o, "i");
    t.epoca = texto(o, "g");
    // May be empty: a waiter has no epoch of their own until revogaAtendente sets one, and
    // revogado then compares two empty strings.
    t.epocaAtendente = texto(o, "ga");
    t.usuario = texto(o, "u");
    t.caminho = texto(o, "c");
    t.atendente = texto(o, "a");
    t.marcaSenha = texto(o, "ps");
    t.marcaCodigo = texto(o, "ws");
    auto k = o.find("k");
    t.cifra = k != o.end() && k->value().is_bool() && k->value().as_bool();
    auto e = inteiro(o, "e"), s = inteiro(o, "s"), f = inteiro(o, "f");
    // One without an id (given before credentials could be revoked) cannot be revoked: refused.
    if (!e || !s || !f || t.usuario.empty() || t.id.empty()) return std::nullopt;
    t.emitido = *e;
    t.usado = *s;
    t.fim = *f;
    return t;
}

}  // namespace quorvel
