/*
 * Runs the server binary as a child process, waits until its port accepts connections, samples its
 * CPU time and memory from /proc, and ends it. The child's pid is the shared state: it turns -1
 * once the child has been reaped, which makes a further stop do nothing.
 */
#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvel::bench {
namespace {

bool listening(int port) {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket s(ioc);
    boost::system::error_code ec;
    s.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    return !ec;
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& binary, const std::filesystem::path& config,
                             int port, const std::filesystem::path& logFile) {
    std::vector<std::string> args{binary.string(), "--config", config.string(), "--port",
                                  std::to_string(port)};
    // These pointers reach into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Runs after the open, so stderr shares stdout's file offset and neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + binary.string());

    for (int i = 0; i < 300; ++i) {
        if (listening(port)) return;
        int status = 0;
        // With WNOHANG this gives 0 while the child runs; its pid means it has exited and is now
        // reaped.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the server stopped at start; see " + logFile.string());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // A constructor that throws gets no destructor call, so the child is ended here.
    stop();
    throw std::runtime_error("the server did not listen within 30 s; see " + logFile.string());
}

ServerProcess::~ServerProcess() {
    stop();
}

double ServerProcess::cpuSeconds() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(f, line);
    // Fields after the command name (which may hold blanks) start at state, field 3.
    std::istringstream in(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    // Both fields count clock ticks: 250 + 50 at 100 per second gives 3.0 s.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ServerProcess::rssKiB() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void ServerProcess::stop() {
    // Beyond skipping a reaped child, this keeps kill from getting 0 or -1, which address whole
    // groups of processes.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // After about 10 s of polling the child is killed; SIGKILL cannot be ignored, so the wait may
    // block.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace quorvel::bench
