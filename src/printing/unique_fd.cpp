/*
 * Closes an owned descriptor at most once and waits on one with poll until an absolute deadline.
 */
#include "printing/unique_fd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel::printing {

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

short waitFd(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // poll waits forever on a negative time-out, so a passed deadline becomes one immediate
        // check.
        if (left < 0) left = 0;
        pollfd p{fd, events, 0};
        int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc > 0) return p.revents;
        if (rc == 0) return 0;
        if (errno != EINTR) return POLLERR;
    }
}

}  // namespace quorvel::printing
