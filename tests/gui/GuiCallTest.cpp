/*
 * Checks how a worker thread hands a callable to the GUI thread and gets back its value, its
 * exception or a CGuiCallError. The test body plays the GUI thread and decides whether calls are
 * served: WaitForThreadServingGui serves them while it waits, worker.WaitFor does not. Workers
 * leave their findings in locals captured by reference, which the test checks once the wait for
 * the worker has succeeded.
 */
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <wx/thread.h>

#include "GuiCall.h"
#include "GuiWait.h"
#include "WorkerThread.h"

namespace
{
using namespace std::chrono_literals;

class GuiCallTest : public ::testing::Test
{
protected:
    // Shutdown outlasts a single test, so it is lifted on both sides: a test that ends shut down,
    // or leaves early on a failed ASSERT, does not make the next one's calls fail.
    void SetUp() override { LeaveGuiCallShutdown(); }
    void TearDown() override { LeaveGuiCallShutdown(); }
};

TEST_F(GuiCallTest, RunsOnTheGuiThreadAndReturnsTheResult)
{
    std::atomic<int> got{0};
    CWorkerThread worker([&] {
        // -1 would mean the callable ran off the GUI thread, 0 that no result came back.
        got = CallOnGuiThread([] { return wxThread::IsMain() ? 42 : -1; });
        return 0u;
    });
    ASSERT_TRUE(WaitForThreadServingGui(worker, 10s));
    EXPECT_EQ(got, 42);
}

TEST_F(GuiCallTest, VoidCallsAndErrorsReachTheWorker)
{
    std::atomic<bool> ran{false};
    std::string error;
    CWorkerThread worker([&] {
        CallOnGuiThread([&] { ran = true; });
        try
        {
            // The explicit int is needed: a body that only throws would deduce void and repeat the
            // void case above.
            CallOnGuiThread([]() -> int { throw std::runtime_error("control is gone"); });
        }
        catch (const std::runtime_error& e)
        {
            error = e.what();
        }
        return 0u;
    });
    ASSERT_TRUE(WaitForThreadServingGui(worker, 10s));
    EXPECT_TRUE(ran);
    EXPECT_EQ(error, "control is gone");
}

TEST_F(GuiCallTest, OnTheGuiThreadItRunsAtOnce)
{
    EXPECT_EQ(CallOnGuiThread([] { return 5; }), 5);
}

TEST_F(GuiCallTest, TimesOutWhenTheGuiThreadDoesNotServeAndNeverRunsLate)
{
    std::atomic<bool> ran{false};
    // Stays empty if the call returns normally, which keeps "no error" apart from "wrong reason".
    std::optional<CGuiCallError::Reason> reason;
    CWorkerThread worker([&] {
        try
        {
            CallOnGuiThread([&] { ran = true; }, 50ms);
        }
        catch (const CGuiCallError& e)
        {
            reason = e.GetReason();
        }
        return 0u;
    });
    // Not serving: a plain wait, no event processing.
    ASSERT_TRUE(worker.WaitFor(10s));
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(*reason, CGuiCallError::Reason::TimedOut);

    // The queued call comes up now and must be dropped: its caller is gone.
    WaitServingGui([] { return false; }, 50ms);
    EXPECT_FALSE(ran);
}

TEST_F(GuiCallTest, ShutdownFailsPendingAndNewCallsAtOnce)
{
    std::atomic<bool> ran{false};
    std::optional<CGuiCallError::Reason> pendingReason;
    std::optional<CGuiCallError::Reason> newReason;
    CWorkerThread worker([&] {
        try
        {
            CallOnGuiThread([&] { ran = true; }, 60s);
        }
        catch (const CGuiCallError& e)
        {
            pendingReason = e.GetReason();
        }
        try
        {
            CallOnGuiThread([&] { ran = true; }, 60s);
        }
        catch (const CGuiCallError& e)
        {
            newReason = e.GetReason();
        }
        return 0u;
    });
    // Wait until the worker's call is queued, without serving it; shutdown
    // must release it long before its 60 s.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The deadline turns a call that never gets queued into a failed count below instead of a
    // hang.
    while (PendingGuiCallCount() == 0 && std::chrono::steady_clock::now() < deadline)
        worker.WaitFor(1ms);
    ASSERT_EQ(PendingGuiCallCount(), 1u);
    // Only after the count is 1: earlier, the first call could be refused as new and the pending
    // case would go untested.
    EnterGuiCallShutdown();
    // 10 s is less than either call's 60 s, so a call that sat out its own limit fails here.
    ASSERT_TRUE(worker.WaitFor(10s));
    ASSERT_TRUE(pendingReason.has_value());
    EXPECT_EQ(*pendingReason, CGuiCallError::Reason::ShutDown);
    ASSERT_TRUE(newReason.has_value());
    EXPECT_EQ(*newReason, CGuiCallError::Reason::ShutDown);
    EXPECT_TRUE(IsGuiCallShutdown());

    WaitServingGui([] { return false; }, 50ms);
    EXPECT_FALSE(ran);
}

TEST_F(GuiCallTest, ServiceResumesAfterShutdownIsLifted)
{
    EnterGuiCallShutdown();
    LeaveGuiCallShutdown();
    std::atomic<int> got{0};
    CWorkerThread worker([&] {
        got = CallOnGuiThread([] { return 3; });
        return 0u;
    });
    ASSERT_TRUE(WaitForThreadServingGui(worker, 10s));
    EXPECT_EQ(got, 3);
}
} // namespace
