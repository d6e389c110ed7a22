// One slot's search against a scripted page source: no browser, no display.
// Every outcome, pages that fail, resumption, pages that need the user,
// Stop and quit between pages, and the places and pages it reports.
#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ScriptedPages.h"
#include "SlotSearch.h"

namespace
{
using namespace std::chrono_literals;

using namespace scripted;

class SlotSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("TREVANO_SEARCH_HOST_DE", SEARCH_HOST.c_str(), 1);
        m_job.nSlot = 0;
    }
    void TearDown() override { ::unsetenv("TREVANO_SEARCH_HOST_DE"); }

    std::shared_ptr<CSearchRun> MakeRun(int pageLimit = 5, const std::string& keyword = "shoes",
                                        const std::string& domain = DOMAIN_NAME, bool interactive = true)
    {
        CRunInput input;
        input.strDomain = domain;
        input.nPageLimit = pageLimit;
        input.keywords[0] = keyword;
        input.bInteractive = interactive;
        input.scope.eDevice = m_device;
        input.retryPause = 0ms; // the pause itself is the run's, tested there
        m_events = std::make_shared<CCountingEvents>();
        return std::make_shared<CSearchRun>(std::move(input), m_events);
    }

    std::optional<CSlotResult> Search(CSearchRun& run) { return SearchSlot(m_job, m_source, run, m_quit); }

    SearchJob m_job;
    EDevice m_device = EDevice::Desktop; // of the runs MakeRun makes
    CScriptedSource m_source;
    std::atomic<bool> m_quit{false};
    std::shared_ptr<CCountingEvents> m_events;
};

// ---------------------------------------------------------------------------
// Outcomes of one search.

struct OutcomeCase
{
    const char* name;
    std::function<void(CScriptedSource&)> script;
    int pageLimit;
    EOutcome outcome;
    int page;              // the answer's nPage
    int position;          // its nPosition
    std::vector<int> loads; // page numbers requested, in order
    int progress;          // steps reported
    ELoadFailure failure = ELoadFailure::None;
    EDevice device = EDevice::Desktop; // the run's
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotOutcomeTest : public SlotSearchTest, public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(SlotOutcomeTest, EndsAsScripted)
{
    const OutcomeCase& c = GetParam();
    c.script(m_source);
    m_device = c.device;
    auto run = MakeRun(c.pageLimit);
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, c.outcome) << "expected " << static_cast<int>(c.outcome) << ", got "
                                           << static_cast<int>(result->eOutcome);
    EXPECT_EQ(result->nPage, c.page);
    EXPECT_EQ(result->nPosition, c.position);
    EXPECT_EQ(m_source.loaded, c.loads);
    EXPECT_EQ(m_events->progress, c.progress);
    EXPECT_EQ(result->eFailure, c.failure) << "expected " << static_cast<int>(c.failure) << ", got "
                                           << static_cast<int>(result->eFailure);
    EXPECT_EQ(result->strKeyword, "shoes");
}

// A phone's page as the page script reads it: its results, no link onwards
// (the last page), standing at `url`; without an answer of the script when
// `read` is false.
CPageRead PhonePage(const std::vector<Organic>& organic, const std::string& url = "", bool read = true)
{
    CPageRead page = ResultPage(organic, false);
    if (!url.empty())
    {
        nlohmann::json answer = nlohmann::json::parse(*page.answer);
        answer["url"] = url;
        page.answer = answer.dump();
    }
    if (!read)
        page.answer.reset();
    return page;
}

const std::vector<Organic> FILLERS = {{"https://filler-1.example/", "", "Filler 1"},
                                      {"https://filler-2.example/", "", "Filler 2"}};
const std::vector<Organic> WITH_THE_DOMAIN = {{"https://filler-1.example/", "", "Filler 1"},
                                              {"http://myshop.example/", "", "Shop"}};

const OutcomeCase OUTCOME_CASES[] = {
    // The domain as the fourth result of page 1.
    {"FoundOnPageOne", [](CScriptedSource& s) { s.pages[1].read = Results(10, 4); }, 5, EOutcome::Found, 1, 4, {1}, 0},
    // Two pages without it, one progress step each.
    {"FoundOnPageThree", [](CScriptedSource& s) { s.pages[3].read = Results(10, 7); }, 5, EOutcome::Found, 3, 7,
     {1, 2, 3}, 2},
    // On the limit's own page: still searched.
    {"FoundOnTheLastPage", [](CScriptedSource& s) { s.pages[5].read = Results(10, 1); }, 5, EOutcome::Found, 5, 1,
     {1, 2, 3, 4, 5}, 4},
    // Beyond the limit: never loaded.
    {"NotFoundWithinTheLimit", [](CScriptedSource& s) { s.pages[6].read = Results(10, 1); }, 5, EOutcome::NotFound,
     0, 0, {1, 2, 3, 4, 5}, 5},
    // No limit chosen: page 1 all the same.
    {"NoLimitStillLoadsPageOne", [](CScriptedSource&) {}, 0, EOutcome::NotFound, 0, 0, {1}, 1},
    // Results that fit on one page: no links to further pages, a result
    // list all the same, with the domain at its place.
    {"OnePageListWithTheDomainFirst",
     [](CScriptedSource& s) { s.pages[1].read = ResultPage({{"http://myshop.example/", "", "Shop"}}, false); }, 5,
     EOutcome::Found, 1, 1, {1}, 0},
    // Without the domain it is the last page: not found, nothing after it
    // asked for.
    {"OnePageListWithoutTheDomain", [](CScriptedSource& s) { s.pages[1].read = ResultPage(FILLERS, false); }, 5,
     EOutcome::NotFound, 0, 0, {1}, 1},
    {"LastPageLinksToNoFurtherPage",
     [](CScriptedSource& s) {
         s.pages[2].read = ResultPage(FILLERS, false);
         s.pages[3].read = Results(10, 1);
     },
     5, EOutcome::NotFound, 0, 0, {1, 2}, 2},
    // A page without results after pages with them: no entry.
    {"PageWithoutResultsAfterOthers", [](CScriptedSource& s) { s.pages[3].read = ResultPage({}, false); }, 5,
     EOutcome::NoEntry, 0, 0, {1, 2, 3}, 2},
    {"Offline", [](CScriptedSource& s) { s.online = false; }, 5, EOutcome::Offline, 0, 0, {}, 0},
    // No browser object: the search breaks off without an answer.
    {"NoBrowserObject", [](CScriptedSource& s) { s.valid = false; }, 5, EOutcome::Failed, 0, 0, {}, 0},
    // A failure that passes changes nothing but one more request.
    {"ServerErrorOnce",
     [](CScriptedSource& s) {
         s.pages[2].loads = {Loaded(500), Loaded()};
         s.pages[3].read = Results(10, 2);
     },
     5, EOutcome::Found, 3, 2, {1, 2, 2, 3}, 2},
    {"ServerErrorAlways", [](CScriptedSource& s) { s.pages[2].loads = {Loaded(503)}; }, 5, EOutcome::LoadFailed, 2, 0,
     {1, 2, 2}, 1, ELoadFailure::HttpStatus},
    {"NetworkErrorAlways",
     [](CScriptedSource& s) { s.pages[1].loads = {Ended(CPageLoad::EState::Failed, "Connection refused")}; }, 5,
     EOutcome::LoadFailed, 1, 0, {1, 1}, 0, ELoadFailure::Network},
    {"TimedOutAlways", [](CScriptedSource& s) { s.pages[1].loads = {Ended(CPageLoad::EState::Pending)}; }, 5,
     EOutcome::LoadFailed, 1, 0, {1, 1}, 0, ELoadFailure::TimeOut},
    {"WebProcessCrashedTwice", [](CScriptedSource& s) { s.pages[1].loads = {Ended(CPageLoad::EState::Crashed)}; },
     5, EOutcome::LoadFailed, 1, 0, {1, 1}, 0, ELoadFailure::Crashed},
    // Complete, but no server answered (a blocked port).
    {"NoServerAnswered", [](CScriptedSource& s) { s.pages[1].loads = {Loaded(0)}; }, 5, EOutcome::LoadFailed, 1, 0,
     {1, 1}, 0, ELoadFailure::Network},
    {"UnreadableAlways", [](CScriptedSource& s) { s.pages[1].readable = false; }, 5, EOutcome::LoadFailed, 1, 0,
     {1, 1}, 0, ELoadFailure::Unreadable},
    // A page cut off before its end, which came as a complete load: what it
    // lacks may be in the part that never came, so it neither means no
    // entry nor the last page. Tried once more, then a failed load.
    {"CutOffWithoutResultsAlways",
     [](CScriptedSource& s) {
         s.pages[2].read = ResultPage({}, false);
         s.pages[2].cutOff = {true};
     },
     5, EOutcome::LoadFailed, 2, 0, {1, 2, 2}, 1, ELoadFailure::CutOff},
    {"CutOffBeforeItsPageLinksAlways",
     [](CScriptedSource& s) {
         s.pages[1].read = ResultPage(FILLERS, false);
         s.pages[1].cutOff = {true};
     },
     5, EOutcome::LoadFailed, 1, 0, {1, 1}, 0, ELoadFailure::CutOff},
    {"CutOffOnce",
     [](CScriptedSource& s) {
         s.pages[1].read = ResultPage(FILLERS, false);
         s.pages[1].cutOff = {true, false};
     },
     5, EOutcome::NotFound, 0, 0, {1, 1}, 1},
    // What a cut-off page does show holds: the domain, links onwards.
    {"CutOffAfterTheDomain",
     [](CScriptedSource& s) {
         s.pages[1].read = ResultPage({{"http://myshop.example/", "", "Shop"}}, false);
         s.pages[1].cutOff = {true};
     },
     5, EOutcome::Found, 1, 1, {1}, 0},
    {"CutOffAfterItsPageLinks",
     [](CScriptedSource& s) {
         s.pages[1].cutOff = {true};
         s.pages[2].read = Results(10, 3);
     },
     5, EOutcome::Found, 2, 3, {1, 2}, 1},
    {"PhoneLastPageCutOff",
     [](CScriptedSource& s) {
         s.pages[1].read = PhonePage(FILLERS);
         s.pages[1].cutOff = {true};
     },
     5, EOutcome::LoadFailed, 1, 0, {1, 1}, 0, ELoadFailure::CutOff, EDevice::Mobile},
    // A 404 is a page like any other: read, no result list.
    {"NotFoundStatusIsAPage", [](CScriptedSource& s) {
         s.pages[1].loads = {Loaded(404)};
         s.pages[1].read = ResultPage({}, false);
     },
     5, EOutcome::NoEntry, 0, 0, {1}, 0},
    // On a phone the last page links to no further page: its results make
    // it a result list all the same.
    {"PhoneFindsTheDomainOnTheLastPage", [](CScriptedSource& s) { s.pages[2].read = PhonePage(WITH_THE_DOMAIN); },
     5, EOutcome::Found, 2, 2, {1, 2}, 1, ELoadFailure::None, EDevice::Mobile},
    // Without the domain the last page ends the search: not found, and the
    // page after it is never asked for.
    {"PhoneLastPageEndsTheSearch",
     [](CScriptedSource& s) {
         s.pages[2].read = PhonePage(FILLERS);
         s.pages[3].read = PhonePage({});
     },
     5, EOutcome::NotFound, 0, 0, {1, 2}, 2, ELoadFailure::None, EDevice::Mobile},
    {"PhoneLastPageWithinTheLimit", [](CScriptedSource& s) { s.pages[2].read = PhonePage(FILLERS); }, 2,
     EOutcome::NotFound, 0, 0, {1, 2}, 2, ELoadFailure::None, EDevice::Mobile},
    // Results read on another page than the engine's search, or no answer
    // of the page script: the links alone decide.
    {"PhoneResultsElsewhere",
     [](CScriptedSource& s) { s.pages[1].read = PhonePage(WITH_THE_DOMAIN, "http://" + SEARCH_HOST + "/url?q=x"); }, 5,
     EOutcome::NoEntry, 0, 0, {1}, 0, ELoadFailure::None, EDevice::Mobile},
    {"PhonePageNotRead", [](CScriptedSource& s) { s.pages[1].read = PhonePage(WITH_THE_DOMAIN, "", false); }, 5,
     EOutcome::NoEntry, 0, 0, {1}, 0, ELoadFailure::None, EDevice::Mobile},
    {"DesktopPageNotRead", [](CScriptedSource& s) { s.pages[1].read = PhonePage(WITH_THE_DOMAIN, "", false); }, 5,
     EOutcome::NoEntry, 0, 0, {1}, 0},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, SlotOutcomeTest, ::testing::ValuesIn(OUTCOME_CASES),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return info.param.name; });

// The source is asked whether a page came whole only where the answer
// changes the search: never for pages that link onwards or hold the hit.
TEST_F(SlotSearchTest, OnlyAPageThatWouldEndTheSearchIsLookedAtWhole)
{
    m_source.pages[3].read = Results(10, 2);
    auto found = MakeRun();
    ASSERT_EQ(Search(*found)->eOutcome, EOutcome::Found);
    EXPECT_EQ(m_source.cutOffAsked, 0);

    m_source.pages[3].read = ResultPage(FILLERS, false);
    auto last = MakeRun(5, "boots");
    ASSERT_EQ(Search(*last)->eOutcome, EOutcome::NotFound);
    EXPECT_EQ(m_source.cutOffAsked, 1) << "the last page";
}

// A page for the user that came cut off is still theirs to settle.
TEST_F(SlotSearchTest, ACutOffPageThatNeedsTheUserIsShownToThem)
{
    m_source.pages[1].read = ConsentPage();
    m_source.pages[1].cutOff = {true};
    auto run = MakeRun();
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, EOutcome::UserAbsent);
    EXPECT_EQ(m_source.asked, 1);
    EXPECT_EQ(m_source.loaded, (std::vector<int>{1}));
}

TEST_F(SlotSearchTest, LoadFailureSaysWhatTheServerAndTheEngineSaid)
{
    m_source.pages[1].loads = {Loaded(500), Ended(CPageLoad::EState::Failed, "Connection reset")};
    auto run = MakeRun();
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eFailure, ELoadFailure::Network) << "the second try's failure counts";
    EXPECT_EQ(result->strError, "Connection reset");
}

// ---------------------------------------------------------------------------
// Which link is the hit, and how it is named.

struct LinkCase
{
    const char* name;
    CPageRead page;
    std::string link;
    int position;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotLinkTest : public SlotSearchTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(SlotLinkTest, FindsTheDomainAndNamesItsLinkAsAReaderKnowsIt)
{
    m_source.pages[1].read = GetParam().page;
    auto run = MakeRun();
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->eOutcome, EOutcome::Found);
    EXPECT_EQ(result->strLink, GetParam().link);
    EXPECT_EQ(result->nPosition, GetParam().position);
    ASSERT_EQ(m_source.shownLinks.size(), 1u) << "the hit is shown, focused";
}

CPageRead WithFrameLink(CPageRead page, const std::string& link, bool answered)
{
    page.links.push_back(link);
    if (!answered)
        page.answer.reset();
    return page;
}

const LinkCase LINK_CASES[] = {
    // A redirect link with the domain only in its query: its destination.
    {"RedirectByItsDestination",
     Results(10, 2, {"http://" + SEARCH_HOST + "/url?q=http://myshop.example/red%20shoes&sa=U", "", "Red"}),
     "http://myshop.example/red shoes", 2},
    // An opaque token: the address the result shows.
    {"OpaqueTokenByItsShownAddress",
     Results(10, 5, {"http://" + SEARCH_HOST + "/goto?url=CAESabc", "https://www.myshop.example › shoes", "Shoes"}),
     "https://www.myshop.example › shoes", 5},
    // Upper case and a plain link.
    {"PlainLinkAsItIs", Results(10, 3, {"http://MyShop.Example/Shoes", "", "Shoes"}), "http://MyShop.Example/Shoes", 3},
    // Only a frame holds it: found, though not among the organic results.
    {"FrameLinkWhenTheScriptAnswered", WithFrameLink(Results(10), "http://myshop.example/framed", true),
     "http://myshop.example/framed", 0},
    {"DocumentLinkWhenTheScriptFailed", WithFrameLink(Results(10, 6), "http://other.example/", false),
     "http://myshop.example/shoes", 0},
};

INSTANTIATE_TEST_SUITE_P(Links, SlotLinkTest, ::testing::ValuesIn(LINK_CASES),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Which site is the domain's, and ads, which are never a ranking.

struct DomainCase
{
    const char* name;
    std::string domain; // as the run has it
    std::function<void(CScriptedSource&)> script;
    EOutcome outcome;
    int page;
    int position;
    std::vector<int> loads;
};

void PrintTo(const DomainCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotDomainTest : public SlotSearchTest, public ::testing::WithParamInterface<DomainCase>
{
};

TEST_P(SlotDomainTest, FindsTheSiteMeantAtItsPlace)
{
    const DomainCase& c = GetParam();
    c.script(m_source);
    auto run = MakeRun(3, "shoes", c.domain);
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, c.outcome) << "expected " << static_cast<int>(c.outcome) << ", got "
                                           << static_cast<int>(result->eOutcome);
    EXPECT_EQ(result->nPage, c.page);
    EXPECT_EQ(result->nPosition, c.position);
    EXPECT_EQ(m_source.loaded, c.loads);
}

const Organic MYSHOP = {"https://www.myshop.example/shoes", "", "Shoes"};

const DomainCase DOMAIN_CASES[] = {
    // Part of another site's host is not the domain.
    {"PartOfAHostIsNotIt", "hop.example",
     [](CScriptedSource& s) {
         for (int page = 1; page <= 3; ++page)
             s.pages[page].read = Results(10, 2, MYSHOP);
     },
     EOutcome::NotFound, 0, 0, {1, 2, 3}},
    // As the user may paste it from the address bar.
    {"TypedAsAnAddress", "https://myshop.example/shop", [](CScriptedSource& s) { s.pages[2].read = Results(10, 4, MYSHOP); },
     EOutcome::Found, 2, 4, {1, 2}},
    {"SubdomainOfTheDomain", "myshop.example",
     [](CScriptedSource& s) { s.pages[1].read = Results(10, 6, {"http://shop.myshop.example/", "", "Shop"}); },
     EOutcome::Found, 1, 6, {1}},
    // Seen only in an ad on page 1: not found there, the search goes on to
    // the organic result on page 2.
    {"AdIsNoHit", "myshop.example",
     [](CScriptedSource& s) {
         s.pages[1].read = WithAd(Results(10), "https://www.myshop.example/sale");
         s.pages[2].read = WithAd(Results(10, 3, MYSHOP), "https://www.myshop.example/sale");
     },
     EOutcome::Found, 2, 3, {1, 2}},
    {"OnlyInAds", "myshop.example",
     [](CScriptedSource& s) {
         for (int page = 1; page <= 3; ++page)
             s.pages[page].read = WithAd(Results(10), "http://" + SEARCH_HOST + "/goto?url=CAESad",
                                         "https://www.myshop.example › sale");
     },
     EOutcome::NotFound, 0, 0, {1, 2, 3}},
    // The engine's own host typed as the domain: its page links are not it.
    {"EnginesOwnHost", "127.0.0.1", [](CScriptedSource&) {}, EOutcome::NotFound, 0, 0, {1, 2, 3}},
};

INSTANTIATE_TEST_SUITE_P(Domains, SlotDomainTest, ::testing::ValuesIn(DOMAIN_CASES),
                         [](const ::testing::TestParamInfo<DomainCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The overall place: the organic results of the pages before, as loaded.

TEST_F(SlotSearchTest, OverallPlaceCountsPagesOfEightNineAndTen)
{
    m_source.pages[1].read = Results(9);
    m_source.pages[2].read = Results(8);
    m_source.pages[3].read = Results(10);
    m_source.pages[4].read = Results(10, 2);
    auto run = MakeRun();
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->nPage, 4);
    EXPECT_EQ(result->nPosition, 2);
    EXPECT_EQ(result->nOverall, 9 + 8 + 10 + 2);
}

TEST_F(SlotSearchTest, OverallPlaceAfterAResumptionTakesTenForPagesNotLoaded)
{
    m_source.pages[1].read = Results(9);
    m_source.pages[2].read = Results(8, 3);
    auto first = MakeRun();
    ASSERT_EQ(Search(*first)->nOverall, 9 + 3);

    auto second = MakeRun();
    const std::optional<CSlotResult> result = Search(*second);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(m_source.loaded, (std::vector<int>{1, 2, 2})) << "page 2 first";
    EXPECT_EQ(result->nOverall, 10 + 3) << "page 1 was not loaded in this search";
}

// ---------------------------------------------------------------------------
// Resumption at the page of the last hit.

struct ResumeCase
{
    const char* name;
    std::string keyword; // of the second run (the first searched "shoes")
    std::string domain;  // of the second run
    bool stillThere;     // the domain is still on page 3
    std::vector<int> loads; // pages requested by the second run
    int progress;           // its steps
    EOutcome outcome;
};

void PrintTo(const ResumeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotResumeTest : public SlotSearchTest, public ::testing::WithParamInterface<ResumeCase>
{
};

TEST_P(SlotResumeTest, StartsAtTheLastHitOnlyForTheSameDomainAndAddress)
{
    const ResumeCase& c = GetParam();
    m_source.pages[3].read = Results(10, 4);
    auto first = MakeRun(5);
    ASSERT_EQ(Search(*first)->nPage, 3);
    ASSERT_EQ(m_job.nFoundPage, 3);

    if (!c.stillThere)
        m_source.pages[3].read = Results(10);
    m_source.loaded.clear();
    auto second = MakeRun(5, c.keyword, c.domain);
    const std::optional<CSlotResult> result = Search(*second);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(m_source.loaded, c.loads);
    EXPECT_EQ(m_events->progress, c.progress);
    EXPECT_EQ(result->eOutcome, c.outcome);
}

const ResumeCase RESUME_CASES[] = {
    // One page load.
    {"SameDomainAndKeyword", "shoes", DOMAIN_NAME, true, {3}, 0, EOutcome::Found},
    // The page of the last hit does not move the bar; the search from page 1
    // loads it again in its turn.
    {"GoneFromItsPage", "shoes", DOMAIN_NAME, false, {3, 1, 2, 3, 4, 5}, 5, EOutcome::NotFound},
    // Blanks around the keyword make the same address.
    {"SameKeywordOtherBlanks", "  shoes ", DOMAIN_NAME, true, {3}, 0, EOutcome::Found},
    {"OtherKeyword", "boots", DOMAIN_NAME, true, {1, 2, 3}, 2, EOutcome::Found},
    {"OtherDomain", "shoes", "other.example", true, {1, 2, 3, 4, 5}, 5, EOutcome::NotFound},
    // Case counts for the resumption, not for the match.
    {"DomainInOtherCase", "shoes", "MyShop.example", true, {1, 2, 3}, 2, EOutcome::Found},
};

INSTANTIATE_TEST_SUITE_P(Resumption, SlotResumeTest, ::testing::ValuesIn(RESUME_CASES),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

TEST_F(SlotSearchTest, ResumptionBeyondTheLimitLoadsThatPageFirst)
{
    m_source.pages[12].read = Results(10, 1);
    auto first = MakeRun(15);
    ASSERT_EQ(Search(*first)->nPage, 12);
    m_source.loaded.clear();
    auto second = MakeRun(5);
    EXPECT_EQ(Search(*second)->nPage, 12);
    EXPECT_EQ(m_source.loaded, (std::vector<int>{12}));
}

// ---------------------------------------------------------------------------
// Stop, quit and what a run says before the next page.

TEST_F(SlotSearchTest, StopBetweenPagesEndsBeforeTheNextOne)
{
    auto run = MakeRun(10);
    m_source.onLoad = [&](int page) {
        if (page == 2)
            run->RequestStop();
    };
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, EOutcome::Stopped);
    EXPECT_EQ(m_source.loaded, (std::vector<int>{1, 2})) << "page 2 is finished, page 3 never asked for";
}

TEST_F(SlotSearchTest, StopWhileAFailedPageRestsEndsWithoutTheSecondTry)
{
    m_source.pages[1].loads = {Loaded(500)};
    auto run = MakeRun();
    m_source.onLoad = [&](int) { run->RequestStop(); };
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, EOutcome::Stopped);
    EXPECT_EQ(m_source.loaded, (std::vector<int>{1}));
}

// A page that never finishes: Stop and quit end its load at once, not
// after the page time-out, and it is not tried again.
struct HangCase
{
    const char* name;
    std::function<void(CSearchRun&, std::atomic<bool>& quit)> end;
    std::optional<EOutcome> outcome; // nothing: no answer (quitting)
};

void PrintTo(const HangCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotHangTest : public SlotSearchTest, public ::testing::WithParamInterface<HangCase>
{
};

TEST_P(SlotHangTest, EndsThePageThatNeverFinishes)
{
    m_source.pages[2].hangs = true;
    auto run = MakeRun(10);
    m_source.onLoad = [&](int page) {
        if (page == 2)
            GetParam().end(*run, m_quit);
    };
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_EQ(result.has_value(), GetParam().outcome.has_value());
    if (result)
    {
        EXPECT_EQ(result->eOutcome, *GetParam().outcome);
    }
    EXPECT_EQ(m_source.abortedLoads, 1) << "the page's wait ended because of it";
    EXPECT_EQ(m_source.loaded, (std::vector<int>{1, 2})) << "no second try of the page";
}

const HangCase HANG_CASES[] = {
    {"Stop", [](CSearchRun& run, std::atomic<bool>&) { run.RequestStop(); }, EOutcome::Stopped},
    {"Quit", [](CSearchRun&, std::atomic<bool>& quit) { quit = true; }, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Ends, SlotHangTest, ::testing::ValuesIn(HANG_CASES),
                         [](const ::testing::TestParamInfo<HangCase>& info) { return info.param.name; });

TEST_F(SlotSearchTest, QuitDuringALoadEndsWithoutAnAnswer)
{
    auto run = MakeRun();
    m_source.onLoad = [&](int page) {
        if (page == 2)
            m_quit = true;
    };
    EXPECT_FALSE(Search(*run).has_value());
    EXPECT_EQ(m_source.loaded, (std::vector<int>{1, 2}));
    EXPECT_TRUE(m_source.shownLinks.empty());
}

TEST_F(SlotSearchTest, WindowTitleNamesKeywordAndPageInTheRunsLanguage)
{
    m_source.pages[2].read = Results(10, 1);
    auto run = MakeRun(5, " red  shoes ");
    Search(*run);
    EXPECT_EQ(m_source.titles, (std::vector<std::string>{"Trevano - red  shoes - Seite 1", "Trevano - red  shoes - Seite 2"}));
}

TEST_F(SlotSearchTest, ARunWithoutAUserShowsNoHit)
{
    m_source.pages[1].read = Results(10, 1);
    auto run = MakeRun(5, "shoes", DOMAIN_NAME, false);
    EXPECT_EQ(Search(*run)->eOutcome, EOutcome::Found);
    EXPECT_TRUE(m_source.shownLinks.empty());
}

// ---------------------------------------------------------------------------
// Pages that need the user.

struct UserCase
{
    const char* name;
    // What the user (or the run) does while the page is shown.
    std::function<EUserAnswer(CScriptedSource&, CSearchRun&, std::atomic<bool>& quit)> user;
    std::optional<EOutcome> outcome; // nothing: no answer (quitting)
    std::vector<int> loads;
};

void PrintTo(const UserCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlotUserPageTest : public SlotSearchTest, public ::testing::WithParamInterface<UserCase>
{
};

TEST_P(SlotUserPageTest, ConsentPageAsksTheUserThenGoesOnFromTheSamePage)
{
    m_source.pages[2].read = ConsentPage();
    m_source.onAsk = [&](CSearchRun& run) {
        EXPECT_EQ(m_events->UserWaits(), (std::vector<std::string>{"wait 0"})) << "told while it waits";
        return GetParam().user(m_source, run, m_quit);
    };
    auto run = MakeRun();
    const auto before = std::chrono::steady_clock::now();
    const std::optional<CSlotResult> result = Search(*run);
    const auto after = std::chrono::steady_clock::now();
    ASSERT_EQ(result.has_value(), GetParam().outcome.has_value());
    if (result)
    {
        EXPECT_EQ(result->eOutcome, *GetParam().outcome);
        // What the engine asked for, told only when it was left alone.
        EXPECT_EQ(result->eUserPage,
                  result->eOutcome == EOutcome::UserAbsent ? EUserPage::Consent : EUserPage::None);
    }
    EXPECT_EQ(m_source.asked, 1);
    EXPECT_EQ(m_source.loaded, GetParam().loads);
    EXPECT_EQ(m_source.titles.size() > 2 ? m_source.titles[2] : "", "Trevano - shoes - bitte bestätigen");

    // The run's user was told of the wait, its end however it ended, and
    // how to bring the window in front.
    EXPECT_EQ(m_events->UserWaits(), (std::vector<std::string>{"wait 0", "ended 0"}));
    ASSERT_EQ(m_source.deadlines.size(), 1u);
    EXPECT_EQ(m_events->Deadlines(), m_source.deadlines) << "the deadline the window waits for";
    EXPECT_GE(m_source.deadlines[0], before + run->Input().userPageTimeout);
    EXPECT_LE(m_source.deadlines[0], after + run->Input().userPageTimeout);
    const std::vector<std::function<void()>> forwarders = m_events->Forwarders();
    ASSERT_EQ(forwarders.size(), 1u);
    ASSERT_TRUE(forwarders[0]);
    forwarders[0]();
    EXPECT_EQ(m_source.broughtForward, 1) << "the slot's own window";
}

const UserCase USER_CASES[] = {
    // Settled: the same page again, which now holds the domain.
    {"Settled",
     [](CScriptedSource& s, CSearchRun&, std::atomic<bool>&) {
         s.pages[2].read = Results(10, 3);
         return EUserAnswer::Settled;
     },
     EOutcome::Found, {1, 2, 2}},
    {"GaveUp", [](CScriptedSource&, CSearchRun&, std::atomic<bool>&) { return EUserAnswer::GaveUp; },
     EOutcome::UserAbsent, {1, 2}},
    {"Stopped",
     [](CScriptedSource&, CSearchRun& run, std::atomic<bool>&) {
         run.RequestStop();
         return EUserAnswer::Stopped;
     },
     EOutcome::Stopped, {1, 2}},
    {"Quit",
     [](CScriptedSource&, CSearchRun&, std::atomic<bool>& quit) {
         quit = true;
         return EUserAnswer::Quit;
     },
     std::nullopt, {1, 2}},
    // The source breaks off: no answer of the search, its wait ended all the same.
    {"SourceThrows",
     [](CScriptedSource&, CSearchRun&, std::atomic<bool>&) -> EUserAnswer { throw std::runtime_error("gone"); },
     EOutcome::Failed, {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Answers, SlotUserPageTest, ::testing::ValuesIn(USER_CASES),
                         [](const ::testing::TestParamInfo<UserCase>& info) { return info.param.name; });

TEST_F(SlotSearchTest, AWindowThatCannotBeShownTellsNoWait)
{
    m_source.pages[1].read = ConsentPage();
    m_source.cannotShow = true;
    auto run = MakeRun();
    EXPECT_EQ(Search(*run)->eOutcome, EOutcome::UserAbsent);
    EXPECT_EQ(m_source.asked, 1);
    EXPECT_TRUE(m_events->UserWaits().empty());
}

TEST_F(SlotSearchTest, TheSourceKnowsItsSlotBeforeItsFirstPage)
{
    m_job.nSlot = 7;
    CRunInput input;
    input.strDomain = DOMAIN_NAME;
    input.nPageLimit = 5;
    input.keywords[7] = "shoes";
    m_source.pages[1].read = Results(10, 2);
    m_source.onLoad = [&](int) { EXPECT_EQ(m_source.places, (std::vector<int>{7})); };
    CSearchRun run(std::move(input), std::make_shared<CCountingEvents>());
    EXPECT_EQ(Search(run)->eOutcome, EOutcome::Found);
    EXPECT_EQ(m_source.places, (std::vector<int>{7})) << "its windows stand at the slot's place";
}

TEST_F(SlotSearchTest, WithoutAUserAPageThatNeedsOneIsNotShown)
{
    m_source.pages[1].read = ConsentPage();
    auto run = MakeRun(5, "shoes", DOMAIN_NAME, false);
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, EOutcome::UserAbsent);
    EXPECT_EQ(result->eUserPage, EUserPage::Consent);
    EXPECT_EQ(m_source.asked, 0);
}

TEST_F(SlotSearchTest, OnceTheUserWasAwayNoOtherSlotOfTheRunAsks)
{
    m_source.pages[1].read = ConsentPage();
    auto run = MakeRun();
    EXPECT_EQ(Search(*run)->eOutcome, EOutcome::UserAbsent);

    SearchJob second;
    second.nSlot = 0;
    const std::optional<CSlotResult> notAsked = SearchSlot(second, m_source, *run, m_quit);
    ASSERT_TRUE(notAsked.has_value());
    EXPECT_EQ(notAsked->eOutcome, EOutcome::UserAbsent);
    EXPECT_EQ(notAsked->eUserPage, EUserPage::Consent) << "its own page, though its user was not asked";
    EXPECT_EQ(m_source.asked, 1) << "the second slot did not ask";

    auto next = MakeRun();
    Search(*next);
    EXPECT_EQ(m_source.asked, 2) << "the next run asks again";
}

TEST_F(SlotSearchTest, APageThatNeedsTheUserAgainAndAgainIsAskedForAtMostFourTimes)
{
    m_source.pages[1].read = ConsentPage();
    m_source.onAsk = [](CSearchRun&) { return EUserAnswer::Settled; };
    auto run = MakeRun();
    EXPECT_EQ(Search(*run)->eOutcome, EOutcome::NoEntry);
    EXPECT_EQ(m_source.asked, 4);
}

// ---------------------------------------------------------------------------
// Every loaded page as a value.

TEST_F(SlotSearchTest, EveryLoadedPageIsKeptWithItsResultsAndFeatures)
{
    m_source.pages[1].read = ResultPage(
        {{"https://www.first.example/a", "", "First & best"},
         {"http://" + SEARCH_HOST + "/url?q=https://second.example/b%20c&sa=U", "", "Second"},
         {"http://" + SEARCH_HOST + "/goto?url=CAESabc", "https://www.third.example › x", "Third"},
         {"http://" + SEARCH_HOST + "/goto?url=CAESdef", "570+ comments · 5 years ago", "Forum"}},
        true, {{"adsTop", true}, {"peopleAlsoAsk", true}, {"featuredSnippet", true}});
    m_source.pages[2].read = Results(10, 2);
    auto run = MakeRun();
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->pages.size(), 2u);

    const CResultPage& first = result->pages[0];
    EXPECT_EQ(first.nPage, 1);
    EXPECT_EQ(first.strAddress, m_source.addresses[0]);
    ASSERT_EQ(first.results.size(), 4u);
    struct Expected
    {
        int place;
        std::string link, host, title;
    };
    const Expected expected[] = {
        {1, "https://www.first.example/a", "www.first.example", "First & best"},
        {2, "https://second.example/b c", "second.example", "Second"},
        {3, "https://www.third.example › x", "www.third.example", "Third"},
        // Neither destination nor a shown host: no host.
        {4, "570+ comments · 5 years ago", "", "Forum"},
    };
    for (std::size_t i = 0; i < 4; ++i)
    {
        const COrganicResult& got = first.results[i];
        EXPECT_EQ(got.nPlace, expected[i].place) << i;
        EXPECT_EQ(got.nOverall, expected[i].place) << i;
        EXPECT_EQ(got.strLink, expected[i].link) << i;
        EXPECT_EQ(got.strHost, expected[i].host) << i;
        EXPECT_EQ(got.strTitle, expected[i].title) << i;
    }
    CSerpFeatures features;
    features.adsTop = features.peopleAlsoAsk = features.featuredSnippet = true;
    EXPECT_EQ(first.features, features);

    const CResultPage& second = result->pages[1];
    EXPECT_EQ(second.nPage, 2);
    ASSERT_EQ(second.results.size(), 10u);
    EXPECT_EQ(second.results[0].nOverall, 5) << "after the four results of page 1";
    EXPECT_EQ(second.results[1].strHost, "myshop.example");
    EXPECT_EQ(second.features, CSerpFeatures());
}

TEST_F(SlotSearchTest, PagesThatFailedOrHeldNoResultListAreNotKept)
{
    m_source.pages[1].loads = {Loaded(500), Loaded()};
    // No results and no links onwards: no result list.
    m_source.pages[2].read = ResultPage({}, false);
    auto run = MakeRun();
    const std::optional<CSlotResult> result = Search(*run);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->eOutcome, EOutcome::NoEntry);
    ASSERT_EQ(result->pages.size(), 1u);
    EXPECT_EQ(result->pages[0].nPage, 1);
}

} // namespace
