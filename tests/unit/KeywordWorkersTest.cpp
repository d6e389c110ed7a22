// The keyword workers' threads with scripted pages: one answer per slot, the
// run's end told once, page sources kept from run to run, quitting while a
// page loads or a slot rests, and every slot stopping once one meets a page
// that needs the user in a run without one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <ostream>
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
    void OnProgress(int steps) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        progress += steps;
        m_changed.notify_all();
    }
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
    // `condition` is looked at under the lock: it reads the fields below.
    bool WaitFor(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT, condition);
    }

    std::vector<CSlotResult> results;
    int progress = 0;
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
                                         const std::shared_ptr<CCollectingEvents>& events,
                                         const std::function<void(CRunInput&)>& adjust = nullptr)
    {
        CRunInput input;
        input.strDomain = DOMAIN_NAME;
        input.nPageLimit = 5;
        input.keywords = std::move(keywords);
        input.bInteractive = false;
        if (adjust)
            adjust(input);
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
        CPageLoad Load(const std::string&, std::chrono::milliseconds, const std::function<bool()>&) override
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

TEST_F(KeywordWorkersTest, QuitEndsAWorkerRestingBetweenPagesWithoutAnAnswer)
{
    CKeywordWorkers workers([](const std::atomic<bool>&) { return std::make_unique<CScriptedSource>(); });
    auto events = std::make_shared<CCollectingEvents>();
    // A rest of five minutes at least.
    StartRun(workers, {"shoes"}, events, [](CRunInput& input) { input.pagePause = 10min; });
    ASSERT_TRUE(events->WaitFor([&] { return events->progress == 1; })) << "page 1 done, the rest begun";
    EndWorkers(workers);
    EXPECT_TRUE(events->results.empty());
    EXPECT_EQ(events->ended, 0);
}

// ---------------------------------------------------------------------------
// The engine's hold: once a slot of a run without a user meets a page that
// needs one, no slot sharing the hold asks the engine for anything more.

// A slot's source that knows its slot by the keyword, "slot<n>", and tells
// its loads to a log shared by all.
class CSlotSource : public CScriptedSource
{
public:
    CSlotSource(CLoadLog& log, int consentSlot)
        : m_nConsentSlot(consentSlot)
    {
        this->log = &log;
    }
    CPageLoad Load(const std::string& address, std::chrono::milliseconds timeout,
                   const std::function<bool()>& abort) override
    {
        const std::size_t at = address.find("q=slot");
        slot = at == std::string::npos ? -1 : std::atoi(address.c_str() + at + 6);
        if (slot == m_nConsentSlot)
            pages[1].read = ConsentPage();
        return CScriptedSource::Load(address, timeout, abort);
    }

private:
    const int m_nConsentSlot;
};

// Where the other nine slots are when the engine is held.
enum class EOthers
{
    InALoad,   // loading page 1, which they read; page 2 is not asked for
    InARest,   // resting after page 1
    AtTheGate, // but one, waiting for the only place; a slot of another run holds it
};

struct HoldCase
{
    const char* name;
    EOthers others;
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeywordWorkersHoldTest : public KeywordWorkersTest, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P(KeywordWorkersHoldTest, NoSlotLoadsAnotherPageOnceTheEngineIsHeld)
{
    const EOthers others = GetParam().others;
    // Slot 0's page 1 needs the user, unless the hold comes from elsewhere.
    const int consentSlot = others == EOthers::AtTheGate ? -1 : 0;
    CLoadLog log;
    if (others == EOthers::InARest)
        log.StallWhen([](int slot, int page) { return slot == 0 && page == 1; });
    else
        log.StallWhen([](int, int) { return true; });
    auto hold = std::make_shared<CEngineHold>();
    auto gate = others == EOthers::AtTheGate ? std::make_shared<CLoadGate>(1) : nullptr;

    CKeywordWorkers workers([&](const std::atomic<bool>&) -> std::unique_ptr<IPageSource> {
        return std::make_unique<CSlotSource>(log, consentSlot);
    });
    // The workers end before what they use, also after a failed assertion.
    struct CEnd
    {
        std::function<void()> end;
        ~CEnd() { end(); }
    } endWorkers{[&] {
        log.LetAllGo();
        EndWorkers(workers);
    }};
    auto events = std::make_shared<CCollectingEvents>();
    std::array<std::string, SLOT_COUNT> keywords;
    for (int n = 0; n < SLOT_COUNT; ++n)
        keywords[static_cast<std::size_t>(n)] = "slot" + std::to_string(n);
    auto run = StartRun(workers, keywords, events, [&](CRunInput& input) {
        input.engineHold = hold;
        input.loadGate = gate;
        if (others == EOthers::InARest)
            input.pagePause = 10min; // five minutes at least
    });

    int inside = -1; // AtTheGate: the slot that loads
    switch (others)
    {
    case EOthers::InALoad:
        ASSERT_TRUE(log.WaitFor([&] { return log.Inside().size() == SLOT_COUNT; })) << "every slot loads page 1";
        log.LetGo(0);
        ASSERT_TRUE(events->WaitFor([&] { return events->results.size() == 1; }));
        ASSERT_EQ(events->results[0].nSlot, 0);
        ASSERT_TRUE(hold->IsHeld());
        for (int n = 1; n < SLOT_COUNT; ++n)
            log.LetGo(n);
        break;
    case EOthers::InARest:
        ASSERT_TRUE(events->WaitFor([&] { return events->progress == SLOT_COUNT - 1; })) << "the others rest";
        log.LetGo(0);
        break;
    case EOthers::AtTheGate:
        ASSERT_TRUE(log.WaitFor([&] { return log.Inside().size() == 1 && gate->Waiting() == SLOT_COUNT - 1; }));
        inside = log.Inside().front();
        hold->Hold(EUserPage::UnusualTraffic, "http://" + SEARCH_HOST + "/search?q=elsewhere&start=0");
        log.LetGo(inside);
        break;
    }
    ASSERT_TRUE(events->WaitForEnd()) << "a slot still waits";

    ASSERT_EQ(events->results.size(), static_cast<std::size_t>(SLOT_COUNT));
    for (const CSlotResult& result : events->results)
    {
        if (result.nSlot == consentSlot)
        {
            EXPECT_EQ(result.eOutcome, EOutcome::UserAbsent);
            EXPECT_EQ(result.eUserPage, EUserPage::Consent);
        }
        else
        {
            EXPECT_EQ(result.eOutcome, EOutcome::Stopped) << "slot " << result.nSlot;
        }
        const bool loaded = others != EOthers::AtTheGate || result.nSlot == inside;
        EXPECT_EQ(log.Pages(result.nSlot), loaded ? std::vector<int>{1} : std::vector<int>{})
            << "slot " << result.nSlot;
    }
    if (consentSlot == 0)
    {
        EXPECT_EQ(hold->Why(), EUserPage::Consent);
        EXPECT_EQ(hold->Address(), run->Engine().PageAddress(run->Query(0), 1));
    }
}

const HoldCase HOLD_CASES[] = {
    {"OthersInALoad", EOthers::InALoad},
    {"OthersInARest", EOthers::InARest},
    {"OthersAtTheGate", EOthers::AtTheGate},
};

INSTANTIATE_TEST_SUITE_P(Holds, KeywordWorkersHoldTest, ::testing::ValuesIn(HOLD_CASES),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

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
