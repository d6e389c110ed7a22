// The keyword workers' threads with scripted pages: one answer per slot, the
// run's end told once, page sources kept from run to run, and quitting
// while a page loads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KeywordWorker.h"
#include "ScriptedPages.h"

namespace
{
using namespace std::chrono_literals;
using namespace scripted;

// Generous: the machine may be loaded.
constexpr auto WAIT = 60s;

class CCollectingEvents : public IRunEvents
{
public:
    void OnSlotResult(const CSlotResult& result) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        results.push_back(result);
        m_changed.notify_all();
    }
    void OnProgress(int) override {}
    void OnRunEnded() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++ended;
        resultsWhenEnded = results.size();
        m_changed.notify_all();
    }
    bool WaitForEnd()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT, [&] { return ended > 0; });
    }

    std::vector<CSlotResult> results;
    int ended = 0;
    std::size_t resultsWhenEnded = 0;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

class KeywordWorkersTest : public ::testing::Test
{
protected:
    void SetUp() override { ::setenv("TREVANO_SEARCH_HOST_DE", SEARCH_HOST.c_str(), 1); }
    void TearDown() override { ::unsetenv("TREVANO_SEARCH_HOST_DE"); }

    // Starts a run as the program does: empty slots are counted first.
    std::shared_ptr<CSearchRun> StartRun(CKeywordWorkers& workers, std::array<std::string, SLOT_COUNT> keywords,
                                         const std::shared_ptr<CCollectingEvents>& events)
    {
        CRunInput input;
        input.strDomain = DOMAIN_NAME;
        input.nPageLimit = 5;
        input.keywords = std::move(keywords);
        input.bInteractive = false;
        auto run = std::make_shared<CSearchRun>(std::move(input), events);
        for (int n = 0; n < SLOT_COUNT; ++n)
            if (!run->HasKeyword(n) && run->CountFinished())
                events->OnRunEnded();
        for (int n = 0; n < SLOT_COUNT; ++n)
        {
            if (run->HasKeyword(n))
            {
                EXPECT_TRUE(workers.Start(n, run));
            }
        }
        return run;
    }

    void EndWorkers(CKeywordWorkers& workers)
    {
        workers.Quit();
        for (int n = 0; n < SLOT_COUNT; ++n)
        {
            if (CWorkerThread* thread = workers.Thread(n))
            {
                EXPECT_TRUE(thread->WaitFor(WAIT)) << "worker " << n << " ended";
            }
        }
        workers.ReleaseThreads();
    }
};

TEST_F(KeywordWorkersTest, EachSlotAnswersOnceAndTheRunEndsAfterTheLastAnswer)
{
    std::atomic<int> made{0};
    CKeywordWorkers workers([&](const std::atomic<bool>&) -> std::unique_ptr<IPageSource> {
        ++made;
        auto source = std::make_unique<CScriptedSource>();
        source->pages[2].read = Results(10, 3);
        return source;
    });
    for (int round = 1; round <= 2; ++round)
    {
        auto events = std::make_shared<CCollectingEvents>();
        StartRun(workers, {"shoes", "", "boots", "", "", "", "", "", "", "hats"}, events);
        ASSERT_TRUE(events->WaitForEnd()) << "round " << round;
        EXPECT_EQ(events->ended, 1);
        EXPECT_EQ(events->resultsWhenEnded, 3u) << "every answer before the end";
        std::set<int> slots;
        for (const CSlotResult& result : events->results)
        {
            slots.insert(result.nSlot);
            EXPECT_EQ(result.eOutcome, EOutcome::Found);
            EXPECT_EQ(result.nPage, 2);
        }
        EXPECT_EQ(slots, (std::set<int>{0, 2, 9}));
    }
    EXPECT_EQ(made, 3) << "each slot keeps its page source from run to run";
    EndWorkers(workers);
}

TEST_F(KeywordWorkersTest, QuitEndsAWorkerInsideAPageLoadWithoutAnAnswer)
{
    // A page that never ends loading before the quit flag.
    class CHangingSource : public CScriptedSource
    {
    public:
        CHangingSource(const std::atomic<bool>& quit, std::promise<void>& loading)
            : m_quit(quit)
            , m_loading(loading)
        {
        }
        CPageLoad Load(const std::string&, std::chrono::milliseconds) override
        {
            m_loading.set_value();
            while (!m_quit)
                std::this_thread::sleep_for(10ms); // the browser looks at the flag in slices too
            return Ended(CPageLoad::EState::Pending);
        }

    private:
        const std::atomic<bool>& m_quit;
        std::promise<void>& m_loading;
    };

    std::promise<void> loading;
    CKeywordWorkers workers([&](const std::atomic<bool>& quit) -> std::unique_ptr<IPageSource> {
        return std::make_unique<CHangingSource>(quit, loading);
    });
    auto events = std::make_shared<CCollectingEvents>();
    StartRun(workers, {"hang"}, events);
    ASSERT_EQ(loading.get_future().wait_for(WAIT), std::future_status::ready);
    EndWorkers(workers);
    EXPECT_TRUE(events->results.empty());
    EXPECT_EQ(events->ended, 0) << "a quitting worker does not count";
}

TEST_F(KeywordWorkersTest, PreparedSourceIsTheOneTheFirstRunUses)
{
    std::atomic<int> made{0};
    std::promise<void> prepared;
    CKeywordWorkers workers([&](const std::atomic<bool>&) -> std::unique_ptr<IPageSource> {
        if (++made == 1)
            prepared.set_value();
        return std::make_unique<CScriptedSource>();
    });
    workers.Prepare(0);
    ASSERT_EQ(prepared.get_future().wait_for(WAIT), std::future_status::ready);
    auto events = std::make_shared<CCollectingEvents>();
    StartRun(workers, {"shoes"}, events);
    ASSERT_TRUE(events->WaitForEnd());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(workers.PreparedCount(), 1);
    EndWorkers(workers);
}

} // namespace
