// A run without workers or a display: what it makes of its input, its count
// of finished slots, Stop, and the turn at pages that need the user.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KeywordWorker.h"
#include "SearchRun.h"

namespace
{
using namespace std::chrono_literals;

class CNoEvents : public IRunEvents
{
public:
    void OnSlotResult(const CSlotResult&) override {}
    void OnProgress(int) override {}
    void OnRunEnded() override {}
};

CSearchRun MakeRun(std::array<std::string, SLOT_COUNT> keywords, bool german = true)
{
    CRunInput input;
    input.strDomain = "myshop.example";
    input.nPageLimit = 10;
    input.bGerman = german;
    input.keywords = std::move(keywords);
    return CSearchRun(std::move(input), std::make_shared<CNoEvents>());
}

TEST(SearchRunTest, BlankKeywordsHaveNoQueryAndTheLanguageChoosesTheHost)
{
    ::setenv("TREVANO_SEARCH_HOST_DE", "127.0.0.1:1", 1);
    ::setenv("TREVANO_SEARCH_HOST_INTL", "127.0.0.1:2", 1);
    CSearchRun german = MakeRun({"shoes", "", " \t ", "red  shoes"});
    CSearchRun english = MakeRun({"shoes"}, false);
    ::unsetenv("TREVANO_SEARCH_HOST_DE");
    ::unsetenv("TREVANO_SEARCH_HOST_INTL");

    EXPECT_EQ(german.Query(0), "http://127.0.0.1:1/search?q=shoes&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N");
    EXPECT_EQ(german.Query(3), "http://127.0.0.1:1/search?q=red+shoes&hl=de&lr=lang_de&ie=UTF-8&oe=UTF-8&sa=N");
    for (int n : {1, 2, 4, 9})
        EXPECT_FALSE(german.HasKeyword(n)) << "slot " << n;
    EXPECT_EQ(english.Query(0), "http://127.0.0.1:2/search?q=shoes&ie=UTF-8&oe=UTF-8&sa=N");
}

TEST(SearchRunTest, ExactlyOneOfTenCountsFromManyThreadsEndsTheRun)
{
    CSearchRun run = MakeRun({});
    std::atomic<int> enders{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < SLOT_COUNT; ++n)
        threads.emplace_back([&] { enders += run.CountFinished() ? 1 : 0; });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(enders, 1);
    EXPECT_EQ(run.FinishedCount(), SLOT_COUNT);
}

TEST(SearchRunTest, StopWakesAWaitAtOnce)
{
    CSearchRun run = MakeRun({"shoes"});
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        run.WaitForWake(10min);
        woke = true;
    });
    run.RequestStop();
    waiter.join(); // without the wake-up this would take ten minutes
    EXPECT_TRUE(woke);
    EXPECT_TRUE(run.IsStopRequested());
}

// Closing sets the workers' quit flag, then wakes the runs: a worker that
// rests before trying a page again ends then, whether it began to rest
// before or after the flag was set.
TEST(SearchRunTest, AFlagSetBeforeAWakeEndsTheWait)
{
    CSearchRun run = MakeRun({"shoes"});
    std::atomic<bool> quit{false};
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        run.WaitForWake(10min, [&] { return quit.load(); });
        woke = true;
    });
    quit = true;
    run.Wake();
    waiter.join(); // without the look at the flag this could take ten minutes
    EXPECT_TRUE(woke);
    EXPECT_FALSE(run.IsStopRequested());
}

TEST(SearchRunTest, UserPageTurnGoesToOneSlotAtATimeAndPassesOnWhetherTheUserWasAway)
{
    CSearchRun run = MakeRun({"a", "b"});
    auto first = std::make_unique<CSearchRun::CUserPageTurn>(run);
    ASSERT_TRUE(first->Acquire([] { return false; }));
    EXPECT_FALSE(first->Waited());

    std::atomic<bool> acquired{false}, waited{false}, previousGaveUp{false};
    // The waiting slot asks whether to give up while it waits.
    std::promise<void> waiting;
    std::once_flag once;
    std::thread second([&] {
        CSearchRun::CUserPageTurn turn(run);
        acquired = turn.Acquire([&] {
            std::call_once(once, [&] { waiting.set_value(); });
            return false;
        });
        waited = turn.Waited();
        previousGaveUp = turn.PreviousGaveUp();
    });
    waiting.get_future().wait();
    first->SetGaveUp(true);
    first.reset(); // gives the turn to the waiting slot
    second.join();
    EXPECT_TRUE(acquired);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(previousGaveUp);
}

TEST(SearchRunTest, UserPageTurnWaitEndsWhenAborted)
{
    CSearchRun run = MakeRun({"a", "b"});
    CSearchRun::CUserPageTurn held(run);
    ASSERT_TRUE(held.Acquire([] { return false; }));
    std::thread other([&] {
        CSearchRun::CUserPageTurn turn(run);
        EXPECT_FALSE(turn.Acquire([&] { return run.IsStopRequested(); }));
    });
    run.RequestStop();
    other.join();
}

} // namespace
