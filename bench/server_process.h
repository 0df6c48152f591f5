#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace quorvel::bench {

// A Quorvel server in a process of its own, as it runs in a restaurant, so that its CPU time and
// resident memory can be read from /proc without the load driver's own share.
class ServerProcess {
  public:
    ServerProcess(const std::filesystem::path& binary, const std::filesystem::path& config, int port,
                  const std::filesystem::path& logFile);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // User plus system CPU seconds the server has used so far.
    double cpuSeconds() const;
    // Resident memory in KiB.
    long rssKiB() const;
    void stop();

  private:
    pid_t pid_ = -1;
};

}  // namespace quorvel::bench
