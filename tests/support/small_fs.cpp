/*
 * Gives a test a tmpfs of bounded size on a fresh temporary directory. The constructor records a
 * failed mount in why_ and removes the directory instead of throwing; fill(), free() and
 * setReadOnly() then work on path_ and need the mount to be there. After a failed mount fill()
 * throws, because its directory no longer exists.
 */
#include "small_fs.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quorvel::test {
namespace {
const char* const kEnchimento = "enchimento";
}

SmallFileSystem::SmallFileSystem(std::size_t bytes, bool readOnly)
    : options_("size=" + std::to_string(bytes) + ",mode=0755") {
    // mkdtemp writes the final name over the X's, so it needs a string it can change.
    std::string modelo = (std::filesystem::temp_directory_path() / "quorvel-fs-XXXXXX").string();
    if (!::mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
    path_ = modelo;
    if (::mount("tmpfs", path_.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options_.c_str()) != 0) {
        // errno is read before rmdir, which may overwrite it.
        why_ = std::string("cannot mount a small file system (needs root): ") + std::strerror(errno);
        ::rmdir(path_.c_str());
        return;
    }
    mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    if (!mounted_) return;
    ::umount2(path_.c_str(), MNT_DETACH);
    ::rmdir(path_.c_str());
}

void SmallFileSystem::fill() {
    const auto arquivo = path_ / kEnchimento;
    int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the filler: " + std::string(std::strerror(errno)));
    const std::vector<char> bloco(4096, 'x');
    // A write that finds no room halves n, from 4096 down to 1 and then 0, which ends the loop;
    // any progress keeps n as it is. The last bytes are thus taken even where a whole block no
    // longer fits.
    for (std::size_t n = bloco.size(); n > 0;) {
        auto escritos = ::write(fd, bloco.data(), n);
        if (escritos > 0) continue;
        if (escritos < 0 && errno == EINTR) continue;
        if (escritos < 0 && errno != ENOSPC) {
            ::close(fd);
            throw std::runtime_error("filler: " + std::string(std::strerror(errno)));
        }
        n /= 2;  // the last partial page, then nothing at all
    }
    ::close(fd);
}

void SmallFileSystem::free() {
    std::filesystem::remove(path_ / kEnchimento);
}

void SmallFileSystem::setReadOnly(bool readOnly) {
    // A remount takes the options again, so size and mode are stated as at the first mount and
    // only the read-only flag differs.
    if (::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), options_.c_str()) !=
        0)
        throw std::runtime_error("cannot mount the small file system again: " +
                                 std::string(std::strerror(errno)));
}

}  // namespace quorvel::test
