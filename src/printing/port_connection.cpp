#include "printing/port_connection.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/log.h"
#include "printing/port_errors.h"
#include "printing/printer_status.h"
#include "printing/tcp_connect.h"

namespace quorvel::printing {
namespace {

// Writing to a FIFO or device whose reader went away raises SIGPIPE, which would end the whole
// server. The signal is held back for this thread while writing and a pending one discarded.
class SemSigpipe {
  public:
    SemSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &antes_);
        sigset_t pendentes;
        sigpending(&pendentes);
        jaPendente_ = sigismember(&pendentes, SIGPIPE) == 1;
    }
    ~SemSigpipe() {
        sigset_t pendentes;
        sigpending(&pendentes);
        if (!jaPendente_ && sigismember(&pendentes, SIGPIPE) == 1) {
            timespec zero{0, 0};
            sigtimedwait(&pipe_, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &antes_, nullptr);
    }
    SemSigpipe(const SemSigpipe&) = delete;
    SemSigpipe& operator=(const SemSigpipe&) = delete;

  private:
    sigset_t pipe_{};
    sigset_t antes_{};
    bool jaPendente_ = false;
};

// A serial line in canonical mode would hold status answers back until a line end and turn
// our line feeds into other bytes: switch it to raw bytes, keeping the speed and framing the
// owner configured.
void modoBruto(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

PortConnection::PortConnection(PortAddress a, PortTimeouts t, Tipo tipo, UniqueFd fd)
    : addr_(std::move(a)), t_(t), tipo_(tipo), fd_(std::move(fd)) {}

PortConnection::~PortConnection() {
    // Left without fecha() after a failure: bytes still queued on a serial line would make
    // close() wait for the driver's own drain time.
    if (fd_ && tipo_ == Tipo::terminal) tcflush(fd_.get(), TCOFLUSH);
}

PortConnection PortConnection::open(const PortAddress& a, const PortTimeouts& t) {
    if (a.tcp) {
        auto deadline = Clock::now() + t.io;
        return PortConnection(a, t, Tipo::tcp, conectaTcp(a, deadline, t.io));
    }
    const std::string& path = a.path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err != ENOENT) throw erroAoAbrir(a, motivoDoErro(err));
        if (path.starts_with("/dev/"))
            throw erroSemImpressora(a, "o dispositivo não existe (impressora desligada ou desconectada?)");
        auto pasta = std::filesystem::path(path).parent_path();
        std::error_code ec;
        if (!pasta.empty() && !std::filesystem::is_directory(pasta, ec))
            throw erroAoAbrir(a, std::filesystem::exists(pasta, ec)
                                     ? "\"" + pasta.string() + "\" não é uma pasta"
                                     : "a pasta \"" + pasta.string() + "\" não existe");
    } else if (S_ISDIR(st.st_mode)) {
        throw erroAoAbrir(a, "o caminho é uma pasta");
    } else if (S_ISFIFO(st.st_mode)) {
        UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        if (!fd) {
            int err = errno;
            if (err == ENXIO) throw erroSemImpressora(a, "nenhum programa está lendo esta porta");
            throw erroAoAbrir(a, motivoDoErro(err));
        }
        return PortConnection(a, t, Tipo::fifo, std::move(fd));
    } else if (S_ISCHR(st.st_mode)) {
        // Read-write to hear status answers; a device we may only write to still prints.
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd && (errno == EACCES || errno == EPERM))
            fd = UniqueFd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd) {
            int err = errno;
            if (err == ENXIO || err == ENODEV) throw erroSemImpressora(a, motivoDoErro(err));
            throw erroAoAbrir(a, motivoDoErro(err));
        }
        bool terminal = ::isatty(fd.get()) == 1;
        if (terminal) modoBruto(fd.get());
        return PortConnection(a, t, terminal ? Tipo::terminal : Tipo::dispositivo, std::move(fd));
    } else if (!S_ISREG(st.st_mode)) {
        throw erroAoAbrir(a, "o caminho não é um arquivo nem um dispositivo de impressora");
    }
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (!fd) throw erroAoAbrir(a, motivoDoErro(errno));
    return PortConnection(a, t, Tipo::arquivo, std::move(fd));
}

bool PortConnection::podeResponder() const {
    if (tipo_ == Tipo::tcp) return true;
    if (tipo_ != Tipo::dispositivo && tipo_ != Tipo::terminal) return false;
    int flags = ::fcntl(fd_.get(), F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
}

void PortConnection::descartaEntrada() {
    unsigned char buf[512];
    for (int lidos = 0; lidos < 8; ++lidos) {  // bounded: some devices never run dry
        auto n = ::read(fd_.get(), buf, sizeof buf);
        if (n <= 0) return;
        // Late answers to earlier questions: they answer those, not the next one.
        for (ssize_t i = 0; i < n; ++i)
            if (ehByteDeStatus(buf[i]) && semResposta_ > 0) --semResposta_;
    }
}

std::optional<unsigned char> PortConnection::pergunta(int n, std::chrono::milliseconds espera) {
    descartaEntrada();
    escreve(pedidoDeStatus(n), Clock::now() + t_.io, false);
    ++semResposta_;
    auto deadline = Clock::now() + espera;
    while (true) {
        short ev = waitFd(fd_.get(), POLLIN, deadline);
        if (ev == 0 || !(ev & (POLLIN | POLLHUP))) return std::nullopt;
        unsigned char b = 0;
        auto lidos = ::read(fd_.get(), &b, 1);
        // A printer answers in order: this question's answer is the one that leaves none open.
        if (lidos == 1 && ehByteDeStatus(b) && --semResposta_ > 0) continue;
        if (lidos == 1) return b;
        if (lidos == 0) return std::nullopt;  // closed, or a device with nothing to say
        if (errno != EAGAIN && errno != EINTR) return std::nullopt;
        if (Clock::now() >= deadline) return std::nullopt;
    }
}

bool PortConnection::verificaStatus() {
    if (!podeResponder()) return false;
    auto r = consultaStatus([this](int n) { return pergunta(n, t_.status); });
    if (!r.respondeu)
        log::debug("", "printer at " + addr_.destino() + " gave no status answer; printing anyway");
    if (r.problema) {
        problema_ = r.problema;
        throw PrinterError(r.problema->kind,
                           "Impressora na porta " + addr_.descricao() + ": " + r.problema->texto);
    }
    return r.respondeu;
}

bool PortConnection::confirmaRecebimento() {
    if (!podeResponder()) return true;
    auto b = pergunta(1, t_.io);
    return b && ehByteDeStatus(*b);
}

void PortConnection::escreve(std::string_view bytes, Clock::time_point deadline, bool doImpresso) {
    std::optional<SemSigpipe> semSigpipe;
    if (tipo_ != Tipo::tcp && tipo_ != Tipo::arquivo) semSigpipe.emplace();
    while (!bytes.empty()) {
        ssize_t n = tipo_ == Tipo::tcp ? ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                       : ::write(fd_.get(), bytes.data(), bytes.size());
        if (n > 0) {
            if (doImpresso) enviados_ += static_cast<std::size_t>(n);
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            short ev = waitFd(fd_.get(), POLLOUT, deadline);
            if (ev == 0) throw erroTempoEsgotado(addr_, "ao enviar para a impressora", t_.io);
            continue;
        }
        throw erroAoEnviar(addr_, n == 0 ? "nada foi aceito" : motivoDoErro(errno));
    }
}

void PortConnection::envia(std::string_view bytes) {
    escreve(bytes, Clock::now() + t_.io, true);
}

void PortConnection::esperaEnvio(Clock::time_point deadline) {
    // Bytes still queued on our side: not yet acknowledged by a network printer, or not yet
    // shifted out of a serial line.
    auto pendentes = [this]() -> int {
        int n = 0;
        if (::ioctl(fd_.get(), tipo_ == Tipo::tcp ? SIOCOUTQ : TIOCOUTQ, &n) != 0) return 0;
        return n;
    };
    while (pendentes() > 0) {
        if (tipo_ == Tipo::tcp) {
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(fd_.get(), SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err != 0)
                throw erroAoEnviar(addr_, motivoDoErro(err));
        }
        if (Clock::now() >= deadline) {
            if (tipo_ == Tipo::terminal) tcflush(fd_.get(), TCOFLUSH);
            throw erroTempoEsgotado(addr_, "ao enviar para a impressora", t_.io);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PortConnection::fecha() {
    if (!fd_) return;
    auto deadline = Clock::now() + t_.io;
    if (tipo_ == Tipo::tcp || tipo_ == Tipo::terminal) esperaEnvio(deadline);
    if (tipo_ == Tipo::tcp) {
        // Closing with unread bytes (a late status answer) would reset the connection instead
        // of ending it; read them away until the printer closes its side, briefly.
        ::shutdown(fd_.get(), SHUT_WR);
        auto fim =
            Clock::now() + std::min<std::chrono::milliseconds>(t_.status, std::chrono::milliseconds(250));
        char buf[256];
        while (waitFd(fd_.get(), POLLIN, fim) != 0) {
            auto n = ::read(fd_.get(), buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
        }
    }
    // A file on a network share may report a failed write only here.
    if (::close(fd_.release()) != 0 && errno != EINTR) throw erroAoEnviar(addr_, motivoDoErro(errno));
}

void enviaParaPorta(const PortAddress& a, std::string_view bytes, bool verificarStatus,
                    const PortTimeouts& t) {
    auto porta = PortConnection::open(a, t);
    if (verificarStatus) porta.verificaStatus();
    porta.envia(bytes);
    porta.fecha();
}

}  // namespace quorvel::printing
