/*
 * Checks the life of a worker thread: waiting with a time limit, its exit code, an exception
 * thrown inside it, and destruction while it still runs. Promises hold the workers back and
 * release them, so the order of events does not hang on sleeps.
 */
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "WorkerThread.h"

namespace
{
using namespace std::chrono_literals;

TEST(WorkerThreadTest, WaitTimesOutWhileRunningThenSeesTheEnd)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The shared future is captured by value, so the worker holds its own handle on the signal.
    CWorkerThread thread([released] {
        released.wait();
        return 7u;
    });
    EXPECT_FALSE(thread.WaitFor(20ms));
    EXPECT_FALSE(thread.HasEnded());
    // A running thread reports 0, so the code means something only once the thread has ended.
    EXPECT_EQ(thread.ExitCode(), 0u);

    release.set_value();
    ASSERT_TRUE(thread.WaitFor(10s));
    EXPECT_TRUE(thread.HasEnded());
    EXPECT_EQ(thread.ExitCode(), 7u);
    EXPECT_TRUE(thread.WaitFor(0ms)) << "an ended thread stays waitable";
}

TEST(WorkerThreadTest, AnErrorEndsTheThreadNotTheProgram)
{
    CWorkerThread thread([]() -> unsigned { throw std::runtime_error("boom"); });
    ASSERT_TRUE(thread.WaitFor(10s));
    // An escaped exception leaves the code at 0, the same as a normal return of 0.
    EXPECT_EQ(thread.ExitCode(), 0u);
}

TEST(WorkerThreadTest, DestroyingARunningThreadDoesNotBlock)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Shared: the detached thread may still be inside set_value when the
    // test ends.
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> endedFuture = ended->get_future();
    {
        CWorkerThread thread([released, ended] {
            released.wait();
            ended->set_value();
            return 0u;
        });
        // Makes sure the worker is still running when the scope destroys its object.
        EXPECT_FALSE(thread.WaitFor(0ms));
    } // detached here, still blocked
    release.set_value();
    EXPECT_EQ(endedFuture.wait_for(10s), std::future_status::ready);
}
} // namespace
