#pragma once
// Runs actions of two or more waiters at the same moment, each on a thread of its own. Every
// thread is joined whatever happens, and the first action that threw is rethrown on the caller's
// thread: a browser call that failed under load becomes that test's failure, not the end of the
// whole test program (a thread left running, or an exception leaving one, would terminate it).
#include <barrier>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvel::test {

inline void aoMesmoTempo(const std::vector<std::function<void()>>& acoes) {
    std::barrier largada(static_cast<std::ptrdiff_t>(acoes.size()));
    std::mutex mutex;
    std::exception_ptr primeiro;
    {
        std::vector<std::jthread> threads;
        threads.reserve(acoes.size());
        for (const auto& a : acoes)
            threads.emplace_back([&] {
                largada.arrive_and_wait();
                try {
                    a();
                } catch (...) {
                    std::lock_guard g(mutex);
                    if (!primeiro) primeiro = std::current_exception();
                }
            });
    }  // every thread joined here
    if (primeiro) std::rethrow_exception(primeiro);
}

}  // namespace quorvel::test
