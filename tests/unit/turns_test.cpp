// Units of work on one row take turns in the order they came; one that waits too long gives up
// as a conflict, and the queue goes on without it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/turns.h"

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

TEST(Turns, ComeInOrderAndGiveUpWithoutStoppingTheQueue) {
    db::Turns turns(5s);
    auto first = std::make_unique<db::Turns::Held>(turns.take("db", {7}));
    // Another row, or the same number of another database, is no one's turn to wait for.
    { db::Turns::Held other = turns.take("db", {8}); }
    { db::Turns::Held other = turns.take("otherdb", {7}); }

    // The same row: the one who came first gets it first.
    std::vector<int> order;
    std::mutex lock;
    std::vector<std::thread> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.emplace_back([&, i] {
            db::Turns::Held h = turns.take("db", {7, 3});  // locks ascending: 3, then 7
            std::lock_guard g(lock);
            order.push_back(i);
        });
        std::this_thread::sleep_for(50ms);  // in the queue before the next comes
    }
    first.reset();
    for (auto& t : waiting) t.join();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // A holder that never lets go: the next gives up as a conflict, the turns it had taken go back.
    db::Turns impatient(100ms);
    first = std::make_unique<db::Turns::Held>(impatient.take("db", {7}));
    try {
        db::Turns::Held h = impatient.take("db", {3, 7});
        ADD_FAILURE() << "no time-out";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isConflict());
    }
    { db::Turns::Held free3 = impatient.take("db", {3}); }
    first.reset();
    { db::Turns::Held after = impatient.take("db", {7}); }  // the queue went on past the one who gave up
}

TEST(Turns, AWiderTurnLetsThatManyInAtOnce) {
    db::Turns turns(200ms, 2);
    db::Turns::Held a = turns.take("db", {1});
    db::Turns::Held b = turns.take("db", {1});
    EXPECT_THROW(turns.take("db", {1}), db::DbError);
}

}  // namespace
