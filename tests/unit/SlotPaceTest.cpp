// How a slot paces what it asks of the search engine, with scripted pages:
// the rest between its result pages, the cap on pages loaded at the same
// time, and the hold after a page that needs a user in a run without one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedPages.h"
#include "SlotSearch.h"

namespace
{
using namespace std::chrono_literals;
using namespace scripted;

// Generous: the machine may be loaded. Every rest these tests break off
// lasts far longer.
constexpr auto WAIT = 60s;
constexpr auto LONG_PAUSE = 10min; // a rest of five minutes at least

class CProgressEvents : public IRunEvents
{
public:
    void OnSlotResult(const CSlotResult&) override {}
    void OnProgress(int steps) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nProgress += steps;
        m_changed.notify_all();
    }
    void OnRunEnded() override {}
    bool WaitForProgress(int steps)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT, [&] { return m_nProgress >= steps; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nProgress = 0;
};

class SlotPaceTest : public ::testing::Test
{
protected:
    void SetUp() override { ::setenv("TREVANO_SEARCH_HOST_DE", SEARCH_HOST.c_str(), 1); }
    void TearDown() override
    {
        // Whatever a failed test left waiting ends, so that its searches
        // can be waited for.
        m_quit = true;
        for (const auto& run : m_runs)
        {
            run->RequestStop();
            run->Wake();
        }
        m_log.LetAllGo();
        for (auto& search : m_searches)
            if (search.second.valid())
                search.second.wait();
        ::unsetenv("TREVANO_SEARCH_HOST_DE");
    }

    // A run without a user unless `interactive`, keywords in every slot.
    static CRunInput Input(bool interactive = false, int pageLimit = 5)
    {
        CRunInput input;
        input.strDomain = DOMAIN_NAME;
        input.nPageLimit = pageLimit;
        input.bInteractive = interactive;
        for (int n = 0; n < SLOT_COUNT; ++n)
            input.keywords[static_cast<std::size_t>(n)] = "shoes " + std::to_string(n);
        input.retryPause = 0ms;
        return input;
    }

    std::shared_ptr<CSearchRun> MakeRun(CRunInput input)
    {
        m_runs.push_back(std::make_shared<CSearchRun>(std::move(input), m_events));
        return m_runs.back();
    }

    // The slot's page source; its loads are told to the log.
    CScriptedSource& Source(int slot)
    {
        CScriptedSource& source = m_sources[slot];
        source.log = &m_log;
        source.slot = slot;
        return source;
    }

    std::optional<CSlotResult> Search(CSearchRun& run, int slot = 0)
    {
        SearchJob job;
        job.nSlot = slot;
        return SearchSlot(job, Source(slot), run, m_quit);
    }

    // The slot's search on a thread of its own.
    void Start(const std::shared_ptr<CSearchRun>& run, int slot = 0)
    {
        CScriptedSource& source = Source(slot);
        m_searches[slot] = std::async(std::launch::async, [this, run, slot, &source] {
            SearchJob job;
            job.nSlot = slot;
            return SearchSlot(job, source, *run, m_quit);
        });
    }
    bool Ended(int slot) { return m_searches[slot].wait_for(WAIT) == std::future_status::ready; }
    bool IsOver(int slot) { return m_searches[slot].wait_for(0s) == std::future_status::ready; }
    std::optional<CSlotResult> Answer(int slot) { return m_searches[slot].get(); }

    std::atomic<bool> m_quit{false};
    std::shared_ptr<CProgressEvents> m_events = std::make_shared<CProgressEvents>();
    std::vector<std::shared_ptr<CSearchRun>> m_runs;
    CLoadLog m_log;
    std::map<int, CScriptedSource> m_sources;
    std::map<int, std::future<std::optional<CSlotResult>>> m_searches;
};

// ---------------------------------------------------------------------------
// The rest between pages.

TEST(VariedPauseTest, StaysWithinHalfThePauseEitherWayAndSpreadsOverIt)
{
    std::mt19937 random(20240601);
    auto least = std::chrono::microseconds::max();
    auto most = std::chrono::microseconds::min();
    for (int draw = 0; draw < 2000; ++draw)
    {
        const std::chrono::microseconds pause = VariedPause(300ms, random);
        ASSERT_GE(pause, 150ms) << "draw " << draw;
        ASSERT_LE(pause, 450ms) << "draw " << draw;
        least = std::min(least, pause);
        most = std::max(most, pause);
    }
    EXPECT_LT(least, 160ms) << "the whole range is used";
    EXPECT_GT(most, 440ms) << "the whole range is used";
    EXPECT_EQ(VariedPause(0ms, random), 0us);
}

TEST_F(SlotPaceTest, ASlotRestsAtLeastHalfThePauseBeforeEachNextPage)
{
    CRunInput input = Input();
    input.nPageLimit = 3;
    input.pagePause = 300ms;
    auto run = MakeRun(std::move(input));
    CScriptedSource& source = Source(0);
    source.pages[2].loads = {Loaded(500), Loaded()}; // its second try rests on its own
    std::vector<std::chrono::steady_clock::time_point> began;
    source.onLoad = [&](int) { began.push_back(std::chrono::steady_clock::now()); };

    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, EOutcome::NotFound);
    ASSERT_EQ(source.loaded, (std::vector<int>{1, 2, 2, 3}));
    EXPECT_GE(began[1] - began[0], 150ms) << "before page 2";
    EXPECT_GE(began[3] - began[2], 150ms) << "before page 3";
}

// Where no rest comes: each of these searches ends long before the rest
// would.
struct NoRestCase
{
    const char* name;
    std::function<void(CScriptedSource&)> script;
    int pageLimit;
    EOutcome outcome;
    std::vector<int> loads;
};

void PrintTo(const NoRestCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotNoRestTest : public SlotPaceTest, public ::testing::WithParamInterface<NoRestCase>
{
};

TEST_P(SlotNoRestTest, SearchEndsWithoutWaitingForTheRest)
{
    const NoRestCase& c = GetParam();
    CRunInput input = Input(false, c.pageLimit);
    input.pagePause = 1h;
    auto run = MakeRun(std::move(input));
    c.script(Source(0));
    Start(run);
    ASSERT_TRUE(Ended(0)) << "rested where it should not";
    const std::optional<CSlotResult> result = Answer(0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, c.outcome);
    EXPECT_EQ(Source(0).loaded, c.loads);
}

const NoRestCase NO_REST_CASES[] = {
    {"BeforeTheFirstPage", [](CScriptedSource& s) { s.pages[1].read = Results(10, 2); }, 5, EOutcome::Found, {1}},
    {"BeforeTheSecondTryOfAFailedPage",
     [](CScriptedSource& s) {
         s.pages[1].loads = {Ended(CPageLoad::EState::Failed, "Connection reset"), Loaded()};
         s.pages[1].read = Results(10, 2);
     },
     5, EOutcome::Found, {1, 1}},
    {"AfterTheLastPage", [](CScriptedSource&) {}, 1, EOutcome::NotFound, {1}},
};

INSTANTIATE_TEST_SUITE_P(Pages, SlotNoRestTest, ::testing::ValuesIn(NO_REST_CASES),
                         [](const ::testing::TestParamInfo<NoRestCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A rest or a wait at the gate, broken off by Stop, by the workers' quit
// flag, and by the engine's hold that a slot of another run set.

enum class EWaitsIn
{
    Rest,
    Gate,
};

enum class EEndedBy
{
    Stop,
    Quit,
    Hold,
};

class SlotWaitEndsTest : public SlotPaceTest, public ::testing::WithParamInterface<std::tuple<EWaitsIn, EEndedBy>>
{
};

TEST_P(SlotWaitEndsTest, EndsAtOnceWithoutAnotherLoad)
{
    const auto [waitsIn, endedBy] = GetParam();
    CRunInput input = Input();
    input.engineHold = std::make_shared<CEngineHold>();
    auto hold = input.engineHold;
    if (waitsIn == EWaitsIn::Rest)
        input.pagePause = LONG_PAUSE;
    else
        input.loadGate = std::make_shared<CLoadGate>(1);
    auto gate = input.loadGate;
    auto run = MakeRun(std::move(input));

    if (waitsIn == EWaitsIn::Rest)
    {
        Start(run);
        // Page 1 is done: the rest comes next.
        ASSERT_TRUE(m_events->WaitForProgress(1));
    }
    else
    {
        // Another slot's load holds the only place.
        ASSERT_TRUE(gate->Acquire(nullptr));
        Start(run);
        ASSERT_TRUE(m_log.WaitFor([&] { return gate->Waiting() == 1; }));
    }

    switch (endedBy)
    {
    case EEndedBy::Stop:
        run->RequestStop();
        break;
    case EEndedBy::Quit:
        // As the workers quit: the flag, then a wake for the waits.
        m_quit = true;
        run->Wake();
        break;
    case EEndedBy::Hold:
        hold->Hold(EUserPage::Consent, "http://" + SEARCH_HOST + "/search?q=boots&start=0");
        break;
    }
    ASSERT_TRUE(Ended(0)) << "still waiting";
    const std::optional<CSlotResult> result = Answer(0);
    if (endedBy == EEndedBy::Quit)
    {
        EXPECT_FALSE(result.has_value());
    }
    else
    {
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->eOutcome, EOutcome::Stopped);
        EXPECT_EQ(result->eUserPage, EUserPage::None);
    }
    EXPECT_EQ(Source(0).loaded, waitsIn == EWaitsIn::Rest ? std::vector<int>{1} : std::vector<int>{});
    if (gate)
    {
        EXPECT_EQ(gate->Waiting(), 0);
        gate->Release();
    }
}

std::string WaitName(const ::testing::TestParamInfo<std::tuple<EWaitsIn, EEndedBy>>& info)
{
    const char* const in[] = {"Rest", "Gate"};
    const char* const by[] = {"Stop", "Quit", "Hold"};
    return std::string(in[static_cast<int>(std::get<0>(info.param))]) + "EndedBy" +
           by[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Waits, SlotWaitEndsTest,
                         ::testing::Combine(::testing::Values(EWaitsIn::Rest, EWaitsIn::Gate),
                                            ::testing::Values(EEndedBy::Stop, EEndedBy::Quit, EEndedBy::Hold)),
                         WaitName);

// ---------------------------------------------------------------------------
// The load gate.

TEST(LoadGateTest, WaitsForAFreePlaceAndGivesUpWhenAborted)
{
    CLoadGate gate(2);
    EXPECT_EQ(gate.Capacity(), 2);
    ASSERT_TRUE(gate.Acquire(nullptr));
    ASSERT_TRUE(gate.Acquire(nullptr));

    // A third waits: it looks at its abort condition, which tells the test.
    std::promise<void> waiting;
    std::atomic<int> looks{0};
    auto third = std::async(std::launch::async, [&] {
        return gate.Acquire([&] {
            if (looks++ == 0)
                waiting.set_value();
            return false;
        });
    });
    ASSERT_EQ(waiting.get_future().wait_for(WAIT), std::future_status::ready);
    EXPECT_EQ(gate.Waiting(), 1);
    gate.Release();
    ASSERT_EQ(third.wait_for(WAIT), std::future_status::ready);
    EXPECT_TRUE(third.get());
    EXPECT_EQ(gate.Waiting(), 0);

    // Full again: a caller whose abort says so gives up.
    std::atomic<bool> abort{false};
    std::promise<void> fourthWaiting;
    std::atomic<int> fourthLooks{0};
    auto fourth = std::async(std::launch::async, [&] {
        return gate.Acquire([&] {
            if (fourthLooks++ == 0)
                fourthWaiting.set_value();
            return abort.load();
        });
    });
    ASSERT_EQ(fourthWaiting.get_future().wait_for(WAIT), std::future_status::ready);
    abort = true;
    ASSERT_EQ(fourth.wait_for(WAIT), std::future_status::ready) << "looked at again within 250 ms";
    EXPECT_FALSE(fourth.get());
    EXPECT_EQ(gate.Waiting(), 0);

    // The places given back are there to take; a gate has one at least.
    gate.Release();
    gate.Release();
    EXPECT_TRUE(gate.Acquire([] { return true; }));
    EXPECT_TRUE(gate.Acquire([] { return true; }));
    EXPECT_FALSE(gate.Acquire([] { return true; }));
    EXPECT_EQ(CLoadGate(0).Capacity(), 1);
}

// Every load of a slot holds a place for as long as it lasts, and gives it
// back however it ends.
struct GateCase
{
    const char* name;
    std::function<void(CScriptedSource&)> script;
    // What happens while page `page` loads; may throw.
    std::function<void(int page, CSearchRun&, std::atomic<bool>& quit)> during;
    bool interactive;
    std::optional<EOutcome> outcome; // nothing: no answer (quitting)
    std::vector<int> loads;
};

void PrintTo(const GateCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotGatePlaceTest : public SlotPaceTest, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(SlotGatePlaceTest, EachLoadHoldsAPlaceAndGivesItBack)
{
    const GateCase& c = GetParam();
    CRunInput input = Input(c.interactive);
    input.loadGate = std::make_shared<CLoadGate>(1);
    auto gate = input.loadGate;
    auto run = MakeRun(std::move(input));
    CScriptedSource& source = Source(0);
    c.script(source);
    std::vector<bool> placeTaken; // by the load, one per load
    source.onLoad = [&](int page) {
        const bool free = gate->Acquire([] { return true; });
        if (free)
            gate->Release();
        placeTaken.push_back(!free);
        if (c.during)
            c.during(page, *run, m_quit);
    };

    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_EQ(result.has_value(), c.outcome.has_value());
    if (result)
    {
        EXPECT_EQ(result->eOutcome, *c.outcome);
    }
    EXPECT_EQ(source.loaded, c.loads);
    EXPECT_EQ(placeTaken, std::vector<bool>(c.loads.size(), true));
    EXPECT_TRUE(gate->Acquire([] { return true; })) << "the place was given back";
    gate->Release();
}

const GateCase GATE_CASES[] = {
    {"PagesOneAfterAnother", [](CScriptedSource& s) { s.pages[3].read = Results(10, 2); }, nullptr, false,
     EOutcome::Found, {1, 2, 3}},
    {"SecondTryOfAFailedPage",
     [](CScriptedSource& s) {
         s.pages[1].loads = {Loaded(502), Loaded()};
         s.pages[1].read = Results(10, 4);
     },
     nullptr, false, EOutcome::Found, {1, 1}},
    {"FailedTwice", [](CScriptedSource& s) { s.pages[2].loads = {Loaded(503)}; }, nullptr, false,
     EOutcome::LoadFailed, {1, 2, 2}},
    // Shown again after its user settled it.
    {"PageAgainAfterTheUser",
     [](CScriptedSource& s) {
         s.pages[1].read = ConsentPage();
         s.onAsk = [&s](CSearchRun&) {
             s.pages[1].read = Results(10, 1);
             return EUserAnswer::Settled;
         };
     },
     nullptr, true, EOutcome::Found, {1, 1}},
    {"LoadThrows", [](CScriptedSource&) {},
     [](int page, CSearchRun&, std::atomic<bool>&) {
         if (page == 2)
             throw std::runtime_error("the browser object went away");
     },
     false, EOutcome::Failed, {1, 2}},
    {"QuitDuringALoad", [](CScriptedSource&) {},
     [](int page, CSearchRun&, std::atomic<bool>& quit) {
         if (page == 2)
             quit = true;
     },
     false, std::nullopt, {1, 2}},
    {"StopDuringALoad", [](CScriptedSource&) {},
     [](int page, CSearchRun& run, std::atomic<bool>&) {
         if (page == 2)
             run.RequestStop();
     },
     false, EOutcome::Stopped, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Loads, SlotGatePlaceTest, ::testing::ValuesIn(GATE_CASES),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

TEST_F(SlotPaceTest, TwoSlotsWithOnePlaceNeverLoadAtTheSameTime)
{
    CRunInput input = Input(false, 3);
    input.loadGate = std::make_shared<CLoadGate>(1);
    auto gate = input.loadGate;
    auto run = MakeRun(std::move(input));
    // Each load lasts until the test lets it end.
    m_log.StallWhen([](int, int) { return true; });
    Start(run, 0);
    Start(run, 1);

    // Before a load is let go, the other slot, if it still searches, is
    // either at the gate or (were the gate open) loading too.
    std::size_t letGo = 0;
    for (;;)
    {
        auto searching = [&] { return (IsOver(0) ? 0 : 1) + (IsOver(1) ? 0 : 1); };
        ASSERT_TRUE(m_log.WaitFor([&] {
            const std::size_t inside = m_log.Inside().size();
            return searching() == 0 || inside > 1 ||
                   (m_log.Entries().size() > letGo && inside == 1 && gate->Waiting() == searching() - 1);
        })) << "after " << letGo << " loads";
        if (searching() == 0)
            break;
        const std::vector<int> inside = m_log.Inside();
        ASSERT_EQ(inside.size(), 1u) << "two loads at once";
        m_log.LetGo(inside.front());
        ++letGo;
    }
    EXPECT_EQ(m_log.Most(), 1);
    EXPECT_EQ(letGo, 6u);
    for (int slot : {0, 1})
    {
        const std::optional<CSlotResult> result = Answer(slot);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->eOutcome, EOutcome::NotFound) << "slot " << slot;
        EXPECT_EQ(m_log.Pages(slot), (std::vector<int>{1, 2, 3})) << "slot " << slot;
    }
}

// ---------------------------------------------------------------------------
// The engine's hold, in one slot's search.

enum class EHoldIs
{
    None,         // the run has no hold
    Free,         // nobody holds it yet
    HeldBefore,   // held by a slot of another run before this search
    HeldMeanwhile // held by another slot while this one loads page 2
};

struct HoldCase
{
    const char* name;
    bool interactive;
    EHoldIs hold;
    CPageRead page2;
    EOutcome outcome;
    EUserPage userPage; // the answer's
    std::vector<int> loads;
    int asked;          // times the user was asked
    bool heldByThisSlot; // the hold tells of this slot's page 2
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotHoldTest : public SlotPaceTest, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P(SlotHoldTest, APageThatNeedsTheUserHoldsTheEngineInARunWithoutOne)
{
    const HoldCase& c = GetParam();
    CRunInput input = Input(c.interactive);
    if (c.hold != EHoldIs::None)
        input.engineHold = std::make_shared<CEngineHold>();
    auto hold = input.engineHold;
    const std::string elsewhere = "http://" + SEARCH_HOST + "/search?q=boots&start=10";
    if (c.hold == EHoldIs::HeldBefore)
    {
        ASSERT_TRUE(hold->Hold(EUserPage::UnusualTraffic, elsewhere));
    }
    auto run = MakeRun(std::move(input));
    CScriptedSource& source = Source(0);
    source.pages[2].read = c.page2;
    source.pages[3].read = Results(10, 5);
    source.onLoad = [&](int page) {
        if (c.hold == EHoldIs::HeldMeanwhile && page == 2)
            hold->Hold(EUserPage::Consent, elsewhere);
    };

    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, c.outcome) << "got " << static_cast<int>(result->eOutcome);
    EXPECT_EQ(result->eUserPage, c.userPage);
    EXPECT_EQ(source.loaded, c.loads);
    EXPECT_EQ(source.asked, c.asked);
    if (hold)
    {
        const bool heldElsewhere = c.hold == EHoldIs::HeldBefore || c.hold == EHoldIs::HeldMeanwhile;
        EXPECT_EQ(hold->IsHeld(), c.heldByThisSlot || heldElsewhere);
        if (c.heldByThisSlot)
        {
            EXPECT_EQ(hold->Why(), c.userPage);
            ASSERT_EQ(source.addresses.size(), 2u);
            EXPECT_EQ(hold->Address(), source.addresses[1]);
        }
        else if (hold->IsHeld())
        {
            EXPECT_EQ(hold->Address(), elsewhere) << "the first to hold it is the one told of";
        }
    }
}

const HoldCase HOLD_CASES[] = {
    {"ConsentHoldsTheEngine", false, EHoldIs::Free, ConsentPage(), EOutcome::UserAbsent, EUserPage::Consent, {1, 2}, 0,
     true},
    {"UnusualTrafficHoldsTheEngine", false, EHoldIs::Free, UnusualTrafficPage(), EOutcome::UserAbsent,
     EUserPage::UnusualTraffic, {1, 2}, 0, true},
    // Another slot held it first: this slot's page is told in its answer only.
    {"UserPageWhenHeldMeanwhile", false, EHoldIs::HeldMeanwhile, ConsentPage(), EOutcome::UserAbsent,
     EUserPage::Consent, {1, 2}, 0, false},
    // Without a hold each slot gives up on its own, as ever.
    {"WithoutAHoldTheSlotGivesUpAlone", false, EHoldIs::None, UnusualTrafficPage(), EOutcome::UserAbsent,
     EUserPage::UnusualTraffic, {1, 2}, 0, false},
    {"HeldBeforeTheFirstPage", false, EHoldIs::HeldBefore, Results(10), EOutcome::Stopped, EUserPage::None, {}, 0,
     false},
    // The page under way is read; the next is not asked for.
    {"HeldWhileAPageLoads", false, EHoldIs::HeldMeanwhile, Results(10), EOutcome::Stopped, EUserPage::None, {1, 2}, 0,
     false},
    // A run with a user: the user is asked, the hold is left alone.
    {"DialogRunAsksItsUserInstead", true, EHoldIs::Free, ConsentPage(), EOutcome::UserAbsent, EUserPage::Consent,
     {1, 2}, 1, false},
    {"DialogRunTellsOfTheCaptchaItsUserLeft", true, EHoldIs::None, UnusualTrafficPage(), EOutcome::UserAbsent,
     EUserPage::UnusualTraffic, {1, 2}, 1, false},
    {"DialogRunSearchesOnThoughHeldBefore", true, EHoldIs::HeldBefore, Results(10), EOutcome::Found, EUserPage::None,
     {1, 2, 3}, 0, false},
    {"DialogRunSearchesOnThoughHeldMeanwhile", true, EHoldIs::HeldMeanwhile, Results(10), EOutcome::Found,
     EUserPage::None, {1, 2, 3}, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Holds, SlotHoldTest, ::testing::ValuesIn(HOLD_CASES),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

TEST(EngineHoldTest, OnlyTheFirstToHoldIsToldOf)
{
    CEngineHold hold;
    EXPECT_FALSE(hold.IsHeld());
    EXPECT_EQ(hold.Why(), EUserPage::None);
    EXPECT_TRUE(hold.Hold(EUserPage::UnusualTraffic, "http://127.0.0.1:1/search?q=a&start=0"));
    EXPECT_FALSE(hold.Hold(EUserPage::Consent, "http://127.0.0.1:1/search?q=b&start=0"));
    EXPECT_TRUE(hold.IsHeld());
    EXPECT_EQ(hold.Why(), EUserPage::UnusualTraffic);
    EXPECT_EQ(hold.Address(), "http://127.0.0.1:1/search?q=a&start=0");
}

} // namespace
