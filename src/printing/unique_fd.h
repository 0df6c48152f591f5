#pragma once
#include <chrono>
#include <utility>

namespace quorvel::printing {

using Clock = std::chrono::steady_clock;

// A file descriptor owned by one object and closed with it.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset();
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
};

// Waits until fd is ready for `events` (poll flags) or the deadline passes. Returns the poll
// revents, 0 on time-out. Interrupted waits resume with the time left.
short waitFd(int fd, short events, Clock::time_point deadline);

}  // namespace quorvel::printing
