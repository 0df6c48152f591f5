#include "platform/arquivo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace quorvel {
namespace {
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};
}  // namespace

std::string carimboLocal() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

std::string mensagemDeErro(int erro) {
    return std::error_code(erro, std::generic_category()).message();
}

namespace {
// Writes `texto` to a new file `temp`, synced. Answers 0 or the errno.
int gravaTemporario(const std::string& temp, const std::string& texto) {
    Fd f{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (f.fd < 0) return errno;
    for (std::size_t feito = 0; feito < texto.size();) {
        auto n = ::write(f.fd, texto.data() + feito, texto.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        feito += static_cast<std::size_t>(n);
    }
    if (::fsync(f.fd) != 0) return errno;
    // A file system may report a failed write only at the close.
    const int fd = f.fd;
    f.fd = -1;
    if (::close(fd) != 0) return errno;
    return 0;
}
}  // namespace

int gravaAtomico(const std::string& arquivo, const std::string& texto) {
    const std::string temp = arquivo + ".tmp";
    if (int erro = gravaTemporario(temp, texto); erro != 0) {
        // What was written of it would only take the room a later write needs.
        ::unlink(temp.c_str());
        return erro;
    }
    if (::rename(temp.c_str(), arquivo.c_str()) != 0) {
        const int erro = errno;
        ::unlink(temp.c_str());
        return erro;
    }
    // The rename itself lasts only once the folder is synced.
    auto pasta = std::filesystem::path(arquivo).parent_path();
    Fd dir{::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0 || ::fsync(dir.fd) != 0) return errno;
    return 0;
}

std::string escreveAtomico(const std::string& arquivo, const std::string& texto) {
    const int erro = gravaAtomico(arquivo, texto);
    return erro == 0 ? std::string() : mensagemDeErro(erro);
}

}  // namespace quorvel
